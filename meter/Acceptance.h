#pragma once
// Which assignments the meter's setters take. A taken value is stored and
// repainted; any other is ignored without a word, as the meter never reports an
// error of its own.

#include "meter/MeterPicture.h"

#include <cstdint>

namespace meter {

// Negative values pass: only the top is guarded.
constexpr bool AcceptsPosition(std::int32_t value, std::int32_t maxValue) noexcept
{
    return value <= maxValue;
}

constexpr bool AcceptsBreakPos(std::uint8_t value) noexcept
{
    return value <= 100;
}

// A vertical meter takes only a change, and only one that leaves a segment
// room inside its 2-pixel margins; a horizontal one also takes its current
// value again. The bound is the signed difference, so a strip of 4 pixels or
// less takes nothing. 0 is never taken: the count would divide by it.
constexpr bool AcceptsBarSize(std::uint16_t value, std::uint16_t current, TTrackBarOrientation orientation,
                              std::int32_t width, std::int32_t height) noexcept
{
    if (value == 0)
        return false;
    if (orientation == trVertical)
        return value != current && std::int64_t{value} < std::int64_t{height} - 4;
    return std::int64_t{value} < std::int64_t{width} - 4;
}

} // namespace meter
