// The meter's fractional arithmetic: a 64-bit significand, each operation and
// each conversion to an integer rounded to nearest with ties to even.

#include "meter/Extended.h"
#include "meter/MeterPicture.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <limits>
#include <sstream>

namespace {

using meter::Extended;

constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

struct RoundedCase {
    const char* name;
    std::int64_t numerator, denominator, factor; // numerator / denominator * factor
    bool negative;
    std::uint64_t significand;
    int exponent;
};

const RoundedCase kRoundedCases[] = {
    // 2^65 / 3 = ...AAAA.AA: the bit after the 64th is 1 and more follow: up.
    {"1/3 rounds up", 1, 3, 1, false, 0xAAAAAAAAAAAAAAABu, -65},
    {"2/3 rounds up", 2, 3, 1, false, 0xAAAAAAAAAAAAAAABu, -64},
    {"-1/3 is symmetric", -1, 3, 1, true, 0xAAAAAAAAAAAAAAABu, -65},
    {"1/-3 is symmetric", 1, -3, 1, true, 0xAAAAAAAAAAAAAAABu, -65},
    // 2^66 / 7 = 0x9249249249249249.249...: the bit after the 64th is 0: down.
    {"1/7 rounds down", 1, 7, 1, false, 0x9249249249249249u, -66},
    {"exact quotient", 7, 1, 1, false, 0xE000000000000000u, -61},
    {"largest magnitude", kMin64, 1, 1, true, 0x8000000000000000u, 0},
    {"integer part fills the significand", kMax64, 1, 1, false, 0xFFFFFFFFFFFFFFFEu, -1},
    // (2^63 - 1) * 3 has 65 significant bits ending in a 1: an exact tie, and
    // the kept part is even, so it stays.
    {"product tie stays even", kMax64, 1, 3, false, 0xBFFFFFFFFFFFFFFEu, 1},
    // (2^63 - 3) * 3: a tie with an odd kept part goes up.
    {"product tie goes up to even", kMax64 - 2, 1, 3, false, 0xBFFFFFFFFFFFFFFCu, 1},
    {"product sign", 1, 3, -100, true, 0x8555555555555556u, -58},
    {"product of 0.33 and 50", 33, 100, 50, false, 0x8400000000000000u, -59},
};

class DivisionAndProductRoundToSixtyFourBits : public ::testing::TestWithParam<RoundedCase> {};

TEST_P(DivisionAndProductRoundToSixtyFourBits, Case)
{
    const RoundedCase& c = GetParam();
    const Extended x = Extended::Divide(c.numerator, c.denominator).Times(c.factor);
    EXPECT_EQ(x.Negative(), c.negative);
    EXPECT_EQ(x.Significand(), c.significand);
    EXPECT_EQ(x.Exponent(), c.exponent);
}

INSTANTIATE_TEST_SUITE_P(MeterArithmetic, DivisionAndProductRoundToSixtyFourBits,
                         ::testing::ValuesIn(kRoundedCases), twtest::ByCaseName());

TEST(MeterArithmetic, ZeroStaysZero)
{
    EXPECT_TRUE(Extended::Divide(0, 7).IsZero());
    EXPECT_TRUE(Extended::Divide(5, 7).Times(0).IsZero());
    EXPECT_EQ(Extended::Divide(0, -7).Nearest(), 0);
}

struct NearestCase {
    const char* name;
    std::int64_t numerator, denominator;
    std::int64_t expected;
};

const NearestCase kNearestCases[] = {
    {"2.5 to even 2", 5, 2, 2},
    {"3.5 to even 4", 7, 2, 4},
    {"-2.5 to even -2", -5, 2, -2},
    {"-3.5 to even -4", -7, 2, -4},
    {"0.5 to even 0", 1, 2, 0},
    {"1.5 to even 2", 3, 2, 2},
    {"-0.5 to 0", -1, 2, 0},
    {"just above one half", 2, 3, 1},
    {"just below one half", 1, 3, 0},
    {"tiny", 1, kMax64, 0},
    {"largest positive", kMax64, 1, kMax64},
    {"largest negative", kMin64, 1, kMin64},
    // 2^63 does not fit: the x87's integer indefinite.
    {"out of range", kMin64, -1, kMin64},
    {"large tie to even below", (std::int64_t{1} << 62) + 1, 2, std::int64_t{1} << 61},
    {"large tie to even above", (std::int64_t{1} << 62) + 3, 2, (std::int64_t{1} << 61) + 2},
};

class NearestTiesToEven : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestTiesToEven, Case)
{
    const NearestCase& c = GetParam();
    EXPECT_EQ(Extended::Divide(c.numerator, c.denominator).Nearest(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MeterArithmetic, NearestTiesToEven, ::testing::ValuesIn(kNearestCases),
                         twtest::ByCaseName());

struct PercentageCase {
    const char* name;
    std::int32_t position, maxValue;
    std::int64_t expected;
};

const PercentageCase kPercentageCases[] = {
    {"half", 50, 100, 50},
    {"none", 0, 100, 0},
    {"full", 100, 100, 100},
    // Double precision would give 57.
    {"23 of 40", 23, 40, 58},
    // Exact arithmetic would give 30.
    {"59 of 200", 59, 200, 29},
    {"32768 of 65535", 32768, 65535, 50},
    {"full wave level", 65535, 65535, 100},
    // Left to the meter: kept within 0..100, so below empty is empty and above
    // full is full.
    {"negative position", -1, 100, 0},
    {"far below", kMin32, 1, 0},
    {"above a lowered maximum", 150, 100, 100},
    {"far above", kMax32, 1, 100},
    {"negative maximum, negative position", -50, -100, 50},
    {"negative maximum, positive position", 50, -100, 0},
    {"no maximum", 50, 0, 0},
    {"no maximum, no position", 0, 0, 0},
};

class Percentage : public ::testing::TestWithParam<PercentageCase> {};

TEST_P(Percentage, Case)
{
    const PercentageCase& c = GetParam();
    EXPECT_EQ(meter::Percentage(c.position, c.maxValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MeterArithmetic, Percentage, ::testing::ValuesIn(kPercentageCases),
                         twtest::ByCaseName());

struct ShareCase {
    const char* name;
    std::int32_t barCount;
    std::int32_t percent; // P for the lit count, Break for the break index
    std::int64_t expected;
};

// The lit count and the break index are the same share of the segment count:
// nearest((BarCount / 100) * percent).
const ShareCase kShareCases[] = {
    {"popup break index", 33, 35, 12},       // 11.55
    {"new meter break index", 30, 35, 10},   // 10.5 to even
    {"33 at half", 33, 50, 16},              // 16.5 to even
    {"30 at 95", 30, 95, 29},                // exact arithmetic would give 28
    {"14 at 75", 14, 75, 10},                // double precision would give 11
    {"all at 100", 33, 100, 33},
    {"none at 0", 33, 0, 0},
    {"no segments", 0, 50, 0},
    {"odd count at 100", 7, 100, 7},
    {"large count at 100", 1000003, 100, 1000003},
};

class ShareOfTheSegments : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareOfTheSegments, Case)
{
    const ShareCase& c = GetParam();
    EXPECT_EQ(meter::BreakIndex(c.barCount, static_cast<std::uint8_t>(c.percent)), c.expected);
    // A Position of P out of 100 lights the same share.
    EXPECT_EQ(meter::LitCount(c.barCount, c.percent, 100), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MeterArithmetic, ShareOfTheSegments, ::testing::ValuesIn(kShareCases),
                         twtest::ByCaseName());

TEST(MeterArithmetic, LitCountOfSixtyFiveThousandSteps)
{
    EXPECT_EQ(meter::LitCount(33, 32768, 65535), 16);
    EXPECT_EQ(meter::LitCount(33, 0, 0), 0);
}

struct DimCase {
    meter::TColor color;
    meter::TColor expected;
};

const DimCase kDimCases[] = {
    {0x0000FF00, 0x00007F00},
    {0x000000FF, 0x0000007F},
    {0x00FFFFFF, 0x007F7F7F},
    {0x00010101, 0x00000000},
    {0x00FE0302, 0x007F0101},
    // A system-colour reference is halved as it stands, top byte dropped.
    {static_cast<meter::TColor>(0x8000000Fu), 0x00000007},
    {static_cast<meter::TColor>(0xFF123456u), 0x00091A2B},
};

class DimColorHalvesEachByte : public ::testing::TestWithParam<DimCase> {};

TEST_P(DimColorHalvesEachByte, Case)
{
    const DimCase& c = GetParam();
    EXPECT_EQ(meter::DimColor(c.color), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MeterArithmetic, DimColorHalvesEachByte, ::testing::ValuesIn(kDimCases),
                         [](const ::testing::TestParamInfo<DimCase>& info) {
                             std::ostringstream name;
                             name << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0')
                                  << info.param.color;
                             return name.str();
                         });

} // namespace
