#include "popup/StartupHide.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using popup::StartupHideStep;

const char* Name(StartupHideStep step)
{
    switch (step) {
    case StartupHideStep::None: return "none";
    case StartupHideStep::ArmTimer: return "arm";
    case StartupHideStep::StopTimer: return "stop";
    case StartupHideStep::Hide: return "hide";
    }
    return "?";
}

enum class Event { Show, Activate, Timer };

struct StartupCase {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> steps;
    bool over;
};

const StartupCase kCases[] = {
    // Started in the foreground: activated while shown; the hide waits one
    // full delay from the activation, which starts the timer afresh.
    {"activated start", {Event::Show, Event::Activate, Event::Timer}, {"arm", "arm", "hide"}, true},
    // Started at sign-in and never activated: the show's own timer hides it.
    {"start without activation", {Event::Show, Event::Timer}, {"arm", "hide"}, true},
    // Not activated at start; the first hover's show is then the first
    // activation, which must not arm the hide again.
    {"first activation comes with the first hover",
     {Event::Show, Event::Timer, Event::Show, Event::Activate, Event::Timer},
     {"arm", "hide", "none", "none", "stop"},
     true},
    // Something else hid the start-up show before the timer fired; the next
    // show is a hover's, and the late timer leaves it alone.
    {"hidden by another hand, shown again before the timer",
     {Event::Show, Event::Show, Event::Timer},
     {"arm", "stop", "stop"},
     true},
    {"shown for the start-up only", {Event::Show}, {"arm"}, false},
    {"activated but never shown", {Event::Activate, Event::Show}, {"none", "arm"}, false},
    {"many shows after the start-up", {Event::Show, Event::Timer, Event::Show, Event::Show,
                                       Event::Show, Event::Timer},
     {"arm", "hide", "none", "none", "none", "stop"},
     true},
    {"a stray expiry before any show", {Event::Timer, Event::Show, Event::Timer},
     {"stop", "arm", "hide"},
     true},
};

class StartupHideTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupHideTest, HidesTheStartupShowOnlyAndOnce)
{
    const StartupCase& c = GetParam();
    popup::StartupHide hide;
    std::vector<std::string> steps;
    for (Event e : c.events) {
        switch (e) {
        case Event::Show: steps.push_back(Name(hide.Shown())); break;
        case Event::Activate: steps.push_back(Name(hide.Activated())); break;
        case Event::Timer: steps.push_back(Name(hide.TimerFired())); break;
        }
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(hide.Over(), c.over);
}

INSTANTIATE_TEST_SUITE_P(Sequences, StartupHideTest, ::testing::ValuesIn(kCases),
                         twtest::ByCaseName());

} // namespace
