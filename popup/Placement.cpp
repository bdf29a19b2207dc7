#include "popup/Placement.h"

#include "popup/DisplayScale.h"

namespace popup {

namespace {

// 32-bit two's-complement arithmetic without signed overflow: real cursor and
// display values never come near the limits, but a wild input must give a
// defined answer rather than undefined behaviour.
std::int32_t Wrap(std::int64_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits <= 0x7FFFFFFFu)
        return static_cast<std::int32_t>(bits);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - 0x100000000);
}

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return Wrap(static_cast<std::int64_t>(a) + b);
}

std::int32_t Sub(std::int32_t a, std::int32_t b)
{
    return Wrap(static_cast<std::int64_t>(a) - b);
}

} // namespace

PopupPosition PlaceNear(std::int32_t X, std::int32_t Y, std::int32_t Height,
                        std::int32_t ScreenWidth, std::int32_t ScreenHeight,
                        std::int32_t WorkAreaWidth, std::int32_t WorkAreaHeight)
{
    // The cursor ends up over column 16 of the popup, 15 pixels below its
    // bottom edge.
    std::int32_t left = Sub(X, 16);
    std::int32_t top = Sub(Sub(Y, Height), 15);

    // Too far left: 5 pixels in from a taskbar docked at the left (its width
    // is what the screen has beyond the work area), or from the screen edge.
    if (left < 10)
        left = Add(Sub(ScreenWidth, WorkAreaWidth), 5);
    // Checked after the left-hand fix on purpose: on a narrow work area the
    // right-hand limit wins.
    if (left > Sub(WorkAreaWidth, 30))
        left = Sub(WorkAreaWidth, 30);
    // Too high: the same 5 pixels below a taskbar docked at the top. There is
    // deliberately no test against the bottom edge.
    if (top < 0)
        top = Add(Sub(ScreenHeight, WorkAreaHeight), 5);

    return {left, top};
}

PopupPosition PlaceOnMonitor(std::int32_t X, std::int32_t Y, const ScreenRect& Monitor,
                             const ScreenRect& WorkArea, const PopupMetrics& Metrics)
{
    const std::int32_t screenWidth = Sub(Monitor.Right, Monitor.Left);
    const std::int32_t screenHeight = Sub(Monitor.Bottom, Monitor.Top);
    const std::int32_t workWidth = Sub(WorkArea.Right, WorkArea.Left);
    const std::int32_t workHeight = Sub(WorkArea.Bottom, WorkArea.Top);

    // The steps of PlaceNear, relative to the monitor's top-left corner.
    std::int32_t left = Sub(Sub(X, Monitor.Left), Metrics.AnchorColumn);
    std::int32_t top = Sub(Sub(Sub(Y, Monitor.Top), Metrics.Height), Metrics.Gap);
    if (left < Metrics.LeftLimit)
        left = Add(Sub(screenWidth, workWidth), Metrics.Margin);
    if (left > Sub(workWidth, Metrics.RightClamp))
        left = Sub(workWidth, Metrics.RightClamp);
    if (top < 0)
        top = Add(Sub(screenHeight, workHeight), Metrics.Margin);

    return {Add(left, Monitor.Left), Add(top, Monitor.Top)};
}

bool operator==(const PopupPosition& a, const PopupPosition& b)
{
    return a.Left == b.Left && a.Top == b.Top;
}

bool operator!=(const PopupPosition& a, const PopupPosition& b)
{
    return !(a == b);
}

} // namespace popup
