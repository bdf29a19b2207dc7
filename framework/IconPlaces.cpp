#include "framework/IconPlaces.h"

#include <cwchar>

namespace fw {

IconPlaceKind IconPlaceKindOf(const wchar_t* className) noexcept
{
    auto is = [className](const wchar_t* name) { return std::wcscmp(className, name) == 0; };
    if (is(L"Shell_TrayWnd") || is(L"Shell_SecondaryTrayWnd"))
        return IconPlaceKind::Taskbar;
    if (is(L"NotifyIconOverflowWindow") || is(L"TopLevelWindowForOverflowXamlIsland"))
        return IconPlaceKind::Flyout;
    return IconPlaceKind::None;
}

bool IsIconPlace(const ShellWindow& window) noexcept
{
    const PixelRect& r = window.Rect;
    return window.Kind != IconPlaceKind::None && window.Visible && !window.Cloaked &&
           r.Right > r.Left && r.Bottom > r.Top;
}

} // namespace fw
