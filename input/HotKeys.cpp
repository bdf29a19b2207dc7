#include "input/HotKeys.h"

#include "input/MessageHook.h"

namespace input {

void RegisterHotKeys(HWND applicationWindow) noexcept
{
    // Alt alone, without MOD_NOREPEAT: a held combination repeats, one step each.
    ::RegisterHotKey(applicationWindow, kHotKeyStepDownId, MOD_ALT, VK_SUBTRACT);
    ::RegisterHotKey(applicationWindow, kHotKeyStepUpId, MOD_ALT, VK_ADD);
}

void UnregisterHotKeys(HWND applicationWindow) noexcept
{
    ::UnregisterHotKey(applicationWindow, kHotKeyStepDownId);
    ::UnregisterHotKey(applicationWindow, kHotKeyStepUpId);
}

} // namespace input
