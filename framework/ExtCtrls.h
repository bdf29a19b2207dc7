#pragma once
// The timer component.

#include "framework/Controls.h"
#include "framework/Window.h"

namespace fw {

// Ticks every Interval milliseconds while Enabled, on a hidden window of its
// own. Setting Enabled to the value it has changes nothing (a running timer
// keeps its phase); switching it on starts a fresh interval.
class TTimer : public TComponent, private Window {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned Interval() const noexcept { return interval_; }
    void SetInterval(unsigned interval);
    const TNotifyEvent& OnTimer() const noexcept { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

private:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void UpdateTimer();

    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
};

} // namespace fw
