#include "framework/WheelRoute.h"

#include "framework/AsyncKeys.h"
#include "framework/WheelHook.h"

#include <atomic>
#include <cstdint>

namespace fw {

namespace {

// Tells the hook thread that the wish changed; it carries nothing.
constexpr UINT kNudge = WM_APP + 1;

// The lock is held only to copy a few fields, never across a call.
class ExclusiveLock {
public:
    [[nodiscard]] explicit ExclusiveLock(SRWLOCK& lock) noexcept : lock_(lock)
    {
        ::AcquireSRWLockExclusive(&lock_);
    }
    ~ExclusiveLock() { ::ReleaseSRWLockExclusive(&lock_); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    SRWLOCK& lock_;
};

class SharedLock {
public:
    [[nodiscard]] explicit SharedLock(SRWLOCK& lock) noexcept : lock_(lock)
    {
        ::AcquireSRWLockShared(&lock_);
    }
    ~SharedLock() { ::ReleaseSRWLockShared(&lock_); }
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    SRWLOCK& lock_;
};

// Whether serial `done` has reached `wanted`, across the counter's wrap.
bool Reached(std::uint32_t done, std::uint32_t wanted) noexcept
{
    return static_cast<std::int32_t>(done - wanted) >= 0;
}

std::atomic<WheelRoute::ButtonsSwappedFn> buttonsSwappedSource{nullptr};

bool HookButtonsSwapped() noexcept
{
    const WheelRoute::ButtonsSwappedFn source = buttonsSwappedSource.load();
    return source ? source() : ButtonsSwapped();
}

} // namespace

// The hook thread's side, with the route's private state open to it.
struct WheelRouteThread {
    static DWORD WINAPI Main(void* parameter);
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    // The route whose hook this thread runs; the hook procedure, which gets
    // no argument of its own, finds it here.
    static thread_local WheelRoute* route;

    // Reads the wish and takes the nudge that pointed to it off the books.
    static WheelRoute::Wish TakeWish(WheelRoute& r) noexcept
    {
        ExclusiveLock guard(r.lock_);
        r.nudged_ = false;
        return r.wish_;
    }
    static void Report(WheelRoute& r, std::uint32_t serial, bool hookIn) noexcept
    {
        {
            ExclusiveLock guard(r.lock_);
            r.doneSerial_ = serial;
            r.hookIn_ = hookIn;
        }
        ::SetEvent(r.inLine_.get());
    }
};

thread_local WheelRoute* WheelRouteThread::route = nullptr;

LRESULT CALLBACK WheelRouteThread::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code >= 0 && route) {
        // The wish as it is now, not as this thread last acted on it: a hide
        // counts from the moment it was asked for.
        const WheelRoute::Wish wish = route->ReadWish();
        const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const auto message = static_cast<std::uint32_t>(wParam);
        const PixelPoint point{event->pt.x, event->pt.y};
        // The point is the hook's, in physical pixels, for both messages:
        // nothing in the program reads it, and a per-monitor aware program
        // works in those same pixels.
        const auto where = static_cast<LPARAM>(WheelMessageLParam(point.X, point.Y));
        if (WheelHookActionFor(code, wish.Taken, message, point, wish.Zone) ==
            WheelHookAction::PostAndSwallow) {
            const std::uint16_t flags = WheelKeyFlags(AsyncKeys(), HookButtonsSwapped());
            // A message that cannot be posted (a full queue) leaves the
            // event to the window under the cursor rather than losing it.
            if (::PostMessageW(wish.Target, WM_MOUSEWHEEL,
                               static_cast<WPARAM>(WheelMessageWParam(event->mouseData, flags)),
                               where))
                return 1;
        } else {
            // The press goes on to the taskbar all the same: its clicks and
            // double-clicks are the icon's as ever.
            const PressHold hold =
                PressHoldFor(message, point, HookButtonsSwapped(), wish.Taken, wish.Icon);
            if (hold != PressHold::None)
                ::PostMessageW(wish.Target, WheelRoute::PressMessage,
                               hold == PressHold::Left ? 0 : 1, where);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI WheelRouteThread::Main(void* parameter)
{
    WheelRoute& r = *static_cast<WheelRoute*>(parameter);
    // Every mouse event on the machine waits for this thread while the hook
    // is in: it must get its turn on a busy machine before the system's
    // patience runs out. Above every normal thread, below the real-time ones.
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    // The thread's queue, before the first wish is read: a nudge posted from
    // here on finds it, and a wish written before is read just below.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    route = &r;
    UniqueHook hook;
    std::uint32_t serial = 0;
    for (;;) {
        const WheelRoute::Wish wish = TakeWish(r);
        if (wish.Ending)
            break;
        if (wish.Taken && !hook)
            hook.reset(::SetWindowsHookExW(WH_MOUSE_LL, &Hook, ::GetModuleHandleW(nullptr), 0));
        else if (!wish.Taken && hook)
            hook.reset();
        serial = wish.Serial;
        Report(r, serial, static_cast<bool>(hook));
        // Asleep until the next nudge; the system calls the hook from within.
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (msg.hwnd)
            ::DispatchMessageW(&msg);
    }
    hook.reset();
    route = nullptr;
    Report(r, serial, false);
    return 0;
}

WheelRoute::Wish WheelRoute::ReadWish() const noexcept
{
    SharedLock guard(lock_);
    return wish_;
}

void WheelRoute::SetButtonsSwappedSource(ButtonsSwappedFn source) noexcept
{
    buttonsSwappedSource.store(source);
}

bool WheelRoute::Start() noexcept
{
    if (thread_)
        return true;
    if (!inLine_)
        inLine_.reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!inLine_)
        return false;
    {
        ExclusiveLock guard(lock_);
        wish_.Ending = false;
        nudged_ = false;
    }
    DWORD id = 0;
    thread_.reset(::CreateThread(nullptr, 0, &WheelRouteThread::Main, this, 0, &id));
    if (!thread_)
        return false;
    threadId_ = id;
    return true;
}

void WheelRoute::Nudge() noexcept
{
    {
        ExclusiveLock guard(lock_);
        if (nudged_ || threadId_ == 0)
            return;
        nudged_ = true;
    }
    // A thread that has no queue yet reads the wish as soon as it has one.
    if (!::PostThreadMessageW(threadId_, kNudge, 0, 0)) {
        ExclusiveLock guard(lock_);
        nudged_ = false;
    }
}

void WheelRoute::Take(HWND target, const WheelZone& zone, const IconArea& icon) noexcept
{
    std::uint32_t serial = 0;
    {
        ExclusiveLock guard(lock_);
        const bool taken = wish_.Taken;
        wish_.Taken = true;
        wish_.Target = target;
        wish_.Zone = zone;
        wish_.Icon = icon;
        // Taken already: the hook reads the new values at the next event.
        if (taken)
            return;
        serial = ++wish_.Serial;
    }
    if (!Start())
        return;
    Nudge();
    // The window shows only after this: a notch that comes as it appears
    // finds the hook in.
    const DWORD began = ::GetTickCount();
    for (;;) {
        {
            SharedLock guard(lock_);
            if (Reached(doneSerial_, serial))
                return;
        }
        const DWORD waited = ::GetTickCount() - began;
        if (waited >= kInPlaceTimeoutMs)
            return;
        ::WaitForSingleObject(inLine_.get(), kInPlaceTimeoutMs - waited);
    }
}

void WheelRoute::SetIconArea(const IconArea& icon) noexcept
{
    ExclusiveLock guard(lock_);
    if (wish_.Taken)
        wish_.Icon = icon;
}

void WheelRoute::Release() noexcept
{
    {
        ExclusiveLock guard(lock_);
        if (!wish_.Taken)
            return;
        wish_.Taken = false;
        ++wish_.Serial;
    }
    Nudge();
}

bool WheelRoute::Taken() const noexcept
{
    SharedLock guard(lock_);
    return wish_.Taken && hookIn_;
}

WheelRoute::Status WheelRoute::CurrentStatus() const noexcept
{
    SharedLock guard(lock_);
    return {doneSerial_ == wish_.Serial, hookIn_};
}

void WheelRoute::End() noexcept
{
    {
        ExclusiveLock guard(lock_);
        wish_.Taken = false;
        if (!thread_)
            return;
        wish_.Ending = true;
        ++wish_.Serial;
    }
    Nudge();
    // The thread reads the route to its last instruction: it must be gone
    // before the route is.
    ::WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    threadId_ = 0;
    ExclusiveLock guard(lock_);
    wish_.Ending = false;
    nudged_ = false;
    hookIn_ = false;
    doneSerial_ = wish_.Serial;
}

} // namespace fw
