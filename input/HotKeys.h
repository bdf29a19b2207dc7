#pragma once
// The two global hot keys, Alt+NumPad minus and Alt+NumPad plus, on the
// application window.

#include <windows.h>

namespace input {

// Registers id 0 (Alt+NumPad minus) and then id 1 (Alt+NumPad plus). A
// combination another program holds is passed over in silence.
void RegisterHotKeys(HWND applicationWindow) noexcept;
// Releases id 0, then id 1; failures are ignored.
void UnregisterHotKeys(HWND applicationWindow) noexcept;

} // namespace input
