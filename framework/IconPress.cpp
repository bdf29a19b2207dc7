#include "framework/IconPress.h"

namespace fw {

namespace {
constexpr std::uint32_t kLButtonDown = 0x0201; // WM_LBUTTONDOWN
constexpr std::uint32_t kRButtonDown = 0x0204; // WM_RBUTTONDOWN

bool Empty(const PixelRect& r) noexcept { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool Inside(const PixelRect& inner, const PixelRect& outer) noexcept
{
    return !Empty(outer) && inner.Left >= outer.Left && inner.Top >= outer.Top &&
           inner.Right <= outer.Right && inner.Bottom <= outer.Bottom;
}
} // namespace

bool Contains(const PixelRect& rect, PixelPoint point) noexcept
{
    return point.X >= rect.Left && point.X < rect.Right && point.Y >= rect.Top &&
           point.Y < rect.Bottom;
}

bool IconRectCounts(std::int32_t result, const PixelRect& rect, const PixelRect* places,
                    std::size_t placeCount) noexcept
{
    if (result < 0 || Empty(rect))
        return false;
    for (std::size_t i = 0; i < placeCount; ++i) {
        if (Inside(rect, places[i]))
            return true;
    }
    return false;
}

IconArea IconAreaFrom(std::int32_t result, const PixelRect& rect, const PixelRect* places,
                      std::size_t placeCount, const PixelPoint* lastMove) noexcept
{
    IconArea area;
    if (IconRectCounts(result, rect, places, placeCount)) {
        area.Kind = IconAreaKind::Rect;
        area.Rect = rect;
    } else if (lastMove) {
        // Exactly the point: a neighbouring icon never has it, and a press
        // that comes without moving the mouse from where it rests on the icon
        // lands there. A point in none of the places is a stale one, which the
        // cursor may have left for any other window, or one in a flyout that
        // has closed since.
        const PixelRect point{lastMove->X, lastMove->Y, lastMove->X + 1, lastMove->Y + 1};
        if (IconRectCounts(0, point, places, placeCount)) {
            area.Kind = IconAreaKind::MovePoint;
            area.Rect = point;
        }
    }
    return area;
}

PressHold PressHoldFor(std::uint32_t message, PixelPoint point, bool buttonsSwapped, bool hookIn,
                       const IconArea& area) noexcept
{
    if (!hookIn || area.Kind == IconAreaKind::None || !Contains(area.Rect, point))
        return PressHold::None;
    switch (message) {
    case kLButtonDown:
        return buttonsSwapped ? PressHold::Right : PressHold::Left;
    case kRButtonDown:
        return buttonsSwapped ? PressHold::Left : PressHold::Right;
    default:
        return PressHold::None;
    }
}

} // namespace fw
