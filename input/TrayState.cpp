#include "input/TrayState.h"

#include "popup/DisplayScale.h"

namespace input {

namespace {

// Beyond about 17.3 pixels from where the hover began, the popup goes away;
// beyond 20 pixels from the press, the hold ends, with the button still down.
// Both at 96 pixels per inch, and as far for the hand at any other scale.
using popup::kHoldLimit;
using popup::kHoverLimit;

std::uint64_t Magnitude(std::int32_t from, std::int32_t to)
{
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    return static_cast<std::uint64_t>(d < 0 ? -d : d);
}

bool SquaredDistanceExceeds(ScreenPoint a, ScreenPoint b, std::uint64_t limit, std::uint32_t dpi)
{
    return popup::BeyondScaledLimit(Magnitude(a.X, b.X), Magnitude(a.Y, b.Y), limit, dpi);
}

// Whether the button the hold began with is still down. The icon's events
// name the logical button; the mouse reports the physical ones.
bool HeldButtonDown(MouseButton held, TrayPort& port)
{
    const fw::SeenButtons down = fw::ButtonsAsSeen(port.ButtonsDown(), port.ButtonsSwapped());
    switch (held) {
    case kLeftButton:
        return down.Left;
    case kRightButton:
        return down.Right;
    case kMiddleButton:
        return down.Middle;
    default:
        return true; // no button of ours to look at
    }
}

} // namespace

void TrayIcon1MouseMove(TrayState& state, TrayPort& port, std::int32_t X, std::int32_t Y)
{
    // While the popup is up the anchor stays put, so the hover is measured
    // from where it began, not from wherever the cursor wanders on the icon.
    if (port.PopupVisible())
        return;
    state.HoverOrigin = port.CursorPos();
    state.HoverActive = true;
    port.SetTimerEnabled(true);
    port.ShowNear(X, Y);
}

namespace {
void StartHold(TrayState& state, TrayPort& port, MouseButton Button)
{
    // No step here: the first one comes with the next tick, so a quick click
    // makes none.
    state.PressOrigin = port.CursorPos();
    state.ButtonHeld = true;
    state.HeldButton = Button;
    port.SetTimerEnabled(true);
}
} // namespace

void TrayIconMouseDown(TrayState& state, TrayPort& port, MouseButton Button)
{
    // The press the hook already started the hold for: a second start would
    // move its origin, or, reported at the release, hold a button that is up.
    if (state.IconDownAwaited && state.AwaitedButton == Button) {
        state.IconDownAwaited = false;
        // Unless that press is over and this is the next one: the taskbar's
        // own drag of the icon (into the overflow flyout, say) can take both
        // the down and the up of the press the hook saw. Its hold has ended,
        // by the button's state or its drift, and the button is down again.
        const bool holdGoesOn = state.ButtonHeld && state.HeldButton == Button;
        if (holdGoesOn || !HeldButtonDown(Button, port))
            return;
    }
    StartHold(state, port, Button);
}

void TrayIconPhysicalPress(TrayState& state, TrayPort& port, MouseButton Button)
{
    // A press on the icon with the menu open is for the menu: the second
    // press of the double-click that opened it, whose message a busy thread
    // takes after the icon's double-click (the shell's callback is sent, the
    // hook's message posted), or a click that closes the menu. A hold would
    // step in the menu's loop.
    if (state.MenuOpen)
        return;
    // The button is not looked at here: the hook tells of the press before
    // the system has counted the button down. One already up again by the
    // next tick ends the hold there, without a step.
    //
    // The icon reported this press first, as a taskbar that sends the down
    // at the press may.
    if (state.ButtonHeld && state.HeldButton == Button)
        return;
    StartHold(state, port, Button);
    state.IconDownAwaited = true;
    state.AwaitedButton = Button;
}

void TrayIconMouseUp(TrayState& state, MouseButton Button)
{
    // An up with no down before it: the down is not coming any more.
    if (state.IconDownAwaited && state.AwaitedButton == Button)
        state.IconDownAwaited = false;
    // The timer is left running; its next tick stops it if the hover does
    // not need it.
    state.ButtonHeld = false;
}

void TrayIconClick(TrayPort& port)
{
    // In front, the popup also gets the wheel where the system sends it to
    // the focus window.
    port.ForegroundPopup();
}

void TunewellMenu(TrayState& state, TrayPort& port)
{
    // The icon reports the second press of a double-click as the double-click,
    // and that press starts no hold: the hook's start for it is undone.
    if (state.IconDownAwaited) {
        state.IconDownAwaited = false;
        state.ButtonHeld = false;
    }
    const ScreenPoint at = port.CursorPos();
    const bool wasOpen = state.MenuOpen;
    state.MenuOpen = true;
    try {
        port.PopupTrayMenu(at.X, at.Y);
    } catch (...) {
        state.MenuOpen = wasOpen;
        throw;
    }
    state.MenuOpen = wasOpen;
}

void TimerTimer(TrayState& state, TrayPort& port)
{
    // Off first and on again only at the end: the next tick then comes a full
    // interval after this one's work, so a slow step stretches the period
    // instead of letting ticks pile up.
    port.SetTimerEnabled(false);
    const ScreenPoint p = port.CursorPos();
    const std::uint32_t dpi = port.CursorDpi();

    if (state.HoverActive && SquaredDistanceExceeds(p, state.HoverOrigin, kHoverLimit, dpi)) {
        state.HoverActive = false;
        port.HidePopup();
    }
    // The two halves do not end each other: a hold goes on stepping with the
    // popup hidden, and the end of a hold leaves the hover as it was.
    //
    // The release need not reach the icon: the taskbar starts its own drag of
    // the icon after a few pixels, or the button comes up over a neighbouring
    // icon. A hold whose button is up ends here as the release would have
    // ended it, without a step and without a hide.
    if (state.ButtonHeld && !HeldButtonDown(state.HeldButton, port))
        state.ButtonHeld = false;
    if (state.ButtonHeld && SquaredDistanceExceeds(p, state.PressOrigin, kHoldLimit, dpi)) {
        state.ButtonHeld = false;
        port.HidePopup();
    }
    if (state.HoverActive)
        port.SetTimerEnabled(true);
    if (!state.ButtonHeld)
        return;

    // A failing step ends the hold before it leaves from here: the report it
    // brings runs a loop of its own, in which the hover's next tick must find
    // nothing to step, or each tick would open a report over the last. The
    // next press, hot key or wheel notch tries again.
    try {
        if (state.HeldButton == kLeftButton)
            port.StepUp();
        else if (state.HeldButton == kRightButton)
            port.StepDown();
    } catch (...) {
        state.ButtonHeld = false;
        throw;
    }
    port.SetTimerEnabled(true);
}

} // namespace input
