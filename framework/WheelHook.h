#pragma once
// What the low-level mouse hook of a form that takes the wheel (WheelRoute)
// does with each mouse event. Windows 10 and later send the wheel to the
// window under the cursor, not to the focus window; while the form is shown
// the hook takes each vertical wheel event whose point lies near the place
// the form was shown for, swallows it and posts the form the wheel message
// the focus window would have got, so that the message reaches the
// application's loop and its hook like any other. Farther away the wheel is
// left to the window under the cursor: a user who has moved on to scroll a
// page gets the page scrolled, even while the form is still up.

#include "framework/IconPress.h"
#include "framework/MouseKeys.h"

#include <cstdint>

namespace fw {

constexpr std::uint32_t kMouseWheelMessage = 0x020A;  // WM_MOUSEWHEEL
constexpr std::uint32_t kMouseHWheelMessage = 0x020E; // WM_MOUSEHWHEEL

// The key and button flags of a wheel message's low word (MK_...).
constexpr std::uint16_t kMkLButton = 0x0001;
constexpr std::uint16_t kMkRButton = 0x0002;
constexpr std::uint16_t kMkShift = 0x0004;
constexpr std::uint16_t kMkControl = 0x0008;
constexpr std::uint16_t kMkMButton = 0x0010;
constexpr std::uint16_t kMkXButton1 = 0x0020;
constexpr std::uint16_t kMkXButton2 = 0x0040;

enum class WheelHookAction {
    Pass,           // the event goes on, untouched, to the next hook
    PostAndSwallow, // post the form a wheel message and end the event here
};

// Where the form takes the wheel: within a circle around Origin, the points
// whose squared distance from it is at most SquaredRadius. In the hook's
// physical pixels, as every point of IconPress.h.
struct WheelZone {
    PixelPoint Origin{0, 0};
    std::uint64_t SquaredRadius = 0;
};

// Whether the point lies in the zone; exact for any two 32-bit points.
bool WithinZone(PixelPoint point, const WheelZone& zone) noexcept;

// code: the hook's code (a negative one: pass the event on unlooked at);
// taking: the form wants the wheel now (it is shown and has not been hidden);
// message: the mouse message the event stands for; point: the event's.
WheelHookAction WheelHookActionFor(int code, bool taking, std::uint32_t message, PixelPoint point,
                                   const WheelZone& zone) noexcept;

// The wheel message's flags: the buttons as programs see them, the primary
// and secondary traded when the user swapped them.
std::uint16_t WheelKeyFlags(const PhysicalKeys& keys, bool buttonsSwapped) noexcept;

// The posted message's wParam: the event's signed distance (the high word of
// its mouseData) in the high word, the flags in the low word.
std::uint32_t WheelMessageWParam(std::uint32_t mouseData, std::uint16_t keyFlags) noexcept;

// The posted message's lParam: the event's screen point, each coordinate in
// 16 bits as the system packs it.
std::uint32_t WheelMessageLParam(std::int32_t x, std::int32_t y) noexcept;

} // namespace fw
