#include "framework/WheelHook.h"
#include "input/MessageHook.h"
#include "tests/native/CaseName.h"
#include "tests/native/MouseMessages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using fw::WheelHookAction;

// The message the hook posts is the one the application's message hook steps on.
static_assert(fw::kMouseWheelMessage == input::kMouseWheelMessage);

using namespace twtest; // the mouse messages

// mouseData as the hook gets it for a wheel event: the signed distance in the
// high word, the low word unused.
constexpr std::uint32_t Distance(std::int16_t d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(d)) << 16;
}

// --- what the hook does with an event ------------------------------------------

struct ActionCase {
    const char* name;
    int code;
    bool formVisible;
    std::uint32_t message;
    WheelHookAction expected;
};

const ActionCase kActionCases[] = {
    {"wheel while shown", 0, true, fw::kMouseWheelMessage, WheelHookAction::PostAndSwallow},
    {"wheel while hidden", 0, false, fw::kMouseWheelMessage, WheelHookAction::Pass},
    {"horizontal wheel while shown", 0, true, fw::kMouseHWheelMessage, WheelHookAction::Pass},
    {"horizontal wheel while hidden", 0, false, fw::kMouseHWheelMessage, WheelHookAction::Pass},
    {"move while shown", 0, true, kMouseMove, WheelHookAction::Pass},
    {"left press while shown", 0, true, kLButtonDown, WheelHookAction::Pass},
    {"left release while shown", 0, true, kLButtonUp, WheelHookAction::Pass},
    {"right press while shown", 0, true, kRButtonDown, WheelHookAction::Pass},
    {"middle press while shown", 0, true, kMButtonDown, WheelHookAction::Pass},
    {"x button press while shown", 0, true, kXButtonDown, WheelHookAction::Pass},
    {"move while hidden", 0, false, kMouseMove, WheelHookAction::Pass},
    // A negative code asks for the event to be passed on unlooked at.
    {"wheel with a negative code", -1, true, fw::kMouseWheelMessage, WheelHookAction::Pass},
    {"wheel number in the high word", 0, true, 0x020A0000, WheelHookAction::Pass},
};

class WheelHookActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(WheelHookActionTest, OnlyTheVerticalWheelWhileShownIsTaken)
{
    const ActionCase& c = GetParam();
    EXPECT_EQ(fw::WheelHookActionFor(c.code, c.formVisible, c.message), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, WheelHookActionTest, ::testing::ValuesIn(kActionCases),
                         twtest::ByCaseName());

// --- the message it posts, and the step that message makes ---------------------

struct PostCase {
    const char* name;
    std::uint32_t mouseData;
    fw::PhysicalKeys keys;
    bool swapped;
    std::uint32_t wParam;
    input::HookStep step;
};

fw::PhysicalKeys Keys(bool left, bool right, bool middle, bool x1, bool x2, bool control,
                         bool shift)
{
    return {left, right, middle, x1, x2, control, shift};
}

const fw::PhysicalKeys kNone{};

const PostCase kPostCases[] = {
    {"notch away", Distance(120), kNone, false, 0x00780000u, input::HookStep::StepUp},
    {"notch towards", Distance(-120), kNone, false, 0xFF880000u, input::HookStep::StepDown},
    {"fine wheel up 30", Distance(30), kNone, false, 0x001E0000u, input::HookStep::StepUp},
    {"fine wheel down 30", Distance(-30), kNone, false, 0xFFE20000u, input::HookStep::StepDown},
    {"double notch", Distance(240), kNone, false, 0x00F00000u, input::HookStep::StepUp},
    // A zero distance: the flags decide, down with none and up with any.
    {"zero, nothing held", Distance(0), kNone, false, 0x00000000u, input::HookStep::StepDown},
    {"zero, Shift", Distance(0), Keys(false, false, false, false, false, false, true), false,
     0x00000004u, input::HookStep::StepUp},
    {"zero, Ctrl", Distance(0), Keys(false, false, false, false, false, true, false), false,
     0x00000008u, input::HookStep::StepUp},
    {"zero, left button", Distance(0), Keys(true, false, false, false, false, false, false),
     false, 0x00000001u, input::HookStep::StepUp},
    // The low word of mouseData carries nothing for the wheel; stray bits there
    // must not pass for flags.
    {"zero, stray low word", 0x0000FFFFu, kNone, false, 0x00000000u, input::HookStep::StepDown},
    {"towards, stray low word", Distance(-120) | 0x1234u, kNone, false, 0xFF880000u,
     input::HookStep::StepDown},
    {"away with Ctrl", Distance(120), Keys(false, false, false, false, false, true, false), false,
     0x00780008u, input::HookStep::StepUp},
    {"towards with Ctrl and Shift", Distance(-120),
     Keys(false, false, false, false, false, true, true), false, 0xFF88000Cu,
     input::HookStep::StepDown},
    {"every button and key", Distance(-120), Keys(true, true, true, true, true, true, true), false,
     0xFF88007Fu, input::HookStep::StepDown},
    {"middle and x buttons", Distance(0), Keys(false, false, true, true, true, false, false), false,
     0x00000070u, input::HookStep::StepUp},
    // With the buttons swapped the physical right button is the primary one.
    {"physical left, swapped", Distance(120), Keys(true, false, false, false, false, false, false),
     true, 0x00780002u, input::HookStep::StepUp},
    {"physical right, swapped", Distance(120), Keys(false, true, false, false, false, false, false),
     true, 0x00780001u, input::HookStep::StepUp},
    {"physical right, not swapped", Distance(120),
     Keys(false, true, false, false, false, false, false), false, 0x00780002u,
     input::HookStep::StepUp},
    {"both, swapped", Distance(0), Keys(true, true, false, false, false, false, false), true,
     0x00000003u, input::HookStep::StepUp},
};

class WheelMessageTest : public ::testing::TestWithParam<PostCase> {};

TEST_P(WheelMessageTest, CarriesTheDistanceAndTheFlagsAndStepsOnce)
{
    const PostCase& c = GetParam();
    const std::uint32_t wParam =
        fw::WheelMessageWParam(c.mouseData, fw::WheelKeyFlags(c.keys, c.swapped));
    EXPECT_EQ(wParam, c.wParam);
    EXPECT_EQ(input::HookStepFor(input::kMouseWheelMessage, wParam), c.step);
}

INSTANTIATE_TEST_SUITE_P(Wheel, WheelMessageTest, ::testing::ValuesIn(kPostCases),
                         twtest::ByCaseName());

TEST(WheelMessageLParam, PacksThePointAsTwoSignedShorts)
{
    EXPECT_EQ(fw::WheelMessageLParam(1266, 790), (790u << 16) | 1266u);
    EXPECT_EQ(fw::WheelMessageLParam(0, 0), 0u);
    // A display left of or above the primary one gives negative coordinates.
    EXPECT_EQ(fw::WheelMessageLParam(-60, 114), (114u << 16) | 0xFFC4u);
    EXPECT_EQ(fw::WheelMessageLParam(5, -1), 0xFFFF0005u);
    EXPECT_EQ(fw::WheelMessageLParam(-32768, 32767), 0x7FFF8000u);
}

} // namespace
