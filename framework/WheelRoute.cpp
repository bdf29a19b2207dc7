#include "framework/WheelRoute.h"

#include "framework/AsyncKeys.h"
#include "framework/WheelHook.h"

#include <cstdint>
#include <memory>
#include <new>

namespace fw {

namespace {

// A request's lParam is a Request the hook thread takes over and frees: an
// answer that comes too late leaves the request queued there, and it must not
// point into the asking thread's stack by then.
constexpr UINT kInstall = WM_APP + 1;
constexpr UINT kSetArea = WM_APP + 2; // only the Request's Icon counts
constexpr UINT kRemove = WM_APP + 3;
constexpr UINT kEnd = WM_APP + 4;
constexpr wchar_t kControlClass[] = L"TunewellWheelRoute";
// An answer the hook thread owes takes far less: it does nothing else.
constexpr UINT kAnswerTimeoutMs = 5000;

} // namespace

struct WheelRoute::Request {
    HWND Target;
    IconArea Icon;
};

namespace {

using Request = WheelRoute::Request;

// The hook thread's own state; only that thread reads or writes it, and the
// hook procedure, which gets no argument of its own, finds it here.
struct HookState {
    UniqueHook Hook;
    HWND Target = nullptr;
    IconArea Icon;
};
thread_local HookState* hookState = nullptr;

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const HookState* state = hookState;
    if (code >= 0 && state && state->Target) {
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const auto message = static_cast<std::uint32_t>(wParam);
        // The point is the hook's, in physical pixels, for both messages:
        // nothing in the program reads it, and a per-monitor aware program
        // works in those same pixels.
        const auto where =
            static_cast<LPARAM>(WheelMessageLParam(event->pt.x, event->pt.y));
        // The hook is in only while the window is shown.
        if (WheelHookActionFor(code, true, message) == WheelHookAction::PostAndSwallow) {
            const std::uint16_t flags = WheelKeyFlags(AsyncKeys(), ButtonsSwapped());
            // A message that cannot be posted (a full queue) leaves the
            // event to the window under the cursor rather than losing it.
            if (::PostMessageW(state->Target, WM_MOUSEWHEEL,
                               static_cast<WPARAM>(WheelMessageWParam(event->mouseData, flags)),
                               where))
                return 1;
        } else {
            // The press goes on to the taskbar all the same: its clicks and
            // double-clicks are the icon's as ever.
            const PressHold hold = PressHoldFor(message, {event->pt.x, event->pt.y},
                                                ButtonsSwapped(), true, state->Icon);
            if (hold != PressHold::None)
                ::PostMessageW(state->Target, WheelRoute::PressMessage,
                               hold == PressHold::Left ? 0 : 1, where);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK ControlProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HookState* state = hookState;
    switch (msg) {
    case kInstall: {
        const std::unique_ptr<Request> request(reinterpret_cast<Request*>(lParam));
        state->Icon = request->Icon;
        if (!state->Hook)
            state->Hook.reset(::SetWindowsHookExW(WH_MOUSE_LL, &HookProc,
                                                  ::GetModuleHandleW(nullptr), 0));
        state->Target = state->Hook ? request->Target : nullptr;
        return state->Hook ? 1 : 0;
    }
    case kSetArea: {
        const std::unique_ptr<Request> request(reinterpret_cast<Request*>(lParam));
        state->Icon = request->Icon;
        return 1;
    }
    case kRemove:
        state->Hook.reset();
        state->Target = nullptr;
        state->Icon = IconArea{};
        return 1;
    case kEnd:
        state->Hook.reset();
        state->Target = nullptr;
        ::DestroyWindow(wnd);
        return 1;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(wnd, msg, wParam, lParam);
    }
}

struct StartInfo {
    HANDLE Ready;
    HWND Control;
};

DWORD WINAPI HookThreadMain(void* parameter)
{
    auto* start = static_cast<StartInfo*>(parameter);
    HookState state;
    hookState = &state;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ControlProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kControlClass;
    ::RegisterClassW(&wc); // a second route finds it registered
    // The window brings the thread its message queue, before the thread
    // says it is ready: no request can come before there is a queue.
    start->Control = ::CreateWindowExW(0, kControlClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                       nullptr, wc.hInstance, nullptr);
    const bool running = start->Control != nullptr;
    ::SetEvent(start->Ready);
    // start is the starting thread's, gone once it has the answer.
    if (running) {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
            ::DispatchMessageW(&msg);
    }
    hookState = nullptr;
    return 0;
}

} // namespace

bool WheelRoute::Start() noexcept
{
    if (thread_)
        return control_ != nullptr;
    UniqueKernelHandle ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready)
        return false;
    StartInfo start{ready.get(), nullptr};
    thread_.reset(::CreateThread(nullptr, 0, &HookThreadMain, &start, 0, &threadId_));
    if (!thread_) {
        threadId_ = 0;
        return false;
    }
    ::WaitForSingleObject(ready.get(), INFINITE);
    control_ = start.Control;
    if (!control_) {
        ::WaitForSingleObject(thread_.get(), INFINITE);
        thread_.reset();
        threadId_ = 0;
    }
    return control_ != nullptr;
}

bool WheelRoute::Ask(UINT request, Request* data) noexcept
{
    // SMTO_BLOCK: no other message of this thread is handled meanwhile, so
    // nothing can come in between a hide and the hook's removal.
    DWORD_PTR answer = 0;
    if (::SendMessageTimeoutW(control_, request, 0, reinterpret_cast<LPARAM>(data), SMTO_BLOCK,
                              kAnswerTimeoutMs, &answer) != 0)
        return answer != 0;
    // Timed out, the request still waits in the hook thread's queue, which
    // frees it when it comes to it; any other failure never delivered it.
    if (::GetLastError() != ERROR_TIMEOUT)
        delete data;
    return false;
}

void WheelRoute::Install(HWND target, const IconArea& icon) noexcept
{
    if (!Start())
        return;
    auto* request = new (std::nothrow) Request{target, icon};
    installed_ = request && Ask(kInstall, request);
}

void WheelRoute::SetIconArea(const IconArea& icon) noexcept
{
    if (!installed_)
        return;
    if (auto* request = new (std::nothrow) Request{nullptr, icon})
        Ask(kSetArea, request);
}

void WheelRoute::Remove() noexcept
{
    if (installed_)
        Ask(kRemove, nullptr);
    installed_ = false;
}

void WheelRoute::End() noexcept
{
    installed_ = false;
    if (!thread_)
        return;
    // The quit message alone would leave the hook to the thread's end.
    if (!control_ || !::PostMessageW(control_, kEnd, 0, 0))
        ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    ::WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    threadId_ = 0;
    control_ = nullptr;
}

} // namespace fw
