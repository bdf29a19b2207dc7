#include "popup/StartupHide.h"

namespace popup {

StartupHideStep StartupHide::Shown() noexcept
{
    switch (phase_) {
    case Phase::NotShown:
        phase_ = Phase::Shown;
        return StartupHideStep::ArmTimer;
    case Phase::Shown:
        // Only a hidden form raises the on-show event: something else hid the
        // start-up show before the timer did, and this is a show of its own,
        // which the timer must leave alone.
        phase_ = Phase::Over;
        return StartupHideStep::StopTimer;
    case Phase::Over:
        break;
    }
    return StartupHideStep::None;
}

StartupHideStep StartupHide::Activated() noexcept
{
    // Before the first show there is nothing to hide yet; that show arms it.
    if (phase_ != Phase::Shown)
        return StartupHideStep::None;
    return StartupHideStep::ArmTimer;
}

StartupHideStep StartupHide::TimerFired() noexcept
{
    if (phase_ != Phase::Shown)
        return StartupHideStep::StopTimer;
    phase_ = Phase::Over;
    return StartupHideStep::Hide;
}

} // namespace popup
