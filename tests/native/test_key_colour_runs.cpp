// Key-colour runs: the rectangles cut out of the popup window.

#include "assets/BmpFile.h"
#include "popup/KeyColourRuns.h"
#include "tests/native/CaseName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

std::ostream& operator<<(std::ostream& os, const KeyRun& r)
{
    return os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// Small pictures drawn as text, one string per row:
//   K key colour, c 0xC3C3C3 and l 0xCCCCCC (greys next to the key),
//   # black, w white.
uint32_t ColourOf(char ch)
{
    switch (ch) {
    case 'K': return KeyColour;
    case 'c': return 0x00C3C3C3u;
    case 'l': return 0x00CCCCCCu;
    case 'w': return 0x00FFFFFFu;
    default: return 0x00000000u;
    }
}

std::vector<KeyRun> RunsOf(const std::vector<std::string>& rows)
{
    const auto h = int32_t(rows.size());
    const auto w = h == 0 ? 0 : int32_t(rows[0].size());
    return KeyColourRuns(w, h, [&](int32_t x, int32_t y) {
        return ColourOf(rows.at(std::size_t(y)).at(std::size_t(x)));
    }, KeyColour);
}

struct GridCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<KeyRun> expected;
};

const GridCase GridCases[] = {
    {"run at column 0", {"KK##"}, {{0, 0, 2, 1}}},
    {"run ending at the last column", {"#wKK"}, {{2, 0, 4, 1}}},
    {"single key pixel between others", {"#K#"}, {{1, 0, 2, 1}}},
    {"single key pixel at column 0", {"K#"}, {{0, 0, 1, 1}}},
    {"one-pixel picture of key", {"K"}, {{0, 0, 1, 1}}},
    {"two runs separated by one pixel", {"KK#KKK"}, {{0, 0, 2, 1}, {3, 0, 6, 1}}},
    {"near-key greys are kept", {"cKlKcl"}, {{1, 0, 2, 1}, {3, 0, 4, 1}}},
    {"near-key greys only", {"cclc", "lllc"}, {}},
    {"colour changes outside the key end no run", {"#wclK#w"}, {{4, 0, 5, 1}}},
    {"all key: every row whole", {"KKK", "KKK", "KKK"}, {{0, 0, 3, 1}, {0, 1, 3, 2}, {0, 2, 3, 3}}},
    {"no key", {"#w#", "wcl"}, {}},
    {"ordered by row, then left to right",
     {"K#K#", "####", "#KK#", "KwwK"},
     {{0, 0, 1, 1}, {2, 0, 3, 1}, {1, 2, 3, 3}, {0, 3, 1, 4}, {3, 3, 4, 4}}},
    {"one column", {"K", "#", "K"}, {{0, 0, 1, 1}, {0, 2, 1, 3}}},
};

class SmallPictures : public ::testing::TestWithParam<GridCase> {};

TEST_P(SmallPictures, Case)
{
    const GridCase& c = GetParam();
    EXPECT_EQ(RunsOf(c.rows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(KeyColourRuns, SmallPictures, ::testing::ValuesIn(GridCases), twtest::ByCaseName());

TEST(KeyColourRuns, EmptyPictureReadsNoPixel)
{
    const int32_t sizes[][2] = {{0, 0}, {0, 5}, {5, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        int reads = 0;
        const auto runs = KeyColourRuns(size[0], size[1], [&](int32_t, int32_t) {
            ++reads;
            return KeyColour;
        }, KeyColour);
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(reads, 0);
    }
}

TEST(KeyColourRuns, KeyIsMatchedOnAll32Bits)
{
    // A value with bits above the colour is not the key, nor is the key the
    // caller did not ask for.
    const uint32_t pixels[] = {0x00C0C0C0u, 0x01C0C0C0u, 0x00C0C0C1u, 0x00C0C0C0u};
    const auto runs = KeyColourRuns(4, 1, [&](int32_t x, int32_t) { return pixels[x]; }, KeyColour);
    EXPECT_EQ(runs, (std::vector<KeyRun>{{0, 0, 1, 1}, {3, 0, 4, 1}}));

    const auto other = KeyColourRuns(4, 1, [&](int32_t x, int32_t) { return pixels[x]; }, 0x01C0C0C0u);
    EXPECT_EQ(other, (std::vector<KeyRun>{{1, 0, 2, 1}}));
}

// Whatever the picture, the runs cover exactly its key pixels, each once, and
// no two runs of a row touch (they would have been one run).
TEST(KeyColourRuns, RunsCoverExactlyTheKeyPixels)
{
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const uint32_t palette[] = {KeyColour, KeyColour, 0x00C3C3C3u, 0x00000000u};
    for (int round = 0; round < 50; ++round) {
        const int32_t w = int32_t(1 + next() % 12);
        const int32_t h = int32_t(1 + next() % 6);
        std::vector<uint32_t> px(std::size_t(w * h));
        for (auto& p : px)
            p = palette[next() % 4];
        auto at = [&](int32_t x, int32_t y) { return px[std::size_t(y * w + x)]; };

        std::vector<int> cover(px.size(), 0);
        const auto runs = KeyColourRuns(w, h, at, KeyColour);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const KeyRun& r = runs[i];
            ASSERT_EQ(r.Bottom, r.Top + 1);
            ASSERT_LT(r.Left, r.Right);
            ASSERT_GE(r.Left, 0);
            ASSERT_LE(r.Right, w);
            if (i > 0) {
                const KeyRun& p = runs[i - 1];
                ASSERT_TRUE(p.Top < r.Top || (p.Top == r.Top && p.Right < r.Left))
                    << "round " << round << ": " << p << " then " << r;
            }
            for (int32_t x = r.Left; x < r.Right; ++x)
                ++cover[std::size_t(r.Top * w + x)];
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(cover[std::size_t(y * w + x)], at(x, y) == KeyColour ? 1 : 0)
                    << "round " << round << ", pixel (" << x << ", " << y << ")";
    }
}

TEST(KeyColourRuns, BackgroundPicture)
{
    std::ifstream in(TW_SOURCE_DIR "/assets/background.bmp", std::ios::binary);
    ASSERT_TRUE(in) << "assets/background.bmp is missing";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BmpImage picture = DecodeBmp24(bytes);

    const auto runs = KeyColourRuns(picture.Width, picture.Height,
                                    [&](int32_t x, int32_t y) { return picture.Pixel(x, y); },
                                    KeyColour);
    EXPECT_EQ(runs.size(), 54u);
    int32_t keyPixels = 0;
    for (const KeyRun& r : runs)
        keyPixels += r.Right - r.Left;
    EXPECT_EQ(keyPixels, 352);

    auto rowRuns = [&](int32_t y) {
        std::vector<KeyRun> row;
        for (const KeyRun& r : runs)
            if (r.Top == y)
                row.push_back(r);
        return row;
    };
    for (int32_t y : {0, 1, 26, 27, 28}) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(rowRuns(y), (std::vector<KeyRun>{{0, y, 27, y + 1}}));
    }
    EXPECT_EQ(rowRuns(2), (std::vector<KeyRun>{{0, 2, 13, 3}, {18, 2, 27, 3}}));
    EXPECT_EQ(rowRuns(9), (std::vector<KeyRun>{{0, 9, 1, 10}, {3, 9, 4, 10}, {25, 9, 27, 10}}));
    EXPECT_EQ(rowRuns(25), (std::vector<KeyRun>{{0, 25, 10, 26}, {17, 25, 27, 26}}));
    for (const KeyRun& r : runs)
        EXPECT_LT(r.Top, 29) << "a key run in the panel: " << r;
}

} // namespace
