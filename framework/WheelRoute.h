#pragma once
// Brings the mouse wheel to one window while it is shown, wherever the cursor
// is. Since Windows 10 the system sends the wheel to the window under the
// cursor by default ("Scroll inactive windows when I hover over them"), not to
// the focus window, so a window the cursor is not over never gets it, in front
// or not. A low-level mouse hook sees each wheel event first: it swallows it
// and posts the window the WM_MOUSEWHEEL the focus window would have had.
//
// The hook runs on the installing thread inside its message retrieval, and
// the system skips a hook that keeps it waiting and in the end removes it, so
// the hook only posts and returns. It is there only while the window is
// shown: an idle program has no hook to be woken for.

#include "framework/Handles.h"

namespace fw {

class WheelRoute {
public:
    WheelRoute() noexcept = default;
    ~WheelRoute() { Remove(); }
    WheelRoute(const WheelRoute&) = delete;
    WheelRoute& operator=(const WheelRoute&) = delete;

    // Installs the hook for the target window unless it is installed already.
    // One route at a time per process: installing one removes another's. A
    // hook the system refuses is not reported; the wheel then reaches the
    // window only where the system sends it there.
    void Install(HWND target) noexcept;
    // Removes the hook; the handle is let go even if the system will not
    // unhook it.
    void Remove() noexcept;
    bool Installed() const noexcept { return static_cast<bool>(hook_); }

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

    UniqueHook hook_;
};

} // namespace fw
