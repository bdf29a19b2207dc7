#pragma once
// Where the popup goes when the tray icon is hovered: just above the cursor,
// kept clear of the taskbar of the monitor it is on.

#include <cstdint>

namespace popup {

struct PopupPosition {
    std::int32_t Left;
    std::int32_t Top;
};

// X, Y: the cursor in screen pixels. Height: the popup's height. The screen
// values are the primary display's (SM_CXSCREEN, SM_CYSCREEN); the work-area
// values are the size of its SPI_GETWORKAREA rectangle.
PopupPosition PlaceNear(std::int32_t X, std::int32_t Y, std::int32_t Height,
                        std::int32_t ScreenWidth, std::int32_t ScreenHeight,
                        std::int32_t WorkAreaWidth, std::int32_t WorkAreaHeight);

// A rectangle in screen pixels of the virtual desktop, half-open.
struct ScreenRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};

struct PopupMetrics;

// The same rule on the monitor under the cursor, at that monitor's scale: the
// steps above, in the monitor's own coordinates (its top-left corner is 0, 0),
// with the monitor's size as the screen and its work area's size as the work
// area, and the constants of the metrics. On a primary display at 96 DPI
// this is exactly the placement above.
PopupPosition PlaceOnMonitor(std::int32_t X, std::int32_t Y, const ScreenRect& Monitor,
                             const ScreenRect& WorkArea, const PopupMetrics& Metrics);

bool operator==(const PopupPosition& a, const PopupPosition& b);
bool operator!=(const PopupPosition& a, const PopupPosition& b);

} // namespace popup
