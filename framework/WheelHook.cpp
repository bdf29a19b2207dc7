#include "framework/WheelHook.h"

namespace fw {

namespace {
std::uint64_t Magnitude(std::int32_t from, std::int32_t to) noexcept
{
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}
} // namespace

bool WithinZone(PixelPoint point, const WheelZone& zone) noexcept
{
    // Each component is below 2^32, so each square fits in 64 bits; their
    // sum may not, so it is never formed.
    const std::uint64_t dx = Magnitude(zone.Origin.X, point.X);
    const std::uint64_t dy = Magnitude(zone.Origin.Y, point.Y);
    const std::uint64_t dx2 = dx * dx;
    const std::uint64_t dy2 = dy * dy;
    return dx2 <= zone.SquaredRadius && dy2 <= zone.SquaredRadius - dx2;
}

WheelHookAction WheelHookActionFor(int code, bool taking, std::uint32_t message, PixelPoint point,
                                   const WheelZone& zone) noexcept
{
    // A hidden form has no use for the wheel: whoever else wants it gets it.
    // The horizontal wheel, and every other mouse event, stay with the window
    // under the cursor, and so does a notch beyond the zone, whatever the
    // form is still busy with.
    if (code < 0 || !taking || message != kMouseWheelMessage || !WithinZone(point, zone))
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
