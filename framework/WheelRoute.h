#pragma once
// Brings the mouse wheel to one window while it is shown, wherever the cursor
// is, and tells that window of a physical press on the program's notification
// icon. Since Windows 10 the system sends the wheel to the window under the
// cursor by default ("Scroll inactive windows when I hover over them"), not to
// the focus window, so a window the cursor is not over never gets it, in front
// or not. A low-level mouse hook sees each wheel event first: it swallows it
// and posts the window the WM_MOUSEWHEEL the focus window would have had.
//
// Every mouse event on the machine, plain moves included, waits for the
// thread that owns such a hook, and the system skips a hook that keeps it
// waiting and in the end removes it without a word. So the hook lives on a
// thread of its own that runs nothing but its message loop: however long the
// user-interface thread takes over a volume step, the cursor does not stutter
// and the hook stays. The thread is started once, sleeps while the window is
// hidden (no hook then, nothing wakes it) and is ended and waited for with
// the route.
//
// The user-interface thread asks for the hook and for its removal and waits
// for the answer: Install returns with the hook in, Remove with it gone. The
// hook thread keeps its own copy of what the hook needs (the window and where
// the icon is); nothing else is shared. The hook only decides, posts and
// returns: it sends nothing to a window of the user-interface thread, which
// may be waiting for the hook thread at that moment.

#include "framework/Handles.h"
#include "framework/IconPress.h"

namespace fw {

class WheelRoute {
public:
    // Posted to the window for a left or right press that lands on the icon
    // while the hook is in: wParam is the button code of the icon's events
    // (0 left, 1 right, after the user's swap), lParam the press's point as
    // a mouse message packs it.
    static constexpr UINT PressMessage = WM_APP + 0x2C1;

    WheelRoute() noexcept = default;
    ~WheelRoute() { End(); }
    WheelRoute(const WheelRoute&) = delete;
    WheelRoute& operator=(const WheelRoute&) = delete;

    // Installs the hook for the target window unless it is installed already;
    // either way the hook thread then has the icon's place. A hook the system
    // refuses is not reported; the wheel then reaches the window only where
    // the system sends it there.
    void Install(HWND target, const IconArea& icon) noexcept;
    // Hands the hook a new place of the icon, while it is installed.
    void SetIconArea(const IconArea& icon) noexcept;
    // Removes the hook; the handle is let go even if the system will not
    // unhook it.
    void Remove() noexcept;
    bool Installed() const noexcept { return installed_; }
    // Ends the hook's thread, hook and all, and waits for it to end. A later
    // Install starts a new one.
    void End() noexcept;
    // The hook thread's id while it runs; 0 before it started and after End.
    DWORD ThreadId() const noexcept { return threadId_; }

    // What a request to the hook thread carries; the thread's own code
    // reads it.
    struct Request;

private:
    bool Start() noexcept;
    // Sends the hook thread a request and waits for its answer; the thread
    // takes DATA over (nullptr for none).
    bool Ask(UINT request, Request* data) noexcept;

    UniqueKernelHandle thread_;
    DWORD threadId_ = 0;
    // The hook thread's message-only window, which takes the requests. The
    // hook thread creates and destroys it.
    HWND control_ = nullptr;
    bool installed_ = false;
};

} // namespace fw
