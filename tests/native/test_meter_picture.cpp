// What the level meter draws, from its ten inputs: the segment count, which
// segments are lit and in which zone, where they lie, and the pixels.

#include "meter/MeterPicture.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using meter::MeterInputs;
using meter::MeterPicture;
using meter::TColor;
using meter::trHorizontal;
using meter::trVertical;

constexpr TColor kLime = 0x0000FF00;
constexpr TColor kRed = 0x000000FF;
constexpr TColor kBlack = 0x00000000;
constexpr TColor kSilver = 0x00C0C0C0;
constexpr TColor kBtnFace = static_cast<TColor>(0x8000000Fu);

std::string Run(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

// One letter per drawn segment, in drawing order: H / h for the high zone lit /
// unlit, L / l for the low zone; ? for any other colour.
std::string Pattern(const MeterInputs& in, const MeterPicture& picture)
{
    std::string letters;
    for (const meter::MeterSegment& s : picture.Segments) {
        char c = '?';
        if (s.Color == in.ColorHi)
            c = 'H';
        else if (s.Color == meter::DimColor(in.ColorHi))
            c = 'h';
        else if (s.Color == in.ColorLow)
            c = 'L';
        else if (s.Color == meter::DimColor(in.ColorLow))
            c = 'l';
        letters += c;
    }
    return letters;
}

MeterInputs Meter(std::int32_t width, std::int32_t height, meter::TTrackBarOrientation orientation,
                  std::uint16_t barSize, std::int32_t maxValue, std::int32_t position, std::uint8_t breakPos)
{
    return MeterInputs{width, height, orientation, barSize, maxValue, position, breakPos, kLime, kRed, kBlack};
}

struct PictureCase {
    const char* name;
    MeterInputs in;
    std::int32_t barCount;
    std::string pattern; // vertical: top to bottom; horizontal: left to right
};

const PictureCase kPictureCases[] = {
    // The popup's meter: 33 segments, break index 12.
    {"popup at half", Meter(26, 134, trVertical, 4, 100, 50, 35), 33, Run('h', 11) + Run('l', 6) + Run('L', 16)},
    {"popup empty", Meter(26, 134, trVertical, 4, 100, 0, 35), 33, Run('h', 11) + Run('l', 22)},
    {"popup full", Meter(26, 134, trVertical, 4, 100, 100, 35), 33, Run('H', 11) + Run('L', 22)},
    {"popup, 32768 of 65535", Meter(26, 134, trVertical, 4, 65535, 32768, 35), 33,
     Run('h', 11) + Run('l', 6) + Run('L', 16)},
    {"popup, full wave level", Meter(26, 134, trVertical, 4, 65535, 65535, 35), 33, Run('H', 11) + Run('L', 22)},
    {"popup, break at half", Meter(26, 134, trVertical, 4, 100, 0, 50), 33, Run('h', 15) + Run('l', 18)},
    // A meter made by its constructor alone: 30 segments, break index 10.
    {"new meter", Meter(25, 152, trVertical, 5, 100, 0, 35), 30, Run('h', 9) + Run('l', 21)},
    {"new meter full", Meter(25, 152, trVertical, 5, 100, 100, 35), 30, Run('H', 9) + Run('L', 21)},
    {"30 segments at 95", Meter(25, 152, trVertical, 5, 100, 95, 35), 30, "h" + Run('H', 8) + Run('L', 21)},
    {"14 segments at 75", Meter(25, 72, trVertical, 5, 100, 75, 35), 14, Run('h', 4) + Run('L', 10)},
    {"break 0, vertical", Meter(26, 134, trVertical, 4, 100, 50, 0), 33, Run('l', 17) + Run('L', 16)},
    {"break 0, horizontal", Meter(134, 26, trHorizontal, 4, 100, 50, 0), 33, Run('L', 16) + Run('l', 17)},
    // B = BarCount: all but the bottom segment on a vertical meter, all on a
    // horizontal one.
    {"break 100, vertical", Meter(26, 134, trVertical, 4, 100, 50, 100), 33,
     Run('h', 17) + Run('H', 15) + "L"},
    {"break 100, horizontal", Meter(134, 26, trHorizontal, 4, 100, 50, 100), 33, Run('H', 16) + Run('h', 17)},
    // Fills from the left; the high zone is the rightmost B segments, one
    // longer than the vertical one.
    {"horizontal at half", Meter(134, 26, trHorizontal, 4, 100, 50, 35), 33,
     Run('L', 16) + Run('l', 5) + Run('h', 12)},
    {"horizontal full", Meter(134, 26, trHorizontal, 4, 100, 100, 35), 33, Run('L', 21) + Run('H', 12)},
    {"BarSize 3", Meter(26, 134, trVertical, 3, 100, 50, 35), 44, Run('h', 14) + Run('l', 8) + Run('L', 22)},
    {"one pixel across", Meter(5, 134, trVertical, 4, 100, 50, 35), 33, Run('h', 11) + Run('l', 6) + Run('L', 16)},
    // Outside the working domain.
    {"no maximum", Meter(26, 134, trVertical, 4, 0, 0, 35), 33, Run('h', 11) + Run('l', 22)},
    {"no maximum, a position", Meter(26, 134, trVertical, 4, 0, 50, 35), 33, Run('h', 11) + Run('l', 22)},
    {"negative position", Meter(26, 134, trVertical, 4, 100, -1, 35), 33, Run('h', 11) + Run('l', 22)},
    {"above a lowered maximum", Meter(26, 134, trVertical, 4, 100, 150, 35), 33, Run('H', 11) + Run('L', 22)},
    {"far above the maximum", Meter(26, 134, trVertical, 4, 1, 333, 35), 33, Run('H', 11) + Run('L', 22)},
    // Background only.
    {"too short for a segment", Meter(26, 5, trVertical, 4, 100, 50, 35), 0, ""},
    {"BarSize 2: empty rectangles", Meter(26, 134, trVertical, 2, 100, 50, 35), 66, ""},
    {"BarSize 1: inverted rectangles", Meter(26, 134, trVertical, 1, 100, 50, 35), 132, ""},
    {"BarSize 1, horizontal", Meter(134, 26, trHorizontal, 1, 100, 50, 35), 132, ""},
    {"no room across", Meter(4, 134, trVertical, 4, 100, 50, 35), 33, ""},
    {"no room across, horizontal", Meter(134, 4, trHorizontal, 4, 100, 50, 35), 33, ""},
    {"shorter than the margins", Meter(26, 1, trVertical, 1, 100, 50, 35), -1, ""},
    {"no size", Meter(0, 0, trHorizontal, 1, 100, 50, 35), -2, ""},
    {"smallest height", Meter(26, std::numeric_limits<std::int32_t>::min(), trVertical, 1, 100, 50, 35),
     std::numeric_limits<std::int32_t>::min(), ""},
    {"largest width, no room across", Meter(std::numeric_limits<std::int32_t>::max(), 3, trHorizontal, 3, 100, 50, 35),
     (std::numeric_limits<std::int32_t>::max() - 2) / 3, ""},
};

class SegmentsInDrawingOrder : public ::testing::TestWithParam<PictureCase> {};

TEST_P(SegmentsInDrawingOrder, Case)
{
    const PictureCase& c = GetParam();
    const MeterPicture picture = meter::DrawMeter(c.in);
    EXPECT_EQ(picture.BarCount, c.barCount);
    EXPECT_EQ(picture.BackColor, c.in.BackColor);
    EXPECT_EQ(Pattern(c.in, picture), c.pattern);
    for (std::size_t k = 0; k < picture.Segments.size(); ++k)
        EXPECT_EQ(picture.Segments[k].Number, static_cast<std::int32_t>(k) + 1);
}

INSTANTIATE_TEST_SUITE_P(MeterPicture, SegmentsInDrawingOrder, ::testing::ValuesIn(kPictureCases),
                         twtest::ByCaseName());

struct CountCase {
    std::int32_t width, height;
    meter::TTrackBarOrientation orientation;
    std::uint16_t barSize;
    std::int32_t expected;
};

const CountCase kCountCases[] = {
    {26, 134, trVertical, 4, 33},
    {134, 26, trHorizontal, 4, 33},
    // The length that counts follows the orientation.
    {134, 26, trVertical, 4, 6},
    {26, 134, trHorizontal, 4, 6},
    {25, 152, trVertical, 5, 30},
    {26, 5, trVertical, 4, 0},
    {26, 135, trVertical, 4, 33},
    {26, 136, trVertical, 4, 33},
    {26, 138, trVertical, 4, 34},
    // Truncated toward zero.
    {26, 0, trVertical, 5, 0},
    {26, 0, trVertical, 1, -2},
    {26, -10, trVertical, 4, -3},
    {26, 134, trVertical, 0, 0},
    {26, std::numeric_limits<std::int32_t>::max(), trVertical, 1, std::numeric_limits<std::int32_t>::max() - 2},
};

class CalcBarCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CalcBarCount, Case)
{
    const CountCase& c = GetParam();
    EXPECT_EQ(meter::CalcBarCount(c.width, c.height, c.orientation, c.barSize), c.expected);
}

INSTANTIATE_TEST_SUITE_P(MeterPicture, CalcBarCount, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             const CountCase& c = info.param;
                             return twtest::CaseName(std::to_string(c.width) + " by " + std::to_string(c.height) +
                                                     (c.orientation == trVertical ? " vertical" : " horizontal") +
                                                     " BarSize " + std::to_string(c.barSize));
                         });

// The popup's meter at half, pixel by pixel, as its layout is described: each
// segment 2 pixels tall and 22 wide, segment a on rows 4a - 2 and 4a - 1,
// black margins and gaps.
TEST(MeterPicture, PopupMeterPixels)
{
    const MeterInputs in = Meter(26, 134, trVertical, 4, 100, 50, 35);
    const std::vector<TColor> pixels = meter::RenderMeter(meter::DrawMeter(in));
    ASSERT_EQ(pixels.size(), 26u * 134u);
    for (int y = 0; y < 134; ++y) {
        for (int x = 0; x < 26; ++x) {
            TColor expected = kBlack;
            const int a = (y + 2) / 4;
            const bool segmentRow = y >= 2 && y < 132 && (y % 4 == 2 || y % 4 == 3);
            if (segmentRow && x >= 2 && x <= 23) {
                if (a >= 18)
                    expected = kLime;
                else if (a >= 12)
                    expected = 0x00007F00;
                else
                    expected = 0x0000007F;
            }
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * 26 + x)], expected) << "x " << x << ", y " << y;
        }
    }
}

struct LayoutCase {
    const char* name;
    MeterInputs in;
};

const LayoutCase kLayoutCases[] = {
    {"vertical", Meter(26, 134, trVertical, 4, 100, 50, 35)},
    {"horizontal", Meter(134, 26, trHorizontal, 4, 100, 50, 35)},
    {"1-pixel segments", Meter(26, 134, trVertical, 3, 100, 50, 35)},
    {"1-pixel segments, horizontal", Meter(134, 26, trHorizontal, 3, 100, 50, 35)},
    {"wide pitch with a long rest", Meter(30, 100, trVertical, 9, 100, 70, 35)},
    {"wide pitch, horizontal", Meter(100, 30, trHorizontal, 9, 100, 70, 35)},
    {"background only, BarSize 2", Meter(26, 134, trVertical, 2, 100, 50, 35)},
    {"background only, BarSize 1", Meter(134, 26, trHorizontal, 1, 100, 50, 35)},
    {"background only, too short", Meter(26, 5, trVertical, 4, 100, 50, 35)},
};

// Along the strip every pitch of BarSize pixels is a 2-pixel gap and then the
// segment; across it the segment leaves 2 pixels on each side; what is left at
// the end of the strip is background.
class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, Case)
{
    const LayoutCase& c = GetParam();
    MeterInputs in = c.in;
    in.BackColor = kSilver;
    const MeterPicture picture = meter::DrawMeter(in);
    const std::vector<TColor> pixels = meter::RenderMeter(picture);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(in.Width * in.Height));

    const bool vertical = in.Orientation == trVertical;
    const int length = vertical ? in.Height : in.Width;
    const int breadth = vertical ? in.Width : in.Height;
    const int count = (length - 2) / in.BarSize;
    for (int y = 0; y < in.Height; ++y) {
        for (int x = 0; x < in.Width; ++x) {
            const int along = vertical ? y : x;
            const int across = vertical ? x : y;
            const int a = along / in.BarSize + 1;
            const bool inSegment = across >= 2 && across < breadth - 2 && along % in.BarSize >= 2 && a <= count;
            TColor expected = kSilver;
            if (inSegment) {
                // The drawn segments carry their numbers; find this one's colour.
                expected = 0x12345678;
                for (const meter::MeterSegment& s : picture.Segments)
                    if (s.Number == a)
                        expected = s.Color;
                ASSERT_NE(expected, 0x12345678) << "segment " << a << " was not drawn";
            }
            ASSERT_EQ(pixels[static_cast<std::size_t>(y * in.Width + x)], expected) << "x " << x << ", y " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MeterPicture, Layout, ::testing::ValuesIn(kLayoutCases), twtest::ByCaseName());

// System colours stay references in the picture; only DimColor looks at their
// raw bytes.
TEST(MeterPicture, SystemColoursStayUnresolved)
{
    MeterInputs in = Meter(26, 134, trVertical, 4, 100, 50, 35);
    in.ColorLow = kBtnFace;
    in.BackColor = kBtnFace;
    const MeterPicture picture = meter::DrawMeter(in);
    ASSERT_EQ(picture.Segments.size(), 33u);
    for (const meter::MeterSegment& s : picture.Segments) {
        SCOPED_TRACE(s.Number);
        if (s.Number >= 18)
            EXPECT_EQ(s.Color, kBtnFace);
        else if (s.Number >= 12)
            EXPECT_EQ(s.Color, 0x00000007);
        else
            EXPECT_EQ(s.Color, 0x0000007F);
    }
    const std::vector<TColor> pixels = meter::RenderMeter(picture);
    EXPECT_EQ(pixels.front(), kBtnFace);
    EXPECT_EQ(pixels.back(), kBtnFace);
}

TEST(MeterPicture, InPosNumbersFromTheEndThatLightsLast)
{
    // 33 segments at half: numbers 18 to 33 are lit.
    EXPECT_FALSE(meter::InPos(17, 33, 50, 100));
    EXPECT_TRUE(meter::InPos(18, 33, 50, 100));
    EXPECT_TRUE(meter::InPos(33, 33, 50, 100));
    // Without a maximum nothing is lit, not even past the end.
    EXPECT_FALSE(meter::InPos(33, 33, 0, 0));
    EXPECT_FALSE(meter::InPos(34, 33, 0, 0));
    // Break index 12: indices below it are high.
    EXPECT_TRUE(meter::InHiZone(11, 35, 33));
    EXPECT_FALSE(meter::InHiZone(12, 35, 33));
    EXPECT_FALSE(meter::InHiZone(0, 0, 33));
    EXPECT_TRUE(meter::InHiZone(32, 100, 33));
    EXPECT_FALSE(meter::InHiZone(33, 100, 33));
}

} // namespace
