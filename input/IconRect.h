#pragma once
// Which answers of the shell's query for a notification icon's rectangle
// count. The query may answer with any success code, S_FALSE included, and
// the place is right; while the icon sits in the closed overflow flyout it may
// answer with a place that is not where the icon can be seen. So an answer
// counts when its code is a success, its rectangle is not empty and the
// rectangle's centre lies inside one of the areas where icons show: the
// taskbar, or the overflow flyout while it is open.

#include <cstddef>
#include <cstdint>

namespace input {

struct ScreenRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};

// RESULT is the query's HRESULT; AREAS the screen rectangles of the taskbar
// (and of the open flyout, if any).
bool IconRectCounts(std::int32_t result, const ScreenRect& icon, const ScreenRect* areas,
                    std::size_t areaCount) noexcept;

} // namespace input
