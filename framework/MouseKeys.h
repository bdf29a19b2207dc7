#pragma once
// The mouse's buttons and the modifier keys as the hardware has them, and the
// buttons as programs see them once the user's button swap is applied.

namespace fw {

// The keys and buttons as GetAsyncKeyState reads them: the mouse buttons as
// they are physically, before the user's button swap.
struct PhysicalKeys {
    bool LeftButton = false;
    bool RightButton = false;
    bool MiddleButton = false;
    bool XButton1 = false;
    bool XButton2 = false;
    bool Control = false;
    bool Shift = false;
};

// The three buttons as programs name them: with the buttons swapped for a
// left hand, the left (primary) button is the physical right one.
struct SeenButtons {
    bool Left = false;
    bool Right = false;
    bool Middle = false;
};

constexpr SeenButtons ButtonsAsSeen(const PhysicalKeys& keys, bool buttonsSwapped) noexcept
{
    return {buttonsSwapped ? keys.RightButton : keys.LeftButton,
            buttonsSwapped ? keys.LeftButton : keys.RightButton, keys.MiddleButton};
}

} // namespace fw
