// The tray icon at the taskbar's size: which of the icon's images it is made
// from, how a resource's images are read, and the reduction pixel for pixel.

#include "framework/IconImage.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using fw::ArgbImage;
using fw::IconChoice;
using fw::IconDirEntry;
using fw::IconUse;

// --- which image ----------------------------------------------------------------

// The program's icon: eight images, in the resource's order.
const std::vector<IconDirEntry> kProgramIcon = {
    {32, 32, 4, 1}, {16, 16, 4, 2}, {48, 48, 8, 3},  {32, 32, 8, 4},
    {16, 16, 8, 5}, {48, 48, 32, 6}, {32, 32, 32, 7}, {16, 16, 32, 8},
};
constexpr std::size_t k48 = 5; // the 32-bit images
constexpr std::size_t k32 = 6;
constexpr std::size_t k16 = 7;

struct ChoiceCase {
    const char* name;
    std::int32_t size;
    IconUse use;
    std::size_t index;
};

const ChoiceCase kProgramCases[] = {
    {"16 at 100 %: its own 16-pixel image, the 32-bit one", 16, IconUse::AsIs, k16},
    {"20 at 125 %: the 32-pixel image reduced", 20, IconUse::Scaled, k32},
    {"24 at 150 %: the 32-pixel image reduced", 24, IconUse::Scaled, k32},
    {"28 at 175 %: the 32-pixel image reduced", 28, IconUse::Scaled, k32},
    {"32 at 200 %: its own 32-pixel image", 32, IconUse::AsIs, k32},
    {"36 at 225 %: the 48-pixel image reduced", 36, IconUse::Scaled, k48},
    {"40 at 250 %: the 48-pixel image reduced", 40, IconUse::Scaled, k48},
    {"48 at 300 %: its own 48-pixel image", 48, IconUse::AsIs, k48},
    {"56 at 350 %: nothing larger, the 48-pixel image enlarged", 56, IconUse::Scaled, k48},
    {"64 at 400 %: nothing larger, the 48-pixel image enlarged", 64, IconUse::Scaled, k48},
};

class ProgramIconChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ProgramIconChoice, Case)
{
    const ChoiceCase& c = GetParam();
    const IconChoice choice = fw::ChooseIconImage(kProgramIcon.data(), kProgramIcon.size(), c.size);
    EXPECT_EQ(choice.Use, c.use);
    EXPECT_EQ(choice.Index, c.index);
}

INSTANTIATE_TEST_SUITE_P(IconImage, ProgramIconChoice, ::testing::ValuesIn(kProgramCases),
                         twtest::ByCaseName());

struct OtherIconCase {
    const char* name;
    std::vector<IconDirEntry> entries;
    std::int32_t size;
    IconUse use;
    std::size_t index;
};

const OtherIconCase kOtherCases[] = {
    {"only palette images and none of the size: the system's loader decides",
     {{16, 16, 8, 1}, {32, 32, 8, 2}}, 20, IconUse::None, 0},
    {"a palette image of exactly the size is taken as it is", {{20, 20, 8, 1}, {32, 32, 32, 2}},
     20, IconUse::AsIs, 0},
    {"of two images of the size the deeper one", {{24, 24, 8, 1}, {24, 24, 32, 2}, {24, 24, 4, 3}},
     24, IconUse::AsIs, 1},
    {"of two larger images the smaller one, in any order",
     {{256, 256, 32, 1}, {48, 48, 32, 2}, {32, 32, 32, 3}}, 24, IconUse::Scaled, 2},
    {"a larger palette image is passed over for a 32-bit one",
     {{32, 32, 8, 1}, {64, 64, 32, 2}}, 24, IconUse::Scaled, 1},
    {"a smaller 32-bit image is enlarged only without a larger one",
     {{16, 16, 32, 1}, {24, 24, 32, 2}}, 20, IconUse::Scaled, 1},
    {"nothing larger: the largest is enlarged", {{16, 16, 32, 1}, {24, 24, 32, 2}}, 32,
     IconUse::Scaled, 1},
    {"an image that is not square is never scaled", {{32, 48, 32, 1}, {16, 16, 32, 2}}, 24,
     IconUse::Scaled, 1},
    {"no images", {}, 16, IconUse::None, 0},
};

class OtherIconChoice : public ::testing::TestWithParam<OtherIconCase> {};

TEST_P(OtherIconChoice, Case)
{
    const OtherIconCase& c = GetParam();
    const IconChoice choice = fw::ChooseIconImage(c.entries.data(), c.entries.size(), c.size);
    EXPECT_EQ(choice.Use, c.use);
    if (c.use != IconUse::None) {
        EXPECT_EQ(choice.Index, c.index);
    }
}

INSTANTIATE_TEST_SUITE_P(IconImage, OtherIconChoice, ::testing::ValuesIn(kOtherCases),
                         twtest::ByCaseName());

// --- an icon resource's directory --------------------------------------------------

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

std::vector<std::uint8_t> Directory(std::uint32_t type, const std::vector<IconDirEntry>& entries)
{
    std::vector<std::uint8_t> b;
    Put16(b, 0);
    Put16(b, type);
    Put16(b, static_cast<std::uint32_t>(entries.size()));
    for (const IconDirEntry& e : entries) {
        b.push_back(static_cast<std::uint8_t>(e.Width == 256 ? 0 : e.Width));
        b.push_back(static_cast<std::uint8_t>(e.Height == 256 ? 0 : e.Height));
        b.push_back(e.BitCount < 8 ? static_cast<std::uint8_t>(1u << e.BitCount) : 0);
        b.push_back(0);
        Put16(b, 1);
        Put16(b, e.BitCount);
        Put32(b, 1234);
        Put16(b, e.Id);
    }
    return b;
}

TEST(IconImage, DirectoryListsEachImagesSizeDepthAndResource)
{
    const std::vector<IconDirEntry> written = {{16, 16, 4, 2}, {256, 256, 32, 9}, {48, 48, 32, 3}};
    const std::vector<std::uint8_t> bytes = Directory(1, written);
    const std::vector<IconDirEntry> read = fw::ParseIconDirectory(bytes.data(), bytes.size());
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].Width, written[i].Width);
        EXPECT_EQ(read[i].Height, written[i].Height);
        EXPECT_EQ(read[i].BitCount, written[i].BitCount);
        EXPECT_EQ(read[i].Id, written[i].Id);
    }
}

TEST(IconImage, WhatIsNoIconDirectoryListsNothing)
{
    const std::vector<std::uint8_t> cursor = Directory(2, {{32, 32, 32, 1}});
    EXPECT_TRUE(fw::ParseIconDirectory(cursor.data(), cursor.size()).empty()) << "a cursor's";
    std::vector<std::uint8_t> cut = Directory(1, {{32, 32, 32, 1}, {16, 16, 32, 2}});
    cut.pop_back();
    EXPECT_TRUE(fw::ParseIconDirectory(cut.data(), cut.size()).empty()) << "one byte short";
    EXPECT_TRUE(fw::ParseIconDirectory(nullptr, 0).empty());
}

// --- an image's pixels -------------------------------------------------------------

// A 32-bit icon image as a resource stores it: header, colour rows bottom
// first (0xAARRGGBB, rows top first here), then the mask (rows of '1' and
// '0', top first here).
std::vector<std::uint8_t> Image(std::int32_t w, std::int32_t h, const std::vector<std::uint32_t>& argb,
                                const std::vector<std::string>& mask, std::uint16_t bits = 32)
{
    std::vector<std::uint8_t> b;
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(w));
    Put32(b, static_cast<std::uint32_t>(2 * h));
    Put16(b, 1);
    Put16(b, bits);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    for (std::int32_t y = h - 1; y >= 0; --y)
        for (std::int32_t x = 0; x < w; ++x)
            Put32(b, argb[static_cast<std::size_t>(y * w + x)]);
    const std::size_t stride = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    for (std::int32_t y = h - 1; y >= 0 && !mask.empty(); --y) {
        std::vector<std::uint8_t> row(stride, 0);
        for (std::int32_t x = 0; x < w; ++x)
            if (mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '1')
                row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

TEST(IconImage, DecodesRowsTopFirstWithStraightAlpha)
{
    const std::vector<std::uint32_t> pixels = {0xFF102030, 0x80FFFFFF, 0x00000000, 0x40ABCDEF,
                                               0xFF000000, 0x01020304};
    const std::vector<std::uint8_t> bytes = Image(2, 3, pixels, {"00", "01", "10"});
    ArgbImage image;
    ASSERT_TRUE(fw::DecodeIconImage(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Height, 3);
    EXPECT_EQ(image.Pixels, pixels) << "the mask does not count where there is alpha";
}

TEST(IconImage, AnImageWithoutAlphaTakesItFromItsMask)
{
    const std::vector<std::uint8_t> bytes =
        Image(3, 2, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00808080},
              {"010", "001"});
    ArgbImage image;
    ASSERT_TRUE(fw::DecodeIconImage(bytes.data(), bytes.size(), image));
    const std::vector<std::uint32_t> expected = {0xFFFF0000, 0x00000000, 0xFF0000FF,
                                                 0xFFFFFFFF, 0xFF000000, 0x00000000};
    EXPECT_EQ(image.Pixels, expected);
}

TEST(IconImage, DecodesNothingButAWhole32BitImage)
{
    ArgbImage image;
    const std::vector<std::uint8_t> palette = Image(2, 2, {1, 2, 3, 4}, {"00", "00"}, 8);
    EXPECT_FALSE(fw::DecodeIconImage(palette.data(), palette.size(), image)) << "8 bits";
    std::vector<std::uint8_t> shortColour = Image(2, 2, {0xFF000000, 0, 0, 0}, {});
    shortColour.pop_back();
    EXPECT_FALSE(fw::DecodeIconImage(shortColour.data(), shortColour.size(), image))
        << "a colour row cut short";
    const std::vector<std::uint8_t> noMask = Image(2, 2, {0, 0, 0, 0}, {});
    EXPECT_FALSE(fw::DecodeIconImage(noMask.data(), noMask.size(), image))
        << "no alpha and no mask to take it from";
    std::vector<std::uint8_t> oddHeight = Image(2, 2, {0xFF000000, 0, 0, 0}, {"00", "00"});
    oddHeight[8] = 3;
    EXPECT_FALSE(fw::DecodeIconImage(oddHeight.data(), oddHeight.size(), image))
        << "a height that does not count the mask";
    EXPECT_EQ(image.Width, 0) << "a refused image leaves nothing behind";
}

// --- the reduction, pixel for pixel ---------------------------------------------

struct ScaleCase {
    const char* name;
    ArgbImage source;
    std::int32_t width;
    std::int32_t height;
    std::vector<std::uint32_t> expected;
};

const ScaleCase kScaleCases[] = {
    // Alpha (255 + 255 + 0 + 128) / 4 = 159.5, up to 160; each colour the
    // alpha-weighted mean of the three pixels that have any: red
    // (255 x 255 + 255 x 128) / 638 = 153.1, green 255 x 128 / 638 = 51.2.
    {"2 x 2 to one: the clear pixel's green adds nothing",
     {2, 2, {0xFFFF0000, 0xFF0000FF, 0x0000FF00, 0x80FFFFFF}}, 1, 1, {0xA0993399}},
    {"an edge against clear white stays pure red, half covered",
     {2, 1, {0xFFFF0000, 0x00FFFFFF}}, 1, 1, {0x80FF0000}},
    // 3 to 2: each new pixel takes a whole source pixel and half of the next
    // on each axis, the weights 4, 2, 2 and 1 in ninths.
    {"3 x 3 to 2 x 2: each new pixel one and a half source pixels a side",
     {3, 3,
      {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF0000FF, 0x00000000, 0xFFFF0000, 0x40102030,
       0xC0FFFF00, 0xFF00FF00}},
     2, 2, {0xE3202060, 0xE3DFA0A0, 0x80595C7C, 0xD577BB00}},
    {"2 x 2 enlarged to 3 x 3: the middle shares all four",
     {2, 2, {0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFF00FF00}}, 3, 3,
     {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0x80000000, 0xBF55AA55, 0xFF80FF80, 0x00000000,
      0x8000FF00, 0xFF00FF00}},
    {"1 x 4 to 1 x 2: each axis on its own",
     {1, 4, {0xFF102030, 0xFF405060, 0x80000000, 0x00000000}}, 1, 2, {0xFF283848, 0x40000000}},
    {"a pixel whose alpha rounds to nothing is wholly clear",
     {2, 2, {0x01FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}}, 1, 1, {0x00000000}},
    {"the same size changes nothing",
     {2, 2, {0xFF102030, 0x7F405060, 0x01FFFFFF, 0x00000000}}, 2, 2,
     {0xFF102030, 0x7F405060, 0x01FFFFFF, 0x00000000}},
    {"4 x 4 of one colour to 3 x 3 stays that colour", {4, 4, std::vector<std::uint32_t>(16, 0xC8336699)},
     3, 3, std::vector<std::uint32_t>(9, 0xC8336699)},
};

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

std::string Hex(const std::vector<std::uint32_t>& pixels)
{
    std::string text;
    for (std::uint32_t p : pixels) {
        char one[12];
        std::snprintf(one, sizeof one, " %08X", static_cast<unsigned>(p));
        text += one;
    }
    return text;
}

TEST_P(ScaleTest, Case)
{
    const ScaleCase& c = GetParam();
    const ArgbImage scaled = fw::ScaleByAreaAverage(c.source, c.width, c.height);
    EXPECT_EQ(scaled.Width, c.width);
    EXPECT_EQ(scaled.Height, c.height);
    EXPECT_EQ(Hex(scaled.Pixels), Hex(c.expected));
}

INSTANTIATE_TEST_SUITE_P(IconImage, ScaleTest, ::testing::ValuesIn(kScaleCases),
                         twtest::ByCaseName());

TEST(IconImage, ScalesNothingFromAnImageThatIsNotWhole)
{
    EXPECT_TRUE(fw::ScaleByAreaAverage({2, 2, {1, 2, 3}}, 1, 1).Pixels.empty());
    EXPECT_TRUE(fw::ScaleByAreaAverage({0, 0, {}}, 1, 1).Pixels.empty());
    EXPECT_TRUE(fw::ScaleByAreaAverage({1, 1, {1}}, 0, 1).Pixels.empty());
}

// --- the mask beside the colour --------------------------------------------------

TEST(IconImage, MaskMarksTheWhollyClearPixelsInWholeWords)
{
    // 17 pixels a row take two 16-bit words; only wholly clear pixels are set.
    ArgbImage image{17, 2, std::vector<std::uint32_t>(34, 0xFF000000)};
    image.Pixels[0] = 0x00FFFFFF;
    image.Pixels[9] = 0x00000000;
    image.Pixels[16] = 0x00123456;
    image.Pixels[17 + 1] = 0x01000000; // nearly clear is not clear
    image.Pixels[17 + 7] = 0x00000000;
    const std::vector<std::uint8_t> expected = {0x80, 0x40, 0x80, 0x00, //
                                                0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(fw::TransparencyMask(image), expected);
}

} // namespace
