/*
 * Checks input::HookStepFor against a table of window message numbers and wParam values, each row
 * naming the step it should give. Wheel builds wParams with the signed distance in bits 16 to 31
 * and flags below. The wheel rows expect StepUp exactly when the low 32 bits, read as a signed
 * number, are above zero, so a zero distance goes up only when some flag is set. The hot-key rows
 * expect StepUp only for id 1 in the low 32 bits. Any other message gives None.
 */
#include "input/MessageHook.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using input::HookStep;

constexpr std::uint64_t kShift = 0x0004;   // MK_SHIFT
constexpr std::uint64_t kControl = 0x0008; // MK_CONTROL
constexpr std::uint64_t kLeftButton = 0x0001;

// A wheel wParam: the signed distance in the high word, key and button flags
// in the low word, upper 32 bits clear.
constexpr std::uint64_t Wheel(std::int16_t distance, std::uint64_t flags = 0)
{
    // The distance goes through uint16_t first so that a negative one cannot sign-extend into the
    // upper half: -120 becomes 0xFF88, then 0xFF880000.
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(distance)) << 16) | flags;
}

// One row: name labels the generated test, message and wParam go to HookStepFor, and expected is
// the step it must return.
struct HookCase {
    const char* name;
    std::uint32_t message;
    std::uint64_t wParam;
    HookStep expected;
};

// Together the last two groups show that the message is matched as a whole: a wheel or hot-key
// number moved into the high word gives None, as do other messages carrying wheel-like wParams.
const HookCase kCases[] = {
    {"notch away", input::kMouseWheelMessage, Wheel(120), HookStep::StepUp},
    {"notch towards", input::kMouseWheelMessage, Wheel(-120), HookStep::StepDown},
    {"double notch is one step", input::kMouseWheelMessage, Wheel(240), HookStep::StepUp},
    {"fine wheel +30", input::kMouseWheelMessage, Wheel(30), HookStep::StepUp},
    {"largest positive", input::kMouseWheelMessage, Wheel(32767, 0xFFFF), HookStep::StepUp},
    {"largest negative", input::kMouseWheelMessage, Wheel(-32768), HookStep::StepDown},
    {"zero distance, no flags", input::kMouseWheelMessage, Wheel(0), HookStep::StepDown},
    {"zero distance, Shift", input::kMouseWheelMessage, Wheel(0, kShift), HookStep::StepUp},
    {"zero distance, left button", input::kMouseWheelMessage, Wheel(0, kLeftButton),
     HookStep::StepUp},
    {"away with Ctrl", input::kMouseWheelMessage, Wheel(120, kControl), HookStep::StepUp},
    {"towards with Ctrl", input::kMouseWheelMessage, Wheel(-120, kControl), HookStep::StepDown},
    {"towards with Shift", input::kMouseWheelMessage, Wheel(-120, kShift), HookStep::StepDown},
    // 64-bit Windows may sign-extend the 32-bit value into wParam.
    {"towards, sign extended", input::kMouseWheelMessage, 0xFFFFFFFFFF880000u, HookStep::StepDown},
    {"away, upper half set", input::kMouseWheelMessage, 0xFFFFFFFF00780000u, HookStep::StepUp},
    {"zero, upper half set", input::kMouseWheelMessage, 0xFFFFFFFF00000000u, HookStep::StepDown},

    {"hot key 0 (Alt+NumPad minus)", input::kHotKeyMessage, 0, HookStep::StepDown},
    {"hot key 1 (Alt+NumPad plus)", input::kHotKeyMessage, 1, HookStep::StepUp},
    {"hot key 2", input::kHotKeyMessage, 2, HookStep::StepDown},
    {"hot key 0xFFFFFFFF", input::kHotKeyMessage, 0xFFFFFFFFu, HookStep::StepDown},
    {"system hot key -1, sign extended", input::kHotKeyMessage, 0xFFFFFFFFFFFFFFFFu,
     HookStep::StepDown},
    {"hot key 0x1'0000'0000", input::kHotKeyMessage, 0x100000000u, HookStep::StepDown},
    // Only the low 32 bits hold the id, so a stray upper half leaves it 1.
    {"hot key 1, upper half set", input::kHotKeyMessage, 0x100000001u, HookStep::StepUp},

    {"WM_MOUSEHWHEEL", 0x020E, Wheel(120), HookStep::None},
    {"WM_KEYDOWN", 0x0100, 1, HookStep::None},
    {"WM_MOUSEMOVE", 0x0200, Wheel(120), HookStep::None},
    {"WM_NULL", 0x0000, 1, HookStep::None},
    {"wheel number in the high word", 0x020A0000, Wheel(120), HookStep::None},
    {"hot-key number in the high word", 0x03120000, 1, HookStep::None},
};

class StepFollowsMessageAndWParam : public ::testing::TestWithParam<HookCase> {};

TEST_P(StepFollowsMessageAndWParam, Case)
{
    const HookCase& c = GetParam();
    // Only the return value is checked; each row runs as its own test.
    EXPECT_EQ(input::HookStepFor(c.message, c.wParam), c.expected);
}

// Each case takes its test name from its name field.
INSTANTIATE_TEST_SUITE_P(MessageHook, StepFollowsMessageAndWParam, ::testing::ValuesIn(kCases),
                         twtest::ByCaseName());

} // namespace
