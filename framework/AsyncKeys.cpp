/*
 * Samples the mouse buttons, Ctrl and Shift through GetAsyncKeyState at the moment of the call,
 * and reads whether the buttons are swapped.
 */
#include "framework/AsyncKeys.h"

#include <windows.h>

namespace fw {

namespace {
bool Down(int virtualKey) noexcept
{
    // The high bit of the returned SHORT is set while the key is down now.
    return (static_cast<unsigned short>(::GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}
} // namespace

PhysicalKeys AsyncKeys() noexcept
{
    PhysicalKeys keys;
    keys.LeftButton = Down(VK_LBUTTON);
    keys.RightButton = Down(VK_RBUTTON);
    keys.MiddleButton = Down(VK_MBUTTON);
    keys.XButton1 = Down(VK_XBUTTON1);
    keys.XButton2 = Down(VK_XBUTTON2);
    keys.Control = Down(VK_CONTROL);
    keys.Shift = Down(VK_SHIFT);
    return keys;
}

bool ButtonsSwapped() noexcept
{
    return ::GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

} // namespace fw
