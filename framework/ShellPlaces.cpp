#include "framework/ShellPlaces.h"

#include "framework/IconPlaces.h"

#include <windows.h>

namespace fw {

namespace {

// Whether the desktop window manager keeps the window off the screen while it
// counts as visible. The attribute came with Windows 8, and the desktop
// window manager's library is loaded only once a flyout is visible; where
// either is missing, nothing is cloaked.
bool Cloaked(HWND wnd) noexcept
{
    using GetAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, void*, DWORD);
    constexpr DWORD kCloaked = 14;                // DWMWA_CLOAKED
    constexpr DWORD kSearchSystem32 = 0x00000800; // LOAD_LIBRARY_SEARCH_SYSTEM32
    static const GetAttributeFn getAttribute = [] {
        const HMODULE dwm = ::LoadLibraryExW(L"dwmapi.dll", nullptr, kSearchSystem32);
        return dwm ? reinterpret_cast<GetAttributeFn>(reinterpret_cast<void (*)()>(
                         ::GetProcAddress(dwm, "DwmGetWindowAttribute")))
                   : nullptr;
    }();
    DWORD cloaked = 0;
    return getAttribute && SUCCEEDED(getAttribute(wnd, kCloaked, &cloaked, sizeof cloaked)) &&
           cloaked != 0;
}

BOOL CALLBACK AddPlace(HWND wnd, LPARAM list)
{
    // Room for the longest of the shell's class names and more: a name cut
    // to fit is longer than any of them, and matches none.
    wchar_t name[40]{};
    if (::GetClassNameW(wnd, name, 40) <= 0)
        return TRUE;
    ShellWindow window;
    window.Kind = IconPlaceKindOf(name);
    if (window.Kind == IconPlaceKind::None)
        return TRUE;
    RECT r{};
    window.Visible = ::IsWindowVisible(wnd) && ::GetWindowRect(wnd, &r);
    // Only a flyout is asked: Windows 11 may keep its closed one visible but
    // cloaked, while a taskbar that is visible shows. Asking loads the desktop
    // window manager's library, and this runs as the popup shows.
    window.Cloaked = window.Visible && window.Kind == IconPlaceKind::Flyout && Cloaked(wnd);
    window.Rect = {r.left, r.top, r.right, r.bottom};
    if (IsIconPlace(window))
        reinterpret_cast<std::vector<PixelRect>*>(list)->push_back(window.Rect);
    return TRUE;
}

} // namespace

std::vector<PixelRect> IconPlacesNow()
{
    std::vector<PixelRect> places;
    ::EnumWindows(&AddPlace, reinterpret_cast<LPARAM>(&places));
    return places;
}

} // namespace fw
