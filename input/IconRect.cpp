#include "input/IconRect.h"

namespace input {

namespace {

bool Empty(const ScreenRect& r) noexcept { return r.Right <= r.Left || r.Bottom <= r.Top; }

} // namespace

bool IconRectCounts(std::int32_t result, const ScreenRect& icon, const ScreenRect* areas,
                    std::size_t areaCount) noexcept
{
    if (result < 0 || Empty(icon))
        return false;
    // The centre, computed without overflow for rectangles far out on a
    // monitor at negative coordinates.
    const std::int64_t x = (static_cast<std::int64_t>(icon.Left) + icon.Right) / 2;
    const std::int64_t y = (static_cast<std::int64_t>(icon.Top) + icon.Bottom) / 2;
    for (std::size_t i = 0; i < areaCount; ++i) {
        const ScreenRect& a = areas[i];
        if (!Empty(a) && x >= a.Left && x < a.Right && y >= a.Top && y < a.Bottom)
            return true;
    }
    return false;
}

} // namespace input
