#include "meter/MeterPicture.h"

#include "meter/Extended.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace meter {

namespace {

// nearest((count / 100) * factor): the division first, then the product, each
// rounded on its own.
std::int64_t ShareOf(std::int32_t count, std::int64_t factor) noexcept
{
    return Extended::Divide(count, 100).Times(factor).Nearest();
}

} // namespace

std::int32_t CalcBarCount(std::int32_t width, std::int32_t height, TTrackBarOrientation orientation,
                          std::uint16_t barSize) noexcept
{
    if (barSize == 0)
        return 0;
    const std::int64_t length = orientation == trVertical ? height : width;
    // In 64 bits so that a length near INT32_MIN cannot overflow; any negative
    // count draws the same (nothing), so the rare one below INT32_MIN is pinned.
    const std::int64_t count = (length - 2) / barSize;
    return static_cast<std::int32_t>(std::max<std::int64_t>(count, std::numeric_limits<std::int32_t>::min()));
}

TColor DimColor(TColor color) noexcept
{
    const std::uint32_t raw = static_cast<std::uint32_t>(color);
    const std::uint32_t red = (raw & 0xFFu) >> 1;
    const std::uint32_t green = ((raw >> 8) & 0xFFu) >> 1;
    const std::uint32_t blue = ((raw >> 16) & 0xFFu) >> 1;
    return static_cast<TColor>(red | (green << 8) | (blue << 16));
}

std::int64_t Percentage(std::int32_t position, std::int32_t maxValue) noexcept
{
    if (maxValue == 0)
        return 0;
    const std::int64_t p = Extended::Divide(position, maxValue).Times(100).Nearest();
    return std::clamp<std::int64_t>(p, 0, 100);
}

std::int64_t LitCount(std::int32_t barCount, std::int32_t position, std::int32_t maxValue) noexcept
{
    if (maxValue == 0)
        return 0;
    return ShareOf(barCount, Percentage(position, maxValue));
}

std::int64_t BreakIndex(std::int32_t barCount, std::uint8_t Break) noexcept
{
    return ShareOf(barCount, Break);
}

bool InPos(std::int32_t i, std::int32_t barCount, std::int32_t position, std::int32_t maxValue) noexcept
{
    if (maxValue == 0)
        return false;
    return std::int64_t{i} > std::int64_t{barCount} - LitCount(barCount, position, maxValue);
}

bool InHiZone(std::int32_t i, std::uint8_t Break, std::int32_t barCount) noexcept
{
    return std::int64_t{i} < BreakIndex(barCount, Break);
}

MeterPicture DrawMeter(const MeterInputs& in)
{
    MeterPicture picture{in.Width, in.Height, in.BackColor,
                         CalcBarCount(in.Width, in.Height, in.Orientation, in.BarSize), {}};
    const std::int32_t count = picture.BarCount;
    const std::int64_t across = (in.Orientation == trVertical ? std::int64_t{in.Width} : in.Height) - 4;
    // A pitch of 2 or less, or no room across, leaves every rectangle empty:
    // no need to walk a count that may be huge.
    if (count <= 0 || in.BarSize <= 2 || across <= 0)
        return picture;
    picture.Segments.reserve(static_cast<std::size_t>(count));

    const std::int64_t size = in.BarSize;
    for (std::int32_t a = 1; a <= count; ++a) {
        std::int32_t z = 0, j = 0;
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
        if (in.Orientation == trVertical) {
            z = a;
            j = a;
            left = 2;
            top = (a - 1) * size + 2;
            right = std::int64_t{in.Width} - 2;
            bottom = a * size;
        } else {
            z = count - a;
            j = count - a + 1;
            left = (a - 1) * size + 2;
            top = 2;
            right = a * size;
            bottom = std::int64_t{in.Height} - 2;
        }
        if (right <= left || bottom <= top)
            continue;
        const TColor base = InHiZone(z, in.BreakPos, count) ? in.ColorHi : in.ColorLow;
        const TColor color = InPos(j, count, in.Position, in.MaxValue) ? base : DimColor(base);
        // A rectangle with an area lies inside the control, so it fits 32 bits.
        picture.Segments.push_back(MeterSegment{
            a,
            MeterRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                      static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)},
            color});
    }
    return picture;
}

std::vector<TColor> RenderMeter(const MeterPicture& picture)
{
    if (picture.Width <= 0 || picture.Height <= 0)
        return {};
    const std::size_t width = static_cast<std::size_t>(picture.Width);
    const std::size_t height = static_cast<std::size_t>(picture.Height);
    std::vector<TColor> pixels(width * height, picture.BackColor);
    for (const MeterSegment& s : picture.Segments) {
        const std::int32_t left = std::max(s.Bounds.Left, 0);
        const std::int32_t top = std::max(s.Bounds.Top, 0);
        const std::int32_t right = std::min(s.Bounds.Right, picture.Width);
        const std::int32_t bottom = std::min(s.Bounds.Bottom, picture.Height);
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = left; x < right; ++x)
                pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)] = s.Color;
    }
    return pixels;
}

} // namespace meter
