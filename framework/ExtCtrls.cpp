#include "framework/ExtCtrls.h"

#include "framework/Exception.h"

namespace fw {

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    CreateWindowHandle(L"TunewellTimer", 0, 0, 0, L"", 0, 0, 0, 0, HWND_MESSAGE);
}

TTimer::~TTimer()
{
    ::KillTimer(WindowHandle(), kTimerId);
    // The handler may belong to an owner already half destroyed (a form frees
    // its components after its derived part is gone).
    onTimer_ = nullptr;
    DestroyWindowHandle();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == interval_)
        return;
    interval_ = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    ::KillTimer(WindowHandle(), kTimerId);
    if (enabled_ && interval_ != 0 && onTimer_) {
        if (!::SetTimer(WindowHandle(), kTimerId, interval_, nullptr))
            throw Exception(L"Not enough timers available");
    }
}

LRESULT TTimer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER && wParam == kTimerId) {
        // A tick queued before the timer was switched off is dropped.
        if (enabled_ && onTimer_)
            onTimer_(this);
        return 0;
    }
    return Window::HandleMessage(msg, wParam, lParam);
}

} // namespace fw
