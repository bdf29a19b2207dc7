#pragma once
// Where the program's notification icon is, as the low-level mouse hook needs
// to know it, and which hold a physical press on it starts.
//
// The taskbar may report a press on the icon only at the release (Windows 11
// holds the button-down callback back until then), so a hold that must run
// while the button is down starts from what the hook sees: a press whose point
// lies on the icon.
//
// Every point and rectangle here is in one coordinate space: the physical
// screen pixels of the hook's events. The icon's rectangle from the shell and
// the points of the icon's callbacks are in that space in a process that is
// per-monitor DPI aware; in one that is not, Windows would scale them at any
// other setting than 100 %, and they could not be compared with the hook's.

#include <cstddef>
#include <cstdint>

namespace fw {

// Right and bottom are outside, as in a Win32 RECT.
struct PixelRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};

struct PixelPoint {
    std::int32_t X;
    std::int32_t Y;
};

enum class IconAreaKind : std::uint8_t {
    None,      // nowhere known: no press starts a hold
    Rect,      // the shell's rectangle of the icon
    MovePoint, // only the point of the icon's latest mouse-move event
};

// Rect holds the rectangle, or for MovePoint the 1 x 1 rectangle of the point.
struct IconArea {
    IconAreaKind Kind = IconAreaKind::None;
    PixelRect Rect{0, 0, 0, 0};
};

bool Contains(const PixelRect& rect, PixelPoint point) noexcept;

// Whether the shell's answer to a question for the icon's rectangle gives the
// icon's place: any success code counts (Windows 11 has answered S_FALSE with
// a right rectangle), but an empty rectangle does not, nor one that does not
// lie wholly in one of the places where icons show now (IconPlaces.h): a
// rectangle in the closed overflow flyout is stale.
bool IconRectCounts(std::int32_t result, const PixelRect& rect, const PixelRect* places,
                    std::size_t placeCount) noexcept;

// What the hook compares a press with: the shell's rectangle where it counts.
// Where it does not, for whatever reason (Wine asks no taskbar and answers
// E_NOTIMPL; what Windows 11 answers for an icon in its open flyout nobody
// here has seen), the point of the icon's latest mouse-move event stands in,
// if one came and lies in one of the places. Otherwise the icon is nowhere.
IconArea IconAreaFrom(std::int32_t result, const PixelRect& rect, const PixelRect* places,
                      std::size_t placeCount, const PixelPoint* lastMove) noexcept;

enum class PressHold : std::uint8_t { None, Left, Right };

// The hold that a mouse event seen by the low-level hook starts. message: the
// hook's message, which names the physical button; buttonsSwapped: the user's
// swap, which makes the physical right button the left one of the icon's
// events. hookIn: the hook is installed, as it is while the popup is up after
// a hover. Only a left or right press that lands on the icon starts one: the
// middle button makes no steps, and some taskbars report it as the left.
PressHold PressHoldFor(std::uint32_t message, PixelPoint point, bool buttonsSwapped, bool hookIn,
                       const IconArea& area) noexcept;

} // namespace fw
