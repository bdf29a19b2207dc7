#include "input/TrayState.h"

#include "framework/Exception.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using input::MouseButton;
using input::ScreenPoint;

constexpr MouseButton L = input::kLeftButton;
constexpr MouseButton R = input::kRightButton;
constexpr MouseButton M = input::kMiddleButton;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

enum class Failure { None, StepThrows, TimerRefuses };

// Stands in for the icon's window, the popup, the timer, the volume and the
// mouse. It logs what the handlers change, and for the timer only real
// changes, since setting it to the value it has is no change at all.
class RecordingPort : public input::TrayPort {
public:
    ScreenPoint cursor{0, 0};
    bool visible = false;
    bool timerOn = false;
    Failure failure = Failure::None;
    std::vector<std::string> log;
    fw::PhysicalKeys buttons;
    bool swapped = false;
    // Of the monitor under the cursor.
    std::uint32_t dpi = 96;

    // The physical button behind a button code of the icon's events.
    bool& Physical(MouseButton b)
    {
        if (b == M)
            return buttons.MiddleButton;
        return (b == L) != swapped ? buttons.LeftButton : buttons.RightButton;
    }

    ScreenPoint CursorPos() override { return cursor; }
    bool PopupVisible() override { return visible; }
    void ShowNear(std::int32_t X, std::int32_t Y) override
    {
        log.push_back("show " + std::to_string(X) + "," + std::to_string(Y));
        visible = true;
    }
    void HidePopup() override
    {
        log.push_back("hide");
        visible = false;
    }
    void ForegroundPopup() override { log.push_back("front"); }
    void StepUp() override { Step("up"); }
    void StepDown() override { Step("down"); }
    // Runs while the menu is open.
    std::function<void()> menuLoop;

    void PopupTrayMenu(std::int32_t X, std::int32_t Y) override
    {
        log.push_back("menu " + std::to_string(X) + "," + std::to_string(Y));
        if (menuLoop)
            menuLoop();
    }
    void SetTimerEnabled(bool enabled) override
    {
        if (enabled == timerOn)
            return;
        if (enabled && failure == Failure::TimerRefuses) {
            log.push_back("timer refused");
            throw fw::Exception(L"Not enough timers available");
        }
        timerOn = enabled;
        log.push_back(enabled ? "timer+" : "timer-");
    }
    fw::PhysicalKeys ButtonsDown() override { return buttons; }
    bool ButtonsSwapped() override { return swapped; }
    std::uint32_t CursorDpi() override { return dpi; }

private:
    void Step(const char* what)
    {
        log.push_back(what);
        if (failure == Failure::StepThrows)
            throw fw::Exception(L"The step failed");
    }
};

enum class Kind {
    StartUp,
    Move,
    Press,
    Release,
    Click,
    DoubleClick,
    Tick,
    HiddenElsewhere,
    LetGoUnseen,
    PressWithButtonUp,
    HookPress,
    HookPressAfterRelease,
};

struct Event {
    Kind kind;
    bool movesCursor;
    ScreenPoint cursor;
    ScreenPoint at; // the mouse-move event's own point
    MouseButton button;
    // A double-click's: what happens while its menu is open, in the menu's
    // own loop.
    std::vector<Event> inMenu;
};

// The form is created with its timer running.
Event StartUp() { return {Kind::StartUp, false, {}, {}, 0, {}}; }
Event Move(std::int32_t x, std::int32_t y) { return {Kind::Move, true, {x, y}, {x, y}, 0, {}}; }
// The event's point need not be where GetCursorPos finds the cursor.
Event MoveSeenAt(ScreenPoint at, ScreenPoint cursor)
{
    return {Kind::Move, true, cursor, at, 0, {}};
}
// The button goes down on the icon, which hears of it.
Event Press(MouseButton b, std::int32_t x, std::int32_t y)
{
    return {Kind::Press, true, {x, y}, {}, b, {}};
}
// The icon hears of a press whose button is not down (a posted callback).
Event PressWithButtonUp(MouseButton b, std::int32_t x, std::int32_t y)
{
    return {Kind::PressWithButtonUp, true, {x, y}, {}, b, {}};
}
// Every button comes up over the icon, which hears of it.
Event Release() { return {Kind::Release, false, {}, {}, 0, {}}; }
// Every button is up, and the icon hears of this one's release.
Event ReleaseOf(MouseButton b) { return {Kind::Release, false, {}, {}, b, {}}; }
// The button goes down on the icon, and the low-level hook sees it while the
// popup is up; the icon has not heard of it (yet).
Event HookPress(MouseButton b, std::int32_t x, std::int32_t y)
{
    return {Kind::HookPress, true, {x, y}, {}, b, {}};
}
// The hook's message for a press handled once the button is up again.
Event HookPressAfterRelease(MouseButton b)
{
    return {Kind::HookPressAfterRelease, false, {}, {}, b, {}};
}
// The button comes up where the icon does not hear of it: over a neighbouring
// icon, or during the taskbar's own drag of the icon.
Event LetGoUnseen(MouseButton b) { return {Kind::LetGoUnseen, false, {}, {}, b, {}}; }
Event Click() { return {Kind::Click, false, {}, {}, 0, {}}; }
Event DoubleClick(std::int32_t x, std::int32_t y)
{
    return {Kind::DoubleClick, true, {x, y}, {}, 0, {}};
}
// The menu's loop goes on dispatching the thread's messages: these events
// come while the menu is open. Logged after "menu X,Y", each in braces.
Event DoubleClickThen(std::int32_t x, std::int32_t y, std::vector<Event> inMenu)
{
    return {Kind::DoubleClick, true, {x, y}, {}, 0, std::move(inMenu)};
}
Event Tick(std::int32_t x, std::int32_t y) { return {Kind::Tick, true, {x, y}, {}, 0, {}}; }
// The meter, About or Help hide the popup behind the tray's back.
Event HiddenElsewhere() { return {Kind::HiddenElsewhere, false, {}, {}, 0, {}}; }

struct TrayCase {
    const char* name;
    Failure failure;
    std::vector<Event> events;
    // What each event made the handlers do, events separated by " | ", "-"
    // for nothing; "throws" where an exception left the handler.
    const char* expectedLog;
    bool hoverActive;
    bool buttonHeld;
    bool timerOn;
    // The user swapped the left and right buttons.
    bool swapped = false;
    // Of the monitor under the cursor: the distances grow with the scale.
    std::uint32_t dpi = 96;
};

const TrayCase kCases[] = {
    {"first tick after start-up only switches the timer off", Failure::None,
     {StartUp(), Tick(0, 0)}, "- | timer-", false, false, false},

    {"hover: 17 px (289) stays, 18 px (324) ends", Failure::None,
     {Move(100, 100), Tick(117, 100), Tick(118, 100)},
     "timer+ show 100,100 | timer- timer+ | timer- hide", false, false, false},
    {"hover: (-10,-14) (296) stays, (12,13) (313) ends", Failure::None,
     {Move(100, 100), Tick(90, 86), Tick(112, 113)},
     "timer+ show 100,100 | timer- timer+ | timer- hide", false, false, false},
    {"hover is anchored at the cursor read, shown at the event's point", Failure::None,
     {MoveSeenAt({300, 300}, {100, 100}), Tick(117, 100), Tick(100, 118)},
     "timer+ show 300,300 | timer- timer+ | timer- hide", false, false, false},
    // The hover's radius grows with the scale of the monitor under the
    // cursor: 300 x (144/96)^2 = 675 at 150 %, 468.75 at 125 %. Measured at
    // 96 DPI, 18 px would end the hover at either scale.
    {"hover at 144 DPI: 18 px (324) and (25,7) (674) stay, 26 px (676) ends", Failure::None,
     {Move(100, 100), Tick(118, 100), Tick(125, 107), Tick(126, 100)},
     "timer+ show 100,100 | timer- timer+ | timer- timer+ | timer- hide", false, false, false,
     false, 144},
    {"hover at 120 DPI: 18 px (324) and 21 px (441) stay, 22 px (484) ends", Failure::None,
     {Move(100, 100), Tick(100, 118), Tick(79, 100), Tick(78, 100)},
     "timer+ show 100,100 | timer- timer+ | timer- timer+ | timer- hide", false, false, false,
     false, 120},
    {"moves while the popup is up change nothing", Failure::None,
     {Move(100, 100), Move(200, 200), Tick(200, 200)},
     "timer+ show 100,100 | - | timer- hide", false, false, false},
    {"popup hidden elsewhere: the next move anchors anew", Failure::None,
     {Move(100, 100), HiddenElsewhere(), Move(300, 300), Tick(300, 300)},
     "timer+ show 100,100 | - | show 300,300 | timer- timer+", true, false, true},
    {"popup hidden elsewhere: the hover ends at its distance", Failure::None,
     {Move(100, 100), HiddenElsewhere(), Tick(100, 100), Tick(200, 100)},
     "timer+ show 100,100 | - | timer- timer+ | timer- hide", false, false, false},

    {"left held while dragged: (20,0) and (-16,-12) (400) step, (20,1) (401) ends", Failure::None,
     {Press(L, 500, 500), Tick(520, 500), Tick(484, 488), Tick(520, 501)},
     "timer+ | timer- up timer+ | timer- up timer+ | timer- hide", false, false, false},
    // The hold's drift too: 400 x (144/96)^2 = 900 at 150 %, 625 at 125 %.
    // A hold that ends after 21 px of slip at 150 % instead of 30 is a fault.
    {"left held at 144 DPI: 21 px (441) and (-18,24) (900) step, (30,1) (901) ends",
     Failure::None,
     {Press(L, 500, 500), Tick(521, 500), Tick(482, 524), Tick(530, 501)},
     "timer+ | timer- up timer+ | timer- up timer+ | timer- hide", false, false, false, false,
     144},
    {"right held at 120 DPI: 21 px (441) and (-15,-20) (625) step, (25,1) (626) ends",
     Failure::None,
     {Press(R, 500, 500), Tick(500, 521), Tick(485, 480), Tick(525, 501)},
     "timer+ | timer- down timer+ | timer- down timer+ | timer- hide", false, false, false,
     false, 120},
    {"right hold steps down until the release", Failure::None,
     {Press(R, 500, 500), Tick(500, 500), Tick(505, 505), Release(), Tick(505, 505)},
     "timer+ | timer- down timer+ | timer- down timer+ | - | timer-", false, false, false},
    {"middle hold: no steps, the timer runs until the drift", Failure::None,
     {Press(M, 500, 500), Tick(500, 500), Tick(520, 500), Tick(521, 500)},
     "timer+ | timer- timer+ | timer- timer+ | timer- hide", false, false, false},
    {"left then right: the later press sets button and origin", Failure::None,
     {Press(L, 0, 0), Press(R, 30, 0), Tick(50, 0), Tick(10, 0), Tick(51, 0)},
     "timer+ | - | timer- down timer+ | timer- down timer+ | timer- hide", false, false, false},
    {"left then right: the first release ends the hold", Failure::None,
     {Press(L, 0, 0), Press(R, 0, 0), Release(), Tick(0, 0)},
     "timer+ | - | - | timer-", false, false, false},
    {"quick click with the timer off: no step", Failure::None,
     {Press(L, 5, 5), Click(), Release(), Tick(5, 5)},
     "timer+ | front | - | timer-", false, false, false},
    {"click during a hover with a tick in between: one step", Failure::None,
     {Move(100, 100), Press(L, 100, 100), Tick(100, 100), Click(), Release(), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | front | - | timer- timer+", true, false, true},
    {"hover ends during a hold, then the hold ends during the new hover", Failure::None,
     {Move(100, 100), Press(L, 100, 100), Tick(118, 100), Move(118, 100), Tick(115, 100),
      Tick(121, 100)},
     "timer+ show 100,100 | - | timer- hide up timer+ | show 118,100 | timer- timer+ up"
     " | timer- hide timer+",
     true, false, true},

    {"left double-click: press, release with click, menu, release", Failure::None,
     {Press(L, 5, 6), Click(), Release(), DoubleClick(7, 8), Release(), Tick(7, 8)},
     "timer+ | front | - | menu 7,8 | - | timer-", false, false, false},
    {"right double-click: no click, no foreground request", Failure::None,
     {Press(R, 5, 6), Release(), DoubleClick(7, 8), Release(), Tick(7, 8)},
     "timer+ | - | menu 7,8 | - | timer-", false, false, false},

    // (2^32 - 2)^2 + 2^34 = 2^64 + 4: a 64-bit sum would wrap to 4 and keep both.
    {"distances are exact across the whole coordinate range", Failure::None,
     {Move(kMin, 0), Press(L, kMin, 0), Tick(kMax - 1, 131072)},
     "timer+ show -2147483648,0 | - | timer- hide hide", false, false, false},
    {"distances are exact between opposite corners", Failure::None,
     {Move(kMin, kMin), Press(L, kMax, kMax), Tick(kMax, kMax)},
     "timer+ show -2147483648,-2147483648 | - | timer- hide up timer+", false, true, true},

    // The report of a failing step runs a loop of its own, where the hover's
    // next tick comes: one report per hold, and the next press tries again.
    {"failing step during a hover ends the hold; the next press tries again", Failure::StepThrows,
     {Move(100, 100), Press(L, 100, 100), Tick(100, 100), Tick(100, 100), Press(L, 100, 100),
      Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up throws | timer- timer+ | -"
     " | timer- timer+ up throws",
     true, false, true},
    {"failing step with no hover: the timer stays off until a press", Failure::StepThrows,
     {Press(R, 0, 0), Tick(0, 0), Press(R, 0, 0)},
     "timer+ | timer- down throws | timer+", false, true, true},

    // The button's own state ends a hold whose release the icon never heard.
    {"left let go unseen: the next tick ends the hold, no step", Failure::None,
     {Press(L, 500, 500), Tick(500, 500), LetGoUnseen(L), Tick(500, 500)},
     "timer+ | timer- up timer+ | - | timer-", false, false, false},
    {"right let go unseen: the next tick ends the hold, no step", Failure::None,
     {Press(R, 500, 500), Tick(500, 500), LetGoUnseen(R), Tick(500, 500)},
     "timer+ | timer- down timer+ | - | timer-", false, false, false},
    {"middle let go unseen: the timer stops", Failure::None,
     {Press(M, 500, 500), Tick(500, 500), LetGoUnseen(M), Tick(500, 500)},
     "timer+ | timer- timer+ | - | timer-", false, false, false},
    // Dragging the icon into the flyout: the taskbar's own drag takes the
    // release. The hold ends with the button up; the next press on the icon
    // starts a hold of its own, which steps.
    {"left let go unseen, then a new press and hold: it steps", Failure::None,
     {Press(L, 500, 500), Tick(500, 500), LetGoUnseen(L), Tick(500, 500), Press(L, 500, 500),
      Tick(500, 500), Tick(500, 500)},
     "timer+ | timer- up timer+ | - | timer- | timer+ | timer- up timer+ | timer- up timer+",
     false, true, true},
    {"a press heard with the button up makes no step", Failure::None,
     {PressWithButtonUp(L, 5, 5), Tick(5, 5)}, "timer+ | timer-", false, false, false},
    {"another button still down keeps no hold on the one let go", Failure::None,
     {Press(M, 0, 0), Press(L, 0, 0), Tick(0, 0), LetGoUnseen(L), Tick(0, 0)},
     "timer+ | - | timer- up timer+ | - | timer-", false, false, false},
    // The press 15 px from the hover's origin; the tick 6 px from it (36) and
    // 21 px from the press (441): the drift would hide the popup, but the
    // button is up first.
    {"let go unseen during a hover: no hide, the hover goes on", Failure::None,
     {Move(100, 100), Press(L, 115, 100), Tick(100, 100), LetGoUnseen(L), Tick(94, 100),
      Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | - | timer- timer+ | timer- timer+", true, false,
     true},
    {"swapped: the icon's left is the physical right, and its right the physical left",
     Failure::None,
     {Press(L, 0, 0), Tick(0, 0), Press(R, 0, 0), Tick(0, 0), LetGoUnseen(R), Tick(0, 0)},
     "timer+ | timer- up timer+ | - | timer- down timer+ | - | timer-", false, false, false, true},
    {"swapped: the physical left alone holds no left press", Failure::None,
     {PressWithButtonUp(L, 0, 0), Press(R, 0, 0), PressWithButtonUp(L, 0, 0), Tick(0, 0)},
     "timer+ | - | - | timer-", false, false, false, true},

    // A press the low-level hook saw on the icon, with the popup up. Windows
    // 10 and Wine report the icon's down at the press, Windows 11 only at the
    // release, together with the up; the hook's message may come before or
    // after the icon's down.
    {"hook press, icon's down at the press: one hold, one step a tick", Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Press(L, 100, 100), Tick(100, 100), Release(),
      Tick(100, 100)},
     "timer+ show 100,100 | - | - | timer- timer+ up | - | timer- timer+", true, false, true},
    // 21 px from the hook's press (441) ends the hold; it would be 18 px
    // (324) from the icon's down, had that moved the origin.
    {"hook press, icon's down 3 px on: the origin stays at the press", Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Press(L, 103, 100), Tick(121, 100)},
     "timer+ show 100,100 | - | - | timer- hide hide", false, false, false},
    {"hook press, down and up only at the release: steps while held, none after", Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Tick(100, 100), Tick(100, 100), LetGoUnseen(L),
      PressWithButtonUp(L, 100, 100), ReleaseOf(L), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | timer- timer+ up | - | - | - | timer- timer+",
     true, false, true},
    {"hook press of the right button: steps down", Failure::None,
     {Move(100, 100), HookPress(R, 100, 100), Tick(100, 100), LetGoUnseen(R),
      PressWithButtonUp(R, 100, 100), ReleaseOf(R), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ down | - | - | - | timer- timer+", true, false, true},
    {"icon's down first, then the hook's message: one hold", Failure::None,
     {Move(100, 100), Press(L, 100, 100), HookPress(L, 104, 100), Tick(100, 100), Release(),
      Press(L, 100, 100), Tick(100, 100)},
     "timer+ show 100,100 | - | - | timer- timer+ up | - | - | timer- timer+ up", true, true,
     true},
    {"hook press handled after the release: the next tick ends it, no step", Failure::None,
     {Move(100, 100), HookPressAfterRelease(L), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+", true, false, true},
    {"hook press while a left hold runs: the right takes over", Failure::None,
     {Move(100, 100), Press(L, 100, 100), HookPress(R, 110, 100), Tick(110, 100),
      ReleaseOf(R), Tick(110, 100)},
     "timer+ show 100,100 | - | - | timer- timer+ down | - | timer- timer+", true, false, true},
    {"swapped: the hook's press of the icon's left steps up", Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Tick(100, 100), LetGoUnseen(L), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | - | timer- timer+", true, false, true, true},
    {"double-click at the release: the second press holds nothing, the menu opens", Failure::None,
     {Move(5, 6), HookPress(L, 5, 6), LetGoUnseen(L), PressWithButtonUp(L, 5, 6), Click(),
      ReleaseOf(L), HookPress(L, 5, 6), LetGoUnseen(L), DoubleClick(5, 6), ReleaseOf(L),
      Press(L, 5, 6)},
     "timer+ show 5,6 | - | - | - | front | - | - | - | menu 5,6 | - | -", true, true, true},

    // Windows 10 and Wine: the first click's press comes to the hook and
    // to the icon; the second press to the hook, and to the icon as the
    // double-click. The menu's loop runs the ticks while the button is still
    // down: the hold the hook's second press started must not step there.
    {"double-click after a hook press: the hook's hold is undone, the menu makes no step",
     Failure::None,
     {Move(5, 6), HookPress(L, 5, 6), Press(L, 5, 6), Click(), Release(), HookPress(L, 5, 6),
      DoubleClickThen(5, 6, {Tick(5, 6)}), Release(), Tick(5, 6)},
     "timer+ show 5,6 | - | - | front | - | - | menu 5,6 {timer- timer+} | - | timer- timer+",
     true, false, true},
    // The icon's double-click can be handled before the hook's message of
    // the same press: the shell's callback is sent, the hook's message
    // posted, and a busy thread takes sent messages first. The hook's press
    // then comes in the menu's loop, and must start no hold there.
    {"double-click handled before the hook's press: no hold, the menu makes no step",
     Failure::None,
     {Move(5, 6), HookPress(L, 5, 6), Press(L, 5, 6), Click(), Release(),
      DoubleClickThen(5, 6, {HookPress(L, 5, 6), Tick(5, 6)}), Release(), Tick(5, 6)},
     "timer+ show 5,6 | - | - | front | - | menu 5,6 {-} {timer- timer+} | - | timer- timer+",
     true, false, true},
    // A press the hook sees while the menu is open (a click on the icon to
    // close it) is for the menu; the icon's own down, after the menu, holds.
    {"a hook press while the menu is open starts no hold; the icon's down after it does",
     Failure::None,
     {Move(5, 6), Press(R, 5, 6), Release(), DoubleClickThen(5, 6, {HookPress(L, 5, 6),
      Tick(5, 6)}), Press(L, 5, 6), Tick(5, 6)},
     "timer+ show 5,6 | - | - | menu 5,6 {-} {timer- timer+} | - | timer- timer+ up", true,
     true, true},
    // The hook saw the press; the taskbar's drag took both its down and its
    // up, so the icon heard nothing. The icon's down of the next press, with
    // no hook to see it (in the flyout, say), starts a hold that steps.
    {"hook press the icon never hears, then a press and hold on the icon: it steps",
     Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Tick(100, 100), LetGoUnseen(L), Tick(100, 100),
      Press(L, 100, 100), Tick(100, 100), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | - | timer- timer+ | - | timer- timer+ up"
     " | timer- timer+ up",
     true, true, true},
    // The same drag taking the cursor away: the hold and the hover end by
    // their drift, while the button is still down.
    {"hook press dragged away unheard, then a hover, a press and hold on the icon: it steps",
     Failure::None,
     {Move(100, 100), HookPress(L, 100, 100), Tick(100, 100), Tick(130, 100), LetGoUnseen(L),
      Move(100, 100), Press(L, 100, 100), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ up | timer- hide hide | - | timer+ show 100,100"
     " | - | timer- timer+ up",
     true, true, true},
    {"hook press the icon never hears, then the next hook press and hold: it steps",
     Failure::None,
     {Move(100, 100), HookPress(R, 100, 100), Tick(100, 100), LetGoUnseen(R), Tick(100, 100),
      HookPress(R, 100, 100), Press(R, 100, 100), Tick(100, 100), Tick(100, 100)},
     "timer+ show 100,100 | - | timer- timer+ down | - | timer- timer+ | - | - | timer- timer+"
     " down | timer- timer+ down",
     true, true, true},

    {"refused timer: no popup, but what was set stays set", Failure::TimerRefuses,
     {Move(100, 100), Press(L, 100, 100)},
     "timer refused throws | timer refused throws", true, true, false},
};

// What one event made the handlers do, "-" for nothing.
std::string ReplayOne(const Event& e, std::size_t i, input::TrayState& state,
                      RecordingPort& port)
{
    if (e.movesCursor)
        port.cursor = e.cursor;
    // The menu's events run inside this one's handler, each logging apart.
    std::vector<std::string> outer = std::move(port.log);
    port.log.clear();
    try {
        switch (e.kind) {
        case Kind::StartUp:
            port.timerOn = true;
            break;
        case Kind::Move:
            input::TrayIcon1MouseMove(state, port, e.at.X, e.at.Y);
            break;
        case Kind::Press:
            port.Physical(e.button) = true;
            input::TrayIconMouseDown(state, port, e.button);
            break;
        case Kind::PressWithButtonUp:
            input::TrayIconMouseDown(state, port, e.button);
            break;
        case Kind::Release:
            port.buttons = fw::PhysicalKeys{};
            input::TrayIconMouseUp(state, e.button);
            break;
        case Kind::HookPress:
            port.Physical(e.button) = true;
            input::TrayIconPhysicalPress(state, port, e.button);
            break;
        case Kind::HookPressAfterRelease:
            input::TrayIconPhysicalPress(state, port, e.button);
            break;
        case Kind::LetGoUnseen:
            port.Physical(e.button) = false;
            break;
        case Kind::Click:
            input::TrayIconClick(port);
            break;
        case Kind::DoubleClick:
            port.menuLoop = [&] {
                for (const Event& inner : e.inMenu)
                    port.log.push_back("{" + ReplayOne(inner, i, state, port) + "}");
            };
            input::TunewellMenu(state, port);
            port.menuLoop = nullptr;
            break;
        case Kind::Tick:
            if (!port.timerOn)
                ADD_FAILURE() << "event " << i << ": a tick while the timer is off";
            input::TimerTimer(state, port);
            break;
        case Kind::HiddenElsewhere:
            port.visible = false;
            break;
        }
    } catch (const fw::Exception&) {
        port.log.push_back("throws");
    }
    std::string line;
    for (const std::string& entry : port.log)
        line += (line.empty() ? "" : " ") + entry;
    port.log = std::move(outer);
    return line.empty() ? std::string("-") : line;
}

std::string Replay(const TrayCase& c, input::TrayState& state, RecordingPort& port)
{
    std::string all;
    for (std::size_t i = 0; i < c.events.size(); ++i)
        all += (i == 0 ? "" : " | ") + ReplayOne(c.events[i], i, state, port);
    return all;
}

class EventSequences : public ::testing::TestWithParam<TrayCase> {};

TEST_P(EventSequences, Case)
{
    const TrayCase& c = GetParam();
    input::TrayState state;
    RecordingPort port;
    port.failure = c.failure;
    port.swapped = c.swapped;
    port.dpi = c.dpi;

    EXPECT_EQ(Replay(c, state, port), c.expectedLog);
    EXPECT_EQ(state.HoverActive, c.hoverActive);
    EXPECT_EQ(state.ButtonHeld, c.buttonHeld);
    EXPECT_EQ(port.timerOn, c.timerOn);
}

INSTANTIATE_TEST_SUITE_P(TrayState, EventSequences, ::testing::ValuesIn(kCases), twtest::ByCaseName());

} // namespace
