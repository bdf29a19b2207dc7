#include "framework/WheelHook.h"

namespace fw {

WheelHookAction WheelHookActionFor(int code, bool formVisible, std::uint32_t message) noexcept
{
    // A hidden form has no use for the wheel: whoever else wants it gets it.
    // The horizontal wheel, and every other mouse event, stay with the window
    // under the cursor.
    if (code < 0 || !formVisible || message != kMouseWheelMessage)
        return WheelHookAction::Pass;
    return WheelHookAction::PostAndSwallow;
}

std::uint16_t WheelKeyFlags(const PhysicalKeys& keys, bool buttonsSwapped) noexcept
{
    const SeenButtons seen = ButtonsAsSeen(keys, buttonsSwapped);
    std::uint16_t flags = 0;
    if (seen.Left) flags |= kMkLButton;
    if (seen.Right) flags |= kMkRButton;
    if (keys.Shift) flags |= kMkShift;
    if (keys.Control) flags |= kMkControl;
    if (keys.MiddleButton) flags |= kMkMButton;
    if (keys.XButton1) flags |= kMkXButton1;
    if (keys.XButton2) flags |= kMkXButton2;
    return flags;
}

std::uint32_t WheelMessageWParam(std::uint32_t mouseData, std::uint16_t keyFlags) noexcept
{
    // mouseData's low word means nothing for the wheel.
    return (mouseData & 0xFFFF0000u) | keyFlags;
}

std::uint32_t WheelMessageLParam(std::int32_t x, std::int32_t y) noexcept
{
    // The low 16 bits of each in two's complement: the receiver reads them
    // back as signed shorts.
    const auto low = static_cast<std::uint32_t>(x) & 0xFFFFu;
    const auto high = static_cast<std::uint32_t>(y) & 0xFFFFu;
    return (high << 16) | low;
}

} // namespace fw
