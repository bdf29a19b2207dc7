#pragma once
// The tray icon's behaviour: hover shows the popup, a held button repeats
// volume steps, a click brings the popup forward and a double-click opens the
// menu. The platform's icon, timer, popup and volume sit behind TrayPort.

#include "framework/MouseKeys.h"

#include <cstdint>

namespace input {

// A point in screen pixels of the virtual desktop, as GetCursorPos gives it.
struct ScreenPoint {
    std::int32_t X;
    std::int32_t Y;
};

// The mouse-button code of the icon's press and release events.
using MouseButton = std::uint8_t;
constexpr MouseButton kLeftButton = 0;
constexpr MouseButton kRightButton = 1;
constexpr MouseButton kMiddleButton = 2;

// One per process, beside the form; written only by the handlers below. The
// origins and the button are read only after the flag beside them was set.
struct TrayState {
    bool HoverActive = false;
    ScreenPoint HoverOrigin{0, 0};
    bool ButtonHeld = false;
    ScreenPoint PressOrigin{0, 0};
    MouseButton HeldButton = kLeftButton;
    // A hold started from a press the low-level hook saw on the icon, whose
    // own button-down event has not come yet: when it comes, at the press or
    // only at the release, it starts nothing more. A down that finds that
    // hold ended and its button down again is the next press (the taskbar's
    // drag of the icon took the awaited one). AwaitedButton is read only
    // while the flag is set.
    bool IconDownAwaited = false;
    MouseButton AwaitedButton = kLeftButton;
    // The tray menu is open: its loop dispatches the thread's messages, the
    // hook's among them.
    bool MenuOpen = false;
};

// Everything the handlers need from the rest of the program. Any of these may
// throw (a refused timer, a failing volume step); the handlers let it through.
class TrayPort {
public:
    virtual ~TrayPort() = default;

    virtual ScreenPoint CursorPos() = 0;
    virtual bool PopupVisible() = 0;
    virtual void ShowNear(std::int32_t X, std::int32_t Y) = 0;
    virtual void HidePopup() = 0;
    // SetForegroundWindow on the popup; a refusal is not reported.
    virtual void ForegroundPopup() = 0;
    virtual void StepUp() = 0;
    virtual void StepDown() = 0;
    // Opens the tray menu at the point and returns when it has closed.
    virtual void PopupTrayMenu(std::int32_t X, std::int32_t Y) = 0;
    // The 80 ms timer: setting the value it already has changes nothing, and
    // switching it on starts a full interval.
    virtual void SetTimerEnabled(bool enabled) = 0;
    // Which physical buttons are down now, wherever the cursor is, and whether
    // the user swapped the left and right buttons.
    virtual fw::PhysicalKeys ButtonsDown() = 0;
    virtual bool ButtonsSwapped() = 0;
    // Pixels per inch of the monitor under the cursor: the hover's and the
    // hold's distances grow with the display's scale.
    virtual std::uint32_t CursorDpi() { return 96; }
};

// The icon's OnMouseMove. X, Y: the event's point.
void TrayIcon1MouseMove(TrayState& state, TrayPort& port, std::int32_t X, std::int32_t Y);
// The icon's OnMouseDown.
void TrayIconMouseDown(TrayState& state, TrayPort& port, MouseButton Button);
// A left or right press on the icon that the low-level hook saw while the
// popup was up: the hold starts here, whenever the taskbar reports the press.
void TrayIconPhysicalPress(TrayState& state, TrayPort& port, MouseButton Button);
// The icon's OnMouseUp; any button ends the hold.
void TrayIconMouseUp(TrayState& state, MouseButton Button);
// The icon's OnClick (a left press and release over it).
void TrayIconClick(TrayPort& port);
// The icon's OnDblClick, any button.
void TunewellMenu(TrayState& state, TrayPort& port);
// The timer's OnTimer.
void TimerTimer(TrayState& state, TrayPort& port);

} // namespace input
