#pragma once
// Where the popup goes when the tray icon is hovered: just above the cursor,
// kept clear of the taskbar on the primary display.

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

bool operator==(const PopupPosition& a, const PopupPosition& b);
bool operator!=(const PopupPosition& a, const PopupPosition& b);

} // namespace popup
