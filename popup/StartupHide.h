#pragma once
// The one-shot hide of the start-up show. The form is first shown off the
// screen's left edge and must hide itself soon after, or it counts as shown
// and no hover ever shows it. A program started at sign-in is often never
// activated, so the hide cannot wait for the first activation alone: the
// first show arms it, and a first activation before it fired arms it again,
// so the usual start still hides one delay after its activation. Once the
// start-up show is over nothing arms it again, so a late first activation
// (a hover's foreground request granted) leaves the popup that hover showed.

namespace popup {

enum class StartupHideStep {
    None,
    ArmTimer, // start the one-shot timer, or start it afresh if it runs
    StopTimer,
    Hide, // hide the form, then stop the timer
};

class StartupHide {
public:
    // The form's on-show event, at every show.
    StartupHideStep Shown() noexcept;
    // The form's activation event (raised once in the life of the process).
    StartupHideStep Activated() noexcept;
    // The one-shot timer's expiry.
    StartupHideStep TimerFired() noexcept;

    // The start-up show is over: hidden by the timer, or by anything else.
    bool Over() const noexcept { return phase_ == Phase::Over; }

private:
    enum class Phase { NotShown, Shown, Over };
    Phase phase_ = Phase::NotShown;
};

} // namespace popup
