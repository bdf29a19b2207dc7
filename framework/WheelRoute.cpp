#include "framework/WheelRoute.h"

#include "framework/WheelHook.h"

#include <cstdint>

namespace fw {

namespace {

// What the hook procedure needs: it gets no argument of its own. Written and
// read on the installing thread only, which is where the hook runs.
WheelRoute* activeRoute = nullptr;
HWND activeTarget = nullptr;

bool Down(int virtualKey) noexcept
{
    return (static_cast<unsigned short>(::GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

// GetKeyState would give the state as of the last message this thread took,
// which inside a low-level hook lags behind the event.
PhysicalKeys AsyncKeys() noexcept
{
    PhysicalKeys keys;
    keys.LeftButton = Down(VK_LBUTTON);
    keys.RightButton = Down(VK_RBUTTON);
    keys.MiddleButton = Down(VK_MBUTTON);
    keys.XButton1 = Down(VK_XBUTTON1);
    keys.XButton2 = Down(VK_XBUTTON2);
    keys.Control = Down(VK_CONTROL);
    keys.Shift = Down(VK_SHIFT);
    return keys;
}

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
            WheelKeyFlags(AsyncKeys(), ::GetSystemMetrics(SM_SWAPBUTTON) != 0);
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
