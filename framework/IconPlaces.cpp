#include "framework/IconPlaces.h"

namespace fw {

IconPlaceKind IconPlaceKindOf(std::wstring_view className) noexcept
{
    if (className == L"Shell_TrayWnd" || className == L"Shell_SecondaryTrayWnd")
        return IconPlaceKind::Taskbar;
    if (className == L"NotifyIconOverflowWindow" ||
        className == L"TopLevelWindowForOverflowXamlIsland")
        return IconPlaceKind::Flyout;
    return IconPlaceKind::None;
}

bool IsIconPlace(const ShellWindow& window) noexcept
{
    const PixelRect& r = window.Rect;
    return window.Kind != IconPlaceKind::None && window.Visible && !window.Cloaked &&
           r.Right > r.Left && r.Bottom > r.Top;
}

std::vector<PixelRect> IconPlaces(const ShellWindow* windows, std::size_t count)
{
    std::vector<PixelRect> places;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsIconPlace(windows[i]))
            places.push_back(windows[i].Rect);
    }
    return places;
}

} // namespace fw
