#pragma once
// The popup's sizes and the distances of the hover and the hold at a display
// scale, all in one place. The design is drawn at 96 pixels per inch; at
// another scale the popup is drawn at the whole multiple K nearest to the
// scale, so that each design pixel becomes a K x K block and stays sharp, and
// everything tied to the picture follows K. Distances the hand makes and the
// margins follow the scale itself, s = Dpi / 96. At 96 every value is the
// design's own.

#include <cstdint>

namespace popup {

// The design's resolution.
constexpr std::uint32_t kDesignDpi = 96;

// K: Dpi / 96 rounded to the nearest whole number, halves up, at least 1.
// 100 % and 125 % give 1, 150 % to 249 % give 2, 250 % gives 3.
std::int32_t ScaleFromDpi(std::uint32_t dpi) noexcept;

// A design length at the scale s = Dpi / 96, rounded to the nearest pixel,
// halves up (away from zero for a negative length).
std::int32_t ScaledByDpi(std::int32_t length, std::uint32_t dpi) noexcept;

// Whether a squared distance lies beyond a squared design limit once the
// limit is scaled by s squared: dx^2 + dy^2 > limit * (Dpi / 96)^2, decided
// exactly, without rounding the scaled limit. dx, dy: the distance's
// components, each below 2^32 (the size of a difference of two int32 values).
bool BeyondScaledLimit(std::uint64_t dx, std::uint64_t dy, std::uint64_t limit,
                       std::uint32_t dpi) noexcept;

// The largest whole squared distance that is not beyond that limit:
// floor(limit * (Dpi / 96)^2). A squared distance lies beyond the scaled
// limit exactly when it is greater than this.
std::uint64_t ScaledSquaredLimit(std::uint64_t limit, std::uint32_t dpi) noexcept;

// The design's squared distances: the hover ends beyond about 17.3 pixels
// from where it began, the hold beyond 20 pixels from the press.
constexpr std::uint64_t kHoverLimit = 300;
constexpr std::uint64_t kHoldLimit = 400;

// Every size and distance of the popup's placement at one display scale.
struct PopupMetrics {
    std::uint32_t Dpi;
    std::int32_t K;            // the picture's whole multiple
    std::int32_t Width;        // 26 K: the window
    std::int32_t Height;       // 163 K
    std::int32_t AnchorColumn; // 16 K: the column the cursor ends up over
    std::int32_t Gap;          // 15 s: between the window's bottom and the cursor
    std::int32_t LeftLimit;    // 10 s: nearer the monitor's left edge than this...
    std::int32_t Margin;       // 5 s: ...the window goes this far in from the bar
    std::int32_t RightClamp;   // 26 K + 4 s: the window's width and a gap, from the
                               // work area's right end (30 at 96)
    std::int32_t StartupGap;   // 4 s: between the start-up show and the leftmost
                               // monitor
};

PopupMetrics MetricsForDpi(std::uint32_t dpi) noexcept;

// The design's sizes of the popup, the picture and the meter.
constexpr std::int32_t kPopupWidth = 26;
constexpr std::int32_t kPopupHeight = 163;
constexpr std::int32_t kPictureWidth = 115; // the picture control's stored width
constexpr std::int32_t kMeterTop = 28;
constexpr std::int32_t kMeterWidth = 26;
constexpr std::int32_t kMeterHeight = 134;

// Left of the start-up show, off every monitor: -60, or further left where a
// window of this scale's width would reach the virtual screen from there (a
// monitor left of the primary display, a wide window at a high scale).
std::int32_t StartupLeft(std::int32_t virtualScreenLeft, const PopupMetrics& metrics) noexcept;

} // namespace popup
