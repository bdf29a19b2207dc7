// The popup's background picture: the file the executable embeds, its text
// source, and the bitmap reader and writer that connect the two.

#include "assets/BackgroundPicture.h"
#include "assets/BmpFile.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Silver = 0x00C0C0C0u;
constexpr uint32_t Black = 0x00000000u;
constexpr uint32_t White = 0x00FFFFFFu;

std::string ReadFile(const std::string& relative)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/" + relative, std::ios::binary);
    if (!in)
        ADD_FAILURE() << relative << " is missing";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

uint32_t U32(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
uint32_t U16(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8;
}

int Red(uint32_t c) { return int(c & 0xFF); }
int Green(uint32_t c) { return int(c >> 8 & 0xFF); }
int Blue(uint32_t c) { return int(c >> 16 & 0xFF); }

// The glyph's columns in each of rows 2-25, first and last inclusive.
struct GlyphRow {
    int32_t y, first, last;
};
const GlyphRow Glyph[] = {
    {2, 13, 17}, {3, 11, 19}, {4, 10, 20}, {5, 4, 21},  {6, 3, 22},  {7, 2, 23},
    {8, 1, 23},  {9, 1, 24},  {10, 1, 24}, {11, 1, 24}, {12, 1, 24}, {13, 1, 24},
    {14, 1, 24}, {15, 2, 24}, {16, 4, 24}, {17, 5, 23}, {18, 5, 23}, {19, 5, 22},
    {20, 5, 22}, {21, 6, 21}, {22, 6, 20}, {23, 7, 19}, {24, 8, 18}, {25, 10, 16},
};
constexpr int32_t HoleX = 3, HoleY = 9;

bool InGlyph(int32_t x, int32_t y)
{
    if (x == HoleX && y == HoleY)
        return false;
    for (const GlyphRow& r : Glyph)
        if (r.y == y)
            return x >= r.first && x <= r.last;
    return false;
}

class BackgroundFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = Bytes(ReadFile("assets/background.bmp"));
        ASSERT_EQ(bytes.size(), 13998u);
        picture = DecodeBmp24(bytes);
    }

    template <typename F> void ForEachGlyphPixel(F f) const
    {
        for (int32_t y = 0; y < BackgroundMapRows; ++y)
            for (int32_t x = 0; x < BackgroundWidth; ++x)
                if (InGlyph(x, y))
                    f(x, y, picture.Pixel(x, y));
    }

    std::vector<uint8_t> bytes;
    BmpImage picture;
};

TEST_F(BackgroundFile, Headers)
{
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    const struct {
        const char* field;
        uint32_t value, expected;
    } fields[] = {
        {"bfSize", U32(bytes, 2), 13998},
        {"bfReserved", U32(bytes, 6), 0},
        {"bfOffBits", U32(bytes, 10), 54},
        {"biSize", U32(bytes, 14), 40},
        {"biWidth", U32(bytes, 18), 27},
        {"biHeight (positive: bottom-up)", U32(bytes, 22), 166},
        {"biPlanes", U16(bytes, 26), 1},
        {"biBitCount", U16(bytes, 28), 24},
        {"biCompression (BI_RGB)", U32(bytes, 30), 0},
        {"biXPelsPerMeter", U32(bytes, 38), 3780},
        {"biYPelsPerMeter", U32(bytes, 42), 3780},
        {"biClrUsed", U32(bytes, 46), 0},
        {"biClrImportant", U32(bytes, 50), 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.value, f.expected) << f.field;

    // 81 bytes of pixels and 3 of padding per row; the padding is zero.
    for (std::size_t row = 0; row < 166; ++row)
        for (std::size_t pad = 81; pad < 84; ++pad)
            ASSERT_EQ(bytes[54 + row * 84 + pad], 0) << "file row " << row;
}

TEST_F(BackgroundFile, StoredBottomUp)
{
    // The first stored row is the picture's bottom row (all black), the last
    // is its top row (all silver).
    for (std::size_t i = 0; i < 81; ++i) {
        EXPECT_EQ(bytes[54 + i], 0x00) << "byte " << i << " of the bottom row";
        EXPECT_EQ(bytes[54 + 165 * 84 + i], 0xC0) << "byte " << i << " of the top row";
    }
}

TEST_F(BackgroundFile, PanelLayout)
{
    for (int32_t y = 29; y < 166; ++y) {
        for (int32_t x = 0; x < 27; ++x) {
            const bool frame = y == 29 || y == 165 || x == 0 || x == 26;
            ASSERT_EQ(picture.Pixel(x, y), frame ? Black : White) << "(" << x << ", " << y << ")";
        }
    }
    // The framework takes the bottom-left pixel as the transparent colour.
    EXPECT_EQ(picture.Pixel(0, 165), Black);
}

TEST_F(BackgroundFile, GlyphSilhouette)
{
    int glyphPixels = 0;
    for (int32_t y = 0; y < BackgroundMapRows; ++y) {
        for (int32_t x = 0; x < BackgroundWidth; ++x) {
            const uint32_t c = picture.Pixel(x, y);
            if (InGlyph(x, y)) {
                ++glyphPixels;
                EXPECT_NE(c, Silver) << "glyph pixel (" << x << ", " << y << ") is the key colour";
                EXPECT_NE(c, Black) << "glyph pixel (" << x << ", " << y << ") would be drawn transparent";
            } else {
                EXPECT_EQ(c, Silver) << "(" << x << ", " << y << ") should be cut out";
            }
        }
    }
    EXPECT_EQ(glyphPixels, 431);
    EXPECT_EQ(picture.Pixel(HoleX, HoleY), Silver);
}

TEST_F(BackgroundFile, GlyphColours)
{
    int neutral = 0, bluish = 0, lit = 0;
    ForEachGlyphPixel([&](int32_t x, int32_t y, uint32_t c) {
        const std::string at = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        if (Red(c) == Green(c) && Green(c) == Blue(c)) {
            ++neutral;
            EXPECT_GE(Red(c), 0x33) << at;
            EXPECT_LE(Red(c), 0xEF) << at;
        } else if (Red(c) == Green(c) && Blue(c) > Green(c)) {
            ++bluish;
            const bool magnet = x >= 1 && x <= 8 && y >= 5 && y <= 16;
            const bool shadow = x >= 8 && x <= 16 && y >= 10 && y <= 18;
            EXPECT_TRUE(magnet || shadow) << "bluish grey outside the magnet and the shadow at " << at;
        } else {
            ADD_FAILURE() << "neither grey nor bluish grey at " << at;
        }
        if (c == 0x00CCCCCCu) {
            ++lit;
            EXPECT_TRUE(x >= 10 && x <= 22 && y >= 11 && y <= 23) << "lit-face grey off the cone at " << at;
        }
    });
    EXPECT_EQ(neutral, 361);
    EXPECT_EQ(bluish, 70);
    EXPECT_EQ(lit, 40);
}

TEST_F(BackgroundFile, DarkOuterEdge)
{
    // Every glyph pixel beside a cut-out one, except beside the vent hole.
    int edge = 0;
    ForEachGlyphPixel([&](int32_t x, int32_t y, uint32_t c) {
        const int32_t n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        bool outside = false;
        for (const auto& p : n)
            outside |= !InGlyph(p[0], p[1]) && !(p[0] == HoleX && p[1] == HoleY);
        if (!outside)
            return;
        ++edge;
        for (int ch : {Red(c), Green(c), Blue(c)}) {
            EXPECT_GE(ch, 0x33) << "(" << x << ", " << y << ")";
            EXPECT_LE(ch, 0x6E) << "(" << x << ", " << y << ")";
        }
    });
    EXPECT_GT(edge, 60);
}

TEST_F(BackgroundFile, MagnetHighlightAroundTheHole)
{
    const int32_t around[4][2] = {{2, 9}, {4, 9}, {3, 8}, {3, 10}};
    for (const auto& p : around) {
        const uint32_t c = picture.Pixel(p[0], p[1]);
        EXPECT_GE(Red(c), 0xE0) << "(" << p[0] << ", " << p[1] << ") is not near white";
        EXPECT_EQ(Red(c), Green(c));
        EXPECT_GT(Blue(c), Green(c)) << "(" << p[0] << ", " << p[1] << ") is not bluish";
    }
}

TEST_F(BackgroundFile, MatchesItsTextSource)
{
    const std::vector<uint8_t> regenerated = EncodeBmp24(BackgroundFromMap(ReadFile("assets/background.txt")));
    EXPECT_TRUE(regenerated == bytes) << "assets/background.bmp is stale: run assets/make-background.sh";
}

// The map reader, on small variations of a valid map.
std::string MapWith(const std::string& palette, const std::vector<std::string>& rows)
{
    std::string text = "# test map\n" + palette;
    for (const std::string& r : rows)
        text += "row " + r + "\n";
    return text;
}

std::vector<std::string> Rows(std::size_t count, const std::string& row)
{
    return std::vector<std::string>(count, row);
}

TEST(BackgroundMap, BuildsMapRowsAndPanel)
{
    std::vector<std::string> rows = Rows(29, std::string(27, '.'));
    rows[3][5] = 'x';
    rows[28][26] = 'x';
    const BmpImage image = BackgroundFromMap(MapWith("colour . C0C0C0 silver\r\ncolour x 123456 odd one\n", rows));
    ASSERT_EQ(image.Width, 27);
    ASSERT_EQ(image.Height, 166);
    EXPECT_EQ(image.Pixel(0, 0), Silver);
    EXPECT_EQ(image.Pixel(5, 3), 0x00563412u) << "RRGGBB in the map, 0x00BBGGRR in the picture";
    EXPECT_EQ(image.Pixel(26, 28), 0x00563412u);
    EXPECT_EQ(image.Pixel(13, 29), Black);
    EXPECT_EQ(image.Pixel(13, 100), White);
    EXPECT_EQ(image.Pixel(26, 100), Black);
}

// The malformed maps are small changes to this valid one.
const std::string kPalette = "colour . C0C0C0\ncolour x 000000\n";
const std::string kRow(27, '.');

struct MapCase {
    const char* name;
    std::string text;
};

std::vector<MapCase> MalformedMaps()
{
    const std::string& palette = kPalette;
    const std::string& row = kRow;
    return {
        {"too few rows", MapWith(palette, Rows(28, row))},
        {"too many rows", MapWith(palette, Rows(30, row))},
        {"short row", MapWith(palette, Rows(28, row)) + "row " + std::string(26, '.') + "\n"},
        {"long row", MapWith(palette, Rows(28, row)) + "row " + std::string(28, '.') + "\n"},
        {"undeclared colour", MapWith(palette, Rows(28, row)) + "row " + std::string(26, '.') + "y\n"},
        {"colour used before it is declared", "row " + row + "\n" + MapWith(palette, Rows(28, row))},
        {"colour declared twice", MapWith(palette + "colour x 111111\n", Rows(29, row))},
        {"colour not six hex digits", MapWith(palette + "colour y 12345\n", Rows(29, row))},
        {"colour not hex", MapWith(palette + "colour y 12345G\n", Rows(29, row))},
        {"two-character key", MapWith(palette + "colour yy 123456\n", Rows(29, row))},
        {"unknown statement", MapWith(palette + "pixel 1 2\n", Rows(29, row))},
    };
}

class RejectsMalformedMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(RejectsMalformedMaps, Case)
{
    const MapCase& c = GetParam();
    EXPECT_THROW(BackgroundFromMap(c.text), BackgroundMapError) << c.name;
}

INSTANTIATE_TEST_SUITE_P(BackgroundMap, RejectsMalformedMaps, ::testing::ValuesIn(MalformedMaps()),
                         twtest::ByCaseName());

TEST(BackgroundMap, TakesTheMapTheMalformedOnesChange)
{
    EXPECT_NO_THROW(BackgroundFromMap(MapWith(kPalette, Rows(29, kRow))));
}

// The bitmap reader and writer on pictures other than the background.
TEST(BmpFile, RoundTripsOddWidths)
{
    for (int32_t width : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("width " + std::to_string(width));
        BmpImage image(width, 3, 0);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x)
                image.SetPixel(x, y, uint32_t(0x010203 * (x + 1) + 0x100000 * y));
        const std::vector<uint8_t> file = EncodeBmp24(image);
        EXPECT_EQ(file.size(), 54u + 3u * ((std::size_t(width) * 3 + 3) / 4 * 4));
        const BmpImage back = DecodeBmp24(file);
        EXPECT_EQ(back.Width, width);
        EXPECT_EQ(back.Height, 3);
        EXPECT_EQ(back.Pixels, image.Pixels);
    }
}

TEST(BmpFile, ReadsTopDownBitmaps)
{
    BmpImage image(2, 2, 0);
    image.SetPixel(0, 0, 0x000000FFu);
    image.SetPixel(1, 1, 0x00FF0000u);
    std::vector<uint8_t> file = EncodeBmp24(image);
    // Flip to top-down: negative height, rows stored top first.
    const int32_t minusTwo = -2;
    const auto h = uint32_t(minusTwo);
    for (int i = 0; i < 4; ++i)
        file[22 + std::size_t(i)] = uint8_t(h >> (8 * i));
    std::vector<uint8_t> flipped(file.begin(), file.begin() + 54);
    flipped.insert(flipped.end(), file.begin() + 54 + 8, file.end());
    flipped.insert(flipped.end(), file.begin() + 54, file.begin() + 54 + 8);

    const BmpImage back = DecodeBmp24(flipped);
    EXPECT_EQ(back.Height, 2);
    EXPECT_EQ(back.Pixel(0, 0), 0x000000FFu);
    EXPECT_EQ(back.Pixel(1, 1), 0x00FF0000u);
    EXPECT_EQ(back.Pixel(1, 0), 0u);
}

// The other formats are small changes to this good file.
std::vector<uint8_t> GoodBmp() { return EncodeBmp24(BmpImage(3, 2, 0x00123456u)); }

struct BmpCase {
    const char* name;
    std::vector<uint8_t> file;
};

std::vector<BmpCase> OtherFormats()
{
    const std::vector<uint8_t> good = GoodBmp();
    auto patched = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    return {
        {"empty", {}},
        {"headers cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"not BM", patched(0, 'X')},
        {"32 bits per pixel", patched(28, 32)},
        {"RLE compressed", patched(30, 1)},
        {"core header", patched(14, 12)},
        {"pixel offset past the end", patched(11, 0xFF)},
    };
}

class RejectsOtherFormats : public ::testing::TestWithParam<BmpCase> {};

TEST_P(RejectsOtherFormats, Case)
{
    const BmpCase& c = GetParam();
    EXPECT_THROW(DecodeBmp24(c.file), BmpFormatError) << c.name;
}

INSTANTIATE_TEST_SUITE_P(BmpFile, RejectsOtherFormats, ::testing::ValuesIn(OtherFormats()), twtest::ByCaseName());

TEST(BmpFile, ReadsTheFileTheOtherFormatsChange)
{
    EXPECT_NO_THROW(DecodeBmp24(GoodBmp()));
}

} // namespace
