#pragma once
// What the level meter shows, as a pure function of its ten inputs: the
// background fill and the segment rectangles with their colours, in the order
// they are drawn. TRLed paints exactly this; tests check it without a window.

#include <cstdint>
#include <vector>

namespace meter {

// 0x00BBGGRR; with the top bit set, a reference to the system colour whose
// index is the low byte. The same representation as the framework's TColor;
// system colours stay unresolved here and are resolved only when drawn.
using TColor = std::int32_t;

enum TTrackBarOrientation : std::uint8_t { trHorizontal = 0, trVertical = 1 };

struct MeterInputs {
    std::int32_t Width;
    std::int32_t Height;
    TTrackBarOrientation Orientation;
    std::uint16_t BarSize;
    std::int32_t MaxValue;
    std::int32_t Position;
    std::uint8_t BreakPos;
    TColor ColorLow;
    TColor ColorHi;
    TColor BackColor;
};

// Half-open: columns Left to Right - 1, rows Top to Bottom - 1.
struct MeterRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};

struct MeterSegment {
    std::int32_t Number; // a: 1 is the top of a vertical strip, the left of a horizontal one
    MeterRect Bounds;
    TColor Color;
};

struct MeterPicture {
    std::int32_t Width;
    std::int32_t Height;
    TColor BackColor;       // fills (0, 0, Width, Height) first
    std::int32_t BarCount;
    // Only segments with an area: a BarSize of 1 or 2, or a strip too narrow
    // for its 2-pixel margins, leaves a segment's rectangle empty or inverted,
    // and such a rectangle draws nothing.
    std::vector<MeterSegment> Segments;
};

// Segments that fit along the strip: (length - 2) div BarSize, truncated toward
// zero. Negative for a strip shorter than 2 pixels; 0 for a BarSize of 0, which
// the meter never holds.
std::int32_t CalcBarCount(std::int32_t width, std::int32_t height, TTrackBarOrientation orientation,
                          std::uint16_t barSize) noexcept;

// Each of red, green and blue halved on the raw bytes (a system-colour
// reference is not resolved first); the top byte becomes 0.
TColor DimColor(TColor color) noexcept;

// P = nearest((position / maxValue) * 100), kept within 0..100: below 0 shows
// an empty meter, above 100 a full one. 0 when maxValue is 0.
std::int64_t Percentage(std::int32_t position, std::int32_t maxValue) noexcept;

// L = nearest((barCount / 100) * P): how many segments are lit.
std::int64_t LitCount(std::int32_t barCount, std::int32_t position, std::int32_t maxValue) noexcept;

// B = nearest((barCount / 100) * Break).
std::int64_t BreakIndex(std::int32_t barCount, std::uint8_t Break) noexcept;

// Whether segment i (numbered from the end that lights last) is lit. With a
// maxValue of 0 the value has no percentage and nothing is lit.
bool InPos(std::int32_t i, std::int32_t barCount, std::int32_t position, std::int32_t maxValue) noexcept;

// Whether zone index i lies in the high zone.
bool InHiZone(std::int32_t i, std::uint8_t Break, std::int32_t barCount) noexcept;

MeterPicture DrawMeter(const MeterInputs& inputs);

// The picture as Width x Height colours, row by row, top row first; empty when
// either side is not positive.
std::vector<TColor> RenderMeter(const MeterPicture& picture);

} // namespace meter
