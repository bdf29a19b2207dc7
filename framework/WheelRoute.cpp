#include "framework/WheelRoute.h"

#include "framework/AsyncKeys.h"
#include "framework/WheelHook.h"

#include <cstdint>

namespace fw {

namespace {

// What the hook procedure needs: it gets no argument of its own. Written and
// read on the installing thread only, which is where the hook runs.
WheelRoute* activeRoute = nullptr;
HWND activeTarget = nullptr;

} // namespace

void WheelRoute::Install(HWND target) noexcept
{
    if (hook_)
        return;
    if (activeRoute)
        activeRoute->Remove();
    hook_.reset(::SetWindowsHookExW(WH_MOUSE_LL, &WheelRoute::HookProc,
                                    ::GetModuleHandleW(nullptr), 0));
    if (hook_) {
        activeRoute = this;
        activeTarget = target;
    }
}

void WheelRoute::Remove() noexcept
{
    hook_.reset();
    if (activeRoute == this) {
        activeRoute = nullptr;
        activeTarget = nullptr;
    }
}

LRESULT CALLBACK WheelRoute::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND target = activeTarget;
    const bool visible = target && ::IsWindowVisible(target);
    if (WheelHookActionFor(code, visible, static_cast<std::uint32_t>(wParam)) ==
        WheelHookAction::PostAndSwallow) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const std::uint16_t flags =
            WheelKeyFlags(AsyncKeys(), ButtonsSwapped());
        // A message that cannot be posted (a full queue) leaves the event
        // to the window under the cursor rather than losing it.
        if (::PostMessageW(target, WM_MOUSEWHEEL,
                           static_cast<WPARAM>(WheelMessageWParam(event->mouseData, flags)),
                           static_cast<LPARAM>(WheelMessageLParam(event->pt.x, event->pt.y))))
            return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace fw
