#include "framework/WheelHook.h"
#include "input/MessageHook.h"
#include "popup/DisplayScale.h"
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

// The hover began at (1000, 700) at 96 DPI: the wheel is the form's up to a
// squared distance of 300 from there.
constexpr fw::PixelPoint kOrigin{1000, 700};
constexpr fw::WheelZone kZone{kOrigin, 300};

struct ActionCase {
    const char* name;
    int code;
    bool taking;
    std::uint32_t message;
    fw::PixelPoint point;
    WheelHookAction expected;
};

const ActionCase kActionCases[] = {
    {"wheel while shown", 0, true, fw::kMouseWheelMessage, kOrigin, WheelHookAction::PostAndSwallow},
    {"wheel while hidden", 0, false, fw::kMouseWheelMessage, kOrigin, WheelHookAction::Pass},
    {"horizontal wheel while shown", 0, true, fw::kMouseHWheelMessage, kOrigin, WheelHookAction::Pass},
    {"horizontal wheel while hidden", 0, false, fw::kMouseHWheelMessage, kOrigin,
     WheelHookAction::Pass},
    {"move while shown", 0, true, kMouseMove, kOrigin, WheelHookAction::Pass},
    {"left press while shown", 0, true, kLButtonDown, kOrigin, WheelHookAction::Pass},
    {"left release while shown", 0, true, kLButtonUp, kOrigin, WheelHookAction::Pass},
    {"right press while shown", 0, true, kRButtonDown, kOrigin, WheelHookAction::Pass},
    {"middle press while shown", 0, true, kMButtonDown, kOrigin, WheelHookAction::Pass},
    {"x button press while shown", 0, true, kXButtonDown, kOrigin, WheelHookAction::Pass},
    {"move while hidden", 0, false, kMouseMove, kOrigin, WheelHookAction::Pass},
    // A negative code asks for the event to be passed on unlooked at.
    {"wheel with a negative code", -1, true, fw::kMouseWheelMessage, kOrigin, WheelHookAction::Pass},
    {"wheel number in the high word", 0, true, 0x020A0000, kOrigin, WheelHookAction::Pass},
    // Near the hover's origin the notch is the form's, as far as the hover
    // reaches and no farther: beyond, the window under the cursor gets it.
    {"wheel 17 px right of the origin", 0, true, fw::kMouseWheelMessage, {1017, 700},
     WheelHookAction::PostAndSwallow},
    {"wheel 18 px right of the origin", 0, true, fw::kMouseWheelMessage, {1018, 700},
     WheelHookAction::Pass},
    {"wheel at (-10,+14), 296", 0, true, fw::kMouseWheelMessage, {990, 714},
     WheelHookAction::PostAndSwallow},
    {"wheel at (+12,-13), 313", 0, true, fw::kMouseWheelMessage, {1012, 687}, WheelHookAction::Pass},
    {"wheel on another program's window far away", 0, true, fw::kMouseWheelMessage, {200, 150},
     WheelHookAction::Pass},
    {"wheel far away while hidden", 0, false, fw::kMouseWheelMessage, {200, 150},
     WheelHookAction::Pass},
    {"horizontal wheel at the origin's edge", 0, true, fw::kMouseHWheelMessage, {1017, 700},
     WheelHookAction::Pass},
};

class WheelHookActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(WheelHookActionTest, OnlyTheVerticalWheelNearTheOriginWhileShownIsTaken)
{
    const ActionCase& c = GetParam();
    EXPECT_EQ(fw::WheelHookActionFor(c.code, c.taking, c.message, c.point, kZone), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, WheelHookActionTest, ::testing::ValuesIn(kActionCases),
                         twtest::ByCaseName());

// --- the zone ------------------------------------------------------------------

struct ZoneCase {
    const char* name;
    fw::WheelZone zone;
    fw::PixelPoint point;
    bool within;
};

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

const ZoneCase kZoneCases[] = {
    {"the origin itself", {{5, 5}, 0}, {5, 5}, true},
    {"one pixel off a zone of radius 0", {{5, 5}, 0}, {6, 5}, false},
    {"exactly on the edge, (20,0) of 400", {{0, 0}, 400}, {20, 0}, true},
    {"exactly on the edge, (16,-12) of 400", {{0, 0}, 400}, {16, -12}, true},
    {"just beyond, (20,1) of 400", {{0, 0}, 400}, {20, 1}, false},
    {"left of and above a monitor at the origin", {{-1920, -50}, 300}, {-1903, -50}, true},
    {"across the origin of the screen", {{-5, -5}, 300}, {5, 5}, true},
    // The squares of a difference of two 32-bit values fit in 64 bits, their
    // sum does not: neither may wrap round into the zone.
    {"the far corners of the coordinate range", {{kMin, kMin}, 300}, {kMax, kMax}, false},
    {"the largest difference on one axis", {{kMin, 0}, UINT64_MAX}, {kMax, 0}, true},
    {"the largest difference on both axes", {{kMin, kMin}, UINT64_MAX}, {kMax, kMax}, false},
    {"a radius that takes every point", {{0, 0}, UINT64_MAX}, {kMax, 0}, true},
};

class WheelZoneTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(WheelZoneTest, HoldsThePointsUpToItsSquaredRadius)
{
    const ZoneCase& c = GetParam();
    EXPECT_EQ(fw::WithinZone(c.point, c.zone), c.within);
}

INSTANTIATE_TEST_SUITE_P(Zone, WheelZoneTest, ::testing::ValuesIn(kZoneCases), twtest::ByCaseName());

// The hover's zone, at the scale of the monitor where it began, holds exactly
// the points where the tick lets the hover go on: the hook takes a notch
// wherever the popup stays up, and passes one on wherever the tick will hide
// it. Every offset within 40 pixels, at every scale Windows offers.
TEST(HoverZone, IsTheTicksOwnRuleAtEveryScale)
{
    for (const std::uint32_t dpi : {96u, 120u, 144u, 168u, 192u, 216u, 240u, 288u, 336u, 384u}) {
        const fw::WheelZone zone{kOrigin, popup::ScaledSquaredLimit(popup::kHoverLimit, dpi)};
        for (std::int32_t dx = -40; dx <= 40; ++dx) {
            for (std::int32_t dy = -40; dy <= 40; ++dy) {
                const std::uint64_t ax = static_cast<std::uint64_t>(dx < 0 ? -dx : dx);
                const std::uint64_t ay = static_cast<std::uint64_t>(dy < 0 ? -dy : dy);
                const bool tickHides = popup::BeyondScaledLimit(ax, ay, popup::kHoverLimit, dpi);
                const fw::PixelPoint at{kOrigin.X + dx, kOrigin.Y + dy};
                ASSERT_EQ(fw::WithinZone(at, zone), !tickHides)
                    << "at " << dpi << " DPI, offset (" << dx << ", " << dy << ")";
            }
        }
    }
    // The distances the scale's hover reaches, as the tick's own tests have them.
    EXPECT_EQ(popup::ScaledSquaredLimit(popup::kHoverLimit, 96), 300u);
    EXPECT_EQ(popup::ScaledSquaredLimit(popup::kHoverLimit, 120), 468u); // 468.75
    EXPECT_EQ(popup::ScaledSquaredLimit(popup::kHoverLimit, 144), 675u);
    EXPECT_EQ(popup::ScaledSquaredLimit(popup::kHoverLimit, 192), 1200u);
}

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
