#pragma once
// Where notification icons show: the windows of the shell that hold them, and
// which of those count at this moment. One rule for the program, which asks
// whether a press lands on its icon, and for the test kit's driver, which
// looks for the icon.
//
// The taskbars hold icons, the main one and those on other monitors; so does
// the overflow flyout behind the chevron (^) while it is open, a top-level
// window of its own above the taskbar, where Windows 11 puts every newly added
// icon. A window counts while it is shown: visible, and not cloaked by the
// desktop window manager, which keeps a window visible but off the screen
// (as Windows 11 may keep its closed flyout).

#include "framework/IconPress.h"

#include <cstdint>

namespace fw {

enum class IconPlaceKind : std::uint8_t {
    None,    // a window of any other class
    Taskbar, // Shell_TrayWnd, Shell_SecondaryTrayWnd
    Flyout,  // NotifyIconOverflowWindow (Windows 10), TopLevelWindowForOverflowXamlIsland (11)
};

// The kind of a top-level window of that class name.
IconPlaceKind IconPlaceKindOf(const wchar_t* className) noexcept;

// A top-level window of the shell as the system shows it now.
struct ShellWindow {
    IconPlaceKind Kind = IconPlaceKind::None;
    bool Visible = false;
    bool Cloaked = false;
    PixelRect Rect{0, 0, 0, 0};
};

// Whether icons show in that window now.
bool IsIconPlace(const ShellWindow& window) noexcept;

} // namespace fw
