#pragma once
// Brings the mouse wheel to one window while it is shown, near the place it
// was shown for, and tells that window of a physical press on the program's
// notification icon. Since Windows 10 the system sends the wheel to the
// window under the cursor by default ("Scroll inactive windows when I hover
// over them"), not to the focus window, so a window the cursor is not over
// never gets it, in front or not. A low-level mouse hook sees each wheel
// event first: it swallows it and posts the window the WM_MOUSEWHEEL the
// focus window would have had.
//
// Every mouse event on the machine, plain moves included, waits for the
// thread that owns such a hook, and the system skips a hook that keeps it
// waiting and in the end removes it without a word. So the hook lives on a
// thread of its own that runs nothing but its message loop, at a raised
// priority so that a busy machine does not keep it from its turn: however
// long the user-interface thread takes over a volume step, the cursor does
// not stutter and the hook stays. The thread is started once, sleeps while
// the window is hidden (no hook then, nothing wakes it) and is ended and
// waited for with the route.
//
// The user-interface thread never asks the hook thread for anything and
// waits for no answer but one: it writes what it wants (the wheel taken or
// not, the window, the zone, the icon's place) under a short lock, and nudges
// the hook thread, which brings itself in line with whatever is wanted when
// it comes round to it. The hook reads the wanted state itself at every
// event: once the wheel is given back it swallows nothing and tells of no
// press, even before its thread has removed it. A late thread therefore can
// only be late: whatever it missed, it catches up with the latest wish, and
// nothing is handed over that could leak or be lost. The one wait is Take's,
// for the hook to be in place before the window shows, with a time-out.

#include "framework/Handles.h"
#include "framework/IconPress.h"
#include "framework/WheelHook.h"

#include <cstdint>

namespace fw {

class WheelRoute {
public:
    // Posted to the window for a left or right press that lands on the icon
    // while the wheel is taken: wParam is the button code of the icon's
    // events (0 left, 1 right, after the user's swap), lParam the press's
    // point as a mouse message packs it.
    static constexpr UINT PressMessage = WM_APP + 0x2C1;

    // How long Take waits for the hook thread to have the hook in place. It
    // takes a few milliseconds; a thread held up longer (paging, a machine
    // waking from sleep) gets the hook in when it can, and the window shows
    // meanwhile.
    static constexpr DWORD kInPlaceTimeoutMs = 1000;

    WheelRoute() noexcept = default;
    ~WheelRoute() { End(); }
    WheelRoute(const WheelRoute&) = delete;
    WheelRoute& operator=(const WheelRoute&) = delete;

    // Takes the wheel for the target window within the zone, and the presses
    // on the icon's place, starting the hook thread at the first call. When
    // the wheel was not taken, returns once the hook is in place (or the
    // thread has not managed it within kInPlaceTimeoutMs); when it was, only
    // hands over the new window, zone and place. A hook the system refuses is
    // not reported; the wheel then reaches the window only where the system
    // sends it there.
    void Take(HWND target, const WheelZone& zone, const IconArea& icon) noexcept;
    // Hands over a new place of the icon while the wheel is taken.
    void SetIconArea(const IconArea& icon) noexcept;
    // Gives the wheel back at once: from here on the hook swallows nothing and
    // tells of no press. Its thread removes it when it comes to it; nothing
    // waits for that.
    void Release() noexcept;
    // The wheel is wanted and the hook thread has the hook in place.
    bool Taken() const noexcept;
    // Ends the hook's thread, hook and all, and waits for it to end. A later
    // Take starts a new one.
    void End() noexcept;
    // The hook thread's id while it runs; 0 before it started and after End.
    DWORD ThreadId() const noexcept { return threadId_; }

    // What the hook thread last reported, and whether it has caught up with
    // the latest wish: a test's view of a thread that may lag behind.
    struct Status {
        bool InLine;
        bool HookIn;
    };
    Status CurrentStatus() const noexcept;

    // Where the hook learns whether the user swapped the mouse's buttons: the
    // system's setting, unless a test puts a function of its own here (nullptr
    // puts the system's back). A test never swaps the buttons of the machine
    // it runs on, which may be a user's.
    using ButtonsSwappedFn = bool (*)() noexcept;
    static void SetButtonsSwappedSource(ButtonsSwappedFn source) noexcept;

private:
    friend struct WheelRouteThread;

    // What the user-interface thread wants, as the hook and its thread read it.
    struct Wish {
        bool Taken = false;
        bool Ending = false;
        HWND Target = nullptr;
        WheelZone Zone;
        IconArea Icon;
        // One more for every change the hook thread has to act on.
        std::uint32_t Serial = 0;
    };

    bool Start() noexcept;
    void Nudge() noexcept;
    // Under the lock: a copy of the wish, for the hook and its thread.
    Wish ReadWish() const noexcept;

    // Written by the user-interface thread, read by the hook thread and its
    // hook, always under lock_ and only to copy.
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    Wish wish_;
    // At most one nudge waits in the hook thread's queue at a time.
    bool nudged_ = false;
    // Written by the hook thread under lock_: the serial of the last wish it
    // brought itself in line with, and whether the hook is in place.
    std::uint32_t doneSerial_ = 0;
    bool hookIn_ = false;
    // Set by the hook thread each time it has brought itself in line.
    UniqueKernelHandle inLine_;

    // The user-interface thread's own.
    UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
};

} // namespace fw
