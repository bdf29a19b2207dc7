// For the component tests under Wine: pumping the application's own loop,
// message hook included, while waiting for something to happen.
#pragma once

#include "framework/Forms.h"

#include <windows.h>

#include <chrono>

namespace twtest {

// Pumps the application's loop until the predicate holds or the time is up.
template <typename Pred>
bool PumpUntil(Pred pred, int timeoutMs = 5000)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            fw::Application->ProcessMessage();
        else
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

inline void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

} // namespace twtest
