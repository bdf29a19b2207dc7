#include "popup/DisplayScale.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ScaleCase {
    const char* name;
    std::uint32_t dpi;
    std::int32_t k;
};

const ScaleCase kScaleCases[] = {
    {"100 % is 1x", 96, 1},
    {"125 % is 1x", 120, 1},
    {"143 dpi rounds down to 1x", 143, 1},
    {"144 dpi (150 %) is the half that rounds up to 2x", 144, 2},
    {"175 % is 2x", 168, 2},
    {"200 % is 2x", 192, 2},
    {"239 dpi (249 %) is still 2x", 239, 2},
    {"240 dpi (250 %) is 3x", 240, 3},
    {"300 % is 3x", 288, 3},
    {"below 96 stays 1x", 72, 1},
    {"0 dpi stays 1x", 0, 1},
};

class KFromDpi : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(KFromDpi, Case)
{
    EXPECT_EQ(popup::ScaleFromDpi(GetParam().dpi), GetParam().k);
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, KFromDpi, ::testing::ValuesIn(kScaleCases),
                         twtest::ByCaseName());

struct LengthCase {
    const char* name;
    std::int32_t length;
    std::uint32_t dpi;
    std::int32_t scaled;
};

const LengthCase kLengthCases[] = {
    {"15 at 96 stays 15", 15, 96, 15},
    {"15 at 120 is 18.75, 19", 15, 120, 19},
    {"5 at 144 is 7.5, halves up to 8", 5, 144, 8},
    {"10 at 144 is 15", 10, 144, 15},
    {"4 at 120 is 5", 4, 120, 5},
    {"-60 at 144 is -90", -60, 144, -90},
    {"-5 at 144 is -7.5, away from zero to -8", -5, 144, -8},
    {"a length of 2^31-1 at 192 holds at the range's end", INT32_MAX, 192, INT32_MAX},
};

class LengthAtDpi : public ::testing::TestWithParam<LengthCase> {};

TEST_P(LengthAtDpi, Case)
{
    const LengthCase& c = GetParam();
    EXPECT_EQ(popup::ScaledByDpi(c.length, c.dpi), c.scaled);
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, LengthAtDpi, ::testing::ValuesIn(kLengthCases),
                         twtest::ByCaseName());

struct DistanceCase {
    const char* name;
    std::uint64_t dx, dy, limit;
    std::uint32_t dpi;
    bool beyond;
};

// The hover's squared radius is 300 s^2, the hold's 400 s^2, s = dpi / 96.
const DistanceCase kDistanceCases[] = {
    {"hover at 96: (10,10) is 200 and stays", 10, 10, 300, 96, false},
    {"hover at 96: (17,3) is 298 and stays", 17, 3, 300, 96, false},
    {"hover at 96: (17,4) is 305 and ends", 17, 4, 300, 96, true},
    {"hover at 144: 675 is the radius, (25,7) is 674 and stays", 25, 7, 300, 144, false},
    {"hover at 144: (26,0) is 676 and ends", 26, 0, 300, 144, true},
    {"hover at 120: 468.75, (21,6) is 477 and ends", 21, 6, 300, 120, true},
    {"hover at 120: (18,12) is 468 and stays", 18, 12, 300, 120, false},
    {"hover at 192: 1200, (20,20) is 800 and stays", 20, 20, 300, 192, false},
    {"hover at 192: (30,20) is 1300 and ends", 30, 20, 300, 192, true},
    {"hold at 96: 20 stays", 20, 0, 400, 96, false},
    {"hold at 96: (20,1) ends", 20, 1, 400, 96, true},
    {"hold at 144: 30 stays", 30, 0, 400, 144, false},
    {"hold at 144: (30,1) ends", 30, 1, 400, 144, true},
    {"the widest distance ends without overflow", 0xFFFFFFFFu, 0xFFFFFFFFu, 400, 96, true},
};

class DistanceAtDpi : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceAtDpi, Case)
{
    const DistanceCase& c = GetParam();
    EXPECT_EQ(popup::BeyondScaledLimit(c.dx, c.dy, c.limit, c.dpi), c.beyond);
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, DistanceAtDpi, ::testing::ValuesIn(kDistanceCases),
                         twtest::ByCaseName());

struct MetricsCase {
    const char* name;
    std::uint32_t dpi;
    popup::PopupMetrics expected;
};

// Dpi, K, Width, Height, AnchorColumn, Gap, LeftLimit, Margin, RightClamp, StartupGap.
const MetricsCase kMetricsCases[] = {
    {"96 is the design", 96, {96, 1, 26, 163, 16, 15, 10, 5, 30, 4}},
    {"120: 1x, margins at 1.25", 120, {120, 1, 26, 163, 16, 19, 13, 6, 31, 5}},
    {"144: 2x, margins at 1.5", 144, {144, 2, 52, 326, 32, 23, 15, 8, 58, 6}},
    {"192: 2x, margins at 2", 192, {192, 2, 52, 326, 32, 30, 20, 10, 60, 8}},
    {"240: 3x, margins at 2.5", 240, {240, 3, 78, 489, 48, 38, 25, 13, 88, 10}},
};

class MetricsAtDpi : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(MetricsAtDpi, Case)
{
    const MetricsCase& c = GetParam();
    const popup::PopupMetrics m = popup::MetricsForDpi(c.dpi);
    const popup::PopupMetrics& e = c.expected;
    EXPECT_EQ(m.Dpi, e.Dpi);
    EXPECT_EQ(m.K, e.K);
    EXPECT_EQ(m.Width, e.Width);
    EXPECT_EQ(m.Height, e.Height);
    EXPECT_EQ(m.AnchorColumn, e.AnchorColumn);
    EXPECT_EQ(m.Gap, e.Gap);
    EXPECT_EQ(m.LeftLimit, e.LeftLimit);
    EXPECT_EQ(m.Margin, e.Margin);
    EXPECT_EQ(m.RightClamp, e.RightClamp);
    EXPECT_EQ(m.StartupGap, e.StartupGap);
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, MetricsAtDpi, ::testing::ValuesIn(kMetricsCases),
                         twtest::ByCaseName());

struct StartupCase {
    const char* name;
    std::int32_t virtualLeft;
    std::uint32_t dpi;
    std::int32_t left;
};

// Left = the smaller of -60 and (the virtual screen's left edge - the
// window's width - a gap of 4 s).
const StartupCase kStartupCases[] = {
    {"virtual screen from 0 at 96: -60 as ever", 0, 96, -60},
    {"virtual screen from 0 at 144: the 52-pixel window still at -60", 0, 144, -60},
    {"virtual screen from 0 at 192: -60, exactly the window and its gap", 0, 192, -60},
    {"virtual screen from 0 at 240: the 78-pixel window further left", 0, 240, -78 - 10},
    {"virtual screen from 0 at 288: the 78-pixel window further left", 0, 288, -78 - 12},
    {"a 40-pixel strip left of the primary at 96: -60 is far enough", -20, 96, -60},
    {"a monitor reaching to -40 at 96: beyond it", -40, 96, -40 - 26 - 4},
    {"a 1920 monitor left of the primary at 96", -1920, 96, -1920 - 26 - 4},
    {"a 1920 monitor left of the primary at 240", -1920, 240, -1920 - 78 - 10},
    {"a 1280 monitor left of the primary at 288", -1280, 288, -1280 - 78 - 12},
    {"a 1280 monitor left of the primary at 144", -1280, 144, -1280 - 52 - 6},
};

class StartupShow : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupShow, Case)
{
    const StartupCase& c = GetParam();
    const popup::PopupMetrics m = popup::MetricsForDpi(c.dpi);
    const std::int32_t left = popup::StartupLeft(c.virtualLeft, m);
    EXPECT_EQ(left, c.left);
    // No pixel of the window on any monitor: its right edge (outside it, as
    // in a Win32 RECT) at or left of the virtual screen's left edge.
    EXPECT_LE(static_cast<std::int64_t>(left) + m.Width, c.virtualLeft);
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, StartupShow, ::testing::ValuesIn(kStartupCases),
                         twtest::ByCaseName());

} // namespace
