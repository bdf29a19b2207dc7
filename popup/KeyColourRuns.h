#pragma once
// The runs of the key colour in a picture, as the rectangles the window's
// outline leaves out. Pure: the platform layer reads the pixels and turns the
// rectangles into a region.

#include <cstdint>
#include <functional>
#include <vector>

// One key run of one row, half-open: columns Left to Right - 1 of row Top,
// and Bottom is always Top + 1.
struct KeyRun {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};

inline bool operator==(const KeyRun& a, const KeyRun& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
inline bool operator!=(const KeyRun& a, const KeyRun& b) { return !(a == b); }

// Silver, 0x00BBGGRR: the colour cut out of the popup's background picture.
constexpr std::uint32_t KeyColour = 0x00C0C0C0u;

// Colour of pixel (x, y), 0x00BBGGRR, x from the left and y from the top.
using PixelAccessor = std::function<std::uint32_t(std::int32_t x, std::int32_t y)>;

// Every maximal run of `key` in a width x height picture, row by row from the
// top and left to right within a row. Only an exact match of all 32 bits is a
// key pixel. An empty picture (width or height 0 or less) reads no pixel and
// has no runs.
std::vector<KeyRun> KeyColourRuns(std::int32_t width, std::int32_t height,
                                  const PixelAccessor& pixel, std::uint32_t key);
