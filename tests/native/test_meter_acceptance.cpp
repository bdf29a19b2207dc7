// Which values the meter's setters take: a taken value is stored and painted,
// any other is ignored.

#include "meter/Acceptance.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using meter::trHorizontal;
using meter::trVertical;

// These extremes probe the Width and Height arithmetic for overflow at both ends.
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct BarSizeCase {
    const char* name;
    std::uint16_t value, current;
    meter::TTrackBarOrientation orientation;
    std::int32_t width, height;
    bool accepted;
};

// Going by these rows, a size is taken only if it is nonzero and below the length minus 4, where
// the length is Height when vertical and Width when horizontal. Vertical also refuses the current
// value, and horizontal takes it again. With Height 134, 129 is taken and 130 refused.
const BarSizeCase kBarSizeCases[] = {
    {"vertical, below Height - 4", 129, 4, trVertical, 26, 134, true},
    {"vertical, at Height - 4", 130, 4, trVertical, 26, 134, false},
    {"vertical, unchanged", 4, 4, trVertical, 26, 134, false},
    {"vertical, width does not count", 100, 4, trVertical, 5, 134, true},
    {"vertical, Height 5 takes 0 only, and 0 is refused", 1, 4, trVertical, 26, 5, false},
    {"vertical, Height 4 takes nothing", 1, 4, trVertical, 26, 4, false},
    {"vertical, negative Height", 1, 4, trVertical, 26, -100, false},
    {"vertical, smallest Height", 1, 4, trVertical, 26, kMin32, false},
    {"vertical, largest Height", 65535, 4, trVertical, 26, kMax32, true},
    {"horizontal, unchanged is taken again", 4, 4, trHorizontal, 134, 26, true},
    {"horizontal, below Width - 4", 129, 4, trHorizontal, 134, 26, true},
    {"horizontal, at Width - 4", 130, 4, trHorizontal, 134, 26, false},
    {"horizontal, height does not count", 100, 4, trHorizontal, 134, 5, true},
    {"horizontal, smallest Width", 1, 1, trHorizontal, kMin32, 26, false},
    {"zero, vertical", 0, 4, trVertical, 26, 134, false},
    {"zero, horizontal", 0, 4, trHorizontal, 134, 26, false},
};

class BarSize : public ::testing::TestWithParam<BarSizeCase> {};

TEST_P(BarSize, Case)
{
    const BarSizeCase& c = GetParam();
    // The other dimension is passed too, yet these rows expect it not to change the answer.
    EXPECT_EQ(meter::AcceptsBarSize(c.value, c.current, c.orientation, c.width, c.height), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(MeterAcceptance, BarSize, ::testing::ValuesIn(kBarSizeCases), twtest::ByCaseName());

struct PositionCase {
    std::int32_t value, maxValue;
    bool accepted;
};

// A position is taken when it is at most maxValue, with no lower bound: -1 of 100 and the smallest
// int32 of 0 are taken, and -5 of -10 is refused.
const PositionCase kPositionCases[] = {
    {100, 100, true}, {101, 100, false}, {0, 100, true},       {-1, 100, true},
    {kMin32, 0, true}, {1, 0, false},    {-5, -10, false},     {kMax32, kMax32, true},
};

class PositionUpToMaxValue : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionUpToMaxValue, Case)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(meter::AcceptsPosition(c.value, c.maxValue), c.accepted);
}

// These rows have no name field, so each name is built from the value and the maximum.
INSTANTIATE_TEST_SUITE_P(MeterAcceptance, PositionUpToMaxValue, ::testing::ValuesIn(kPositionCases),
                         [](const ::testing::TestParamInfo<PositionCase>& info) {
                             return twtest::CaseName(std::to_string(info.param.value) + " of " +
                                                     std::to_string(info.param.maxValue));
                         });

// The break position is taken from 0 through 100, ends included; anything above, up to 255, is
// refused.
TEST(MeterAcceptance, BreakPosUpTo100)
{
    EXPECT_TRUE(meter::AcceptsBreakPos(0));
    EXPECT_TRUE(meter::AcceptsBreakPos(100));
    EXPECT_FALSE(meter::AcceptsBreakPos(101));
    EXPECT_FALSE(meter::AcceptsBreakPos(255));
}

} // namespace
