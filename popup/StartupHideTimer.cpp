#include "popup/StartupHideTimer.h"

namespace popup {

void ApplyStartupHideStep(fw::TForm& form, StartupHideStep step, TIMERPROC timerProc)
{
    switch (step) {
    case StartupHideStep::None:
        break;
    case StartupHideStep::ArmTimer:
        // The same id on the same window: a running timer starts afresh.
        ::SetTimer(form.Handle(), kHideTimerId, kHideDelay, timerProc);
        break;
    case StartupHideStep::StopTimer:
        ::KillTimer(form.Handle(), kHideTimerId);
        break;
    case StartupHideStep::Hide:
        form.Hide();
        ::KillTimer(form.Handle(), kHideTimerId);
        break;
    }
}

} // namespace popup
