#pragma once
// The start-up hide on the form's window: the one-shot system timer that
// carries out StartupHide's steps.

#include "framework/Forms.h"
#include "popup/StartupHide.h"

namespace popup {

constexpr UINT_PTR kHideTimerId = 123456;
constexpr UINT kHideDelay = 50;

// Carries out one step on the form. timerProc is the timer procedure the
// timer calls when it expires; it passes the expiry to the same StartupHide
// and its step back here.
void ApplyStartupHideStep(fw::TForm& form, StartupHideStep step, TIMERPROC timerProc);

} // namespace popup
