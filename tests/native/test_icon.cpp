// The tray icon file: eight bitmap images in a fixed order of sizes and depths.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadIcon()
{
    std::ifstream in(TW_SOURCE_DIR "/assets/tunewell.ico", std::ios::binary);
    if (!in)
        ADD_FAILURE() << "assets/tunewell.ico is missing";
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t U16(const std::vector<uint8_t>& b, std::size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8;
}
uint32_t U32(const std::vector<uint8_t>& b, std::size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

struct Rgba {
    int r, g, b, a;
    bool transparent; // from the one-bit mask
};

// One image of the file, decoded from its BITMAPINFOHEADER, colour table,
// colour bits and mask. Rows top first.
struct IconImage {
    int width = 0, height = 0, bitCount = 0;
    std::vector<Rgba> pixels;
    const Rgba& At(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

IconImage Decode(const std::vector<uint8_t>& file, std::size_t offset, std::size_t size)
{
    IconImage img;
    EXPECT_LE(offset + size, file.size()) << "image runs past the end of the file";
    if (offset + size > file.size())
        return img;
    EXPECT_FALSE(file[offset] == 0x89 && file[offset + 1] == 'P') << "a PNG entry, not a bitmap";
    EXPECT_EQ(U32(file, offset), 40u) << "biSize";
    img.width = int(U32(file, offset + 4));
    const int doubledHeight = int(U32(file, offset + 8));
    EXPECT_EQ(doubledHeight, 2 * img.width) << "biHeight counts the colour bits and the mask";
    img.height = doubledHeight / 2;
    EXPECT_EQ(U16(file, offset + 12), 1u) << "biPlanes";
    img.bitCount = int(U16(file, offset + 14));
    EXPECT_EQ(U32(file, offset + 16), 0u) << "biCompression";

    const uint32_t clrUsed = U32(file, offset + 32);
    const std::size_t paletteSize =
        img.bitCount <= 8 ? (clrUsed != 0 ? clrUsed : (1u << img.bitCount)) : 0;
    const std::size_t xorStride = (std::size_t(img.width) * std::size_t(img.bitCount) + 31) / 32 * 4;
    const std::size_t andStride = (std::size_t(img.width) + 31) / 32 * 4;
    const std::size_t palette = offset + 40;
    const std::size_t xorBits = palette + paletteSize * 4;
    const std::size_t andBits = xorBits + xorStride * std::size_t(img.height);
    EXPECT_EQ(andBits + andStride * std::size_t(img.height), offset + size)
        << "header, colour table, colour bits and mask do not fill the image's bytes";
    if (andBits + andStride * std::size_t(img.height) > file.size())
        return img;

    for (int y = 0; y < img.height; ++y) {
        const std::size_t row = std::size_t(img.height - 1 - y); // stored bottom-up
        for (int x = 0; x < img.width; ++x) {
            Rgba p{0, 0, 0, 255, false};
            const std::size_t at = xorBits + row * xorStride;
            if (img.bitCount == 32) {
                const std::size_t q = at + std::size_t(x) * 4;
                p = {file[q + 2], file[q + 1], file[q], file[q + 3], false};
            } else {
                std::size_t index;
                if (img.bitCount == 8)
                    index = file[at + std::size_t(x)];
                else
                    index = std::size_t(file[at + std::size_t(x) / 2] >> (x % 2 == 0 ? 4 : 0) & 0x0F);
                EXPECT_LT(index, paletteSize);
                const std::size_t q = palette + index * 4;
                p = {file[q + 2], file[q + 1], file[q], 255, false};
            }
            const uint8_t maskByte = file[andBits + row * andStride + std::size_t(x) / 8];
            p.transparent = (maskByte >> (7 - x % 8) & 1) != 0;
            img.pixels.push_back(p);
        }
    }
    return img;
}

struct Expected {
    int size, bitCount;
};
const Expected Images[] = {{32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}};

TEST(TrayIconFile, DirectoryListsEightImagesInOrder)
{
    const std::vector<uint8_t> file = ReadIcon();
    ASSERT_GE(file.size(), 6u + 8u * 16u);
    EXPECT_EQ(U16(file, 0), 0u) << "reserved";
    EXPECT_EQ(U16(file, 2), 1u) << "type: icon";
    ASSERT_EQ(U16(file, 4), 8u) << "image count";

    std::size_t previousEnd = 6 + 8 * 16;
    for (std::size_t i = 0; i < 8; ++i) {
        const Expected& e = Images[i];
        SCOPED_TRACE("image " + std::to_string(i + 1) + ": " + std::to_string(e.size) + " x " +
                     std::to_string(e.size) + " at " + std::to_string(e.bitCount) + " bits");
        const std::size_t entry = 6 + i * 16;
        EXPECT_EQ(file[entry], e.size) << "width";
        EXPECT_EQ(file[entry + 1], e.size) << "height";
        EXPECT_EQ(file[entry + 2], e.bitCount == 4 ? 16 : 0) << "colour count";
        EXPECT_EQ(U16(file, entry + 4), 1u) << "planes";
        EXPECT_EQ(U16(file, entry + 6), uint32_t(e.bitCount)) << "bit count";
        const std::size_t size = U32(file, entry + 8);
        const std::size_t offset = U32(file, entry + 12);
        EXPECT_GE(offset, previousEnd) << "images overlap";
        previousEnd = offset + size;

        const IconImage img = Decode(file, offset, size);
        EXPECT_EQ(img.width, e.size);
        EXPECT_EQ(img.height, e.size);
        EXPECT_EQ(img.bitCount, e.bitCount);
    }
    EXPECT_EQ(previousEnd, file.size()) << "bytes after the last image";
}

// A grey speaker with blue waves, on a transparent ground, in every image. A
// swapped red and blue or a lost mask shows here.
TEST(TrayIconFile, EveryImageShowsGreySpeakerAndBlueWaves)
{
    const std::vector<uint8_t> file = ReadIcon();
    ASSERT_GE(file.size(), 6u + 8u * 16u);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const IconImage img = Decode(file, U32(file, 6 + i * 16 + 12), U32(file, 6 + i * 16 + 8));
        int clear = 0, grey = 0, blue = 0, other = 0;
        for (const Rgba& p : img.pixels) {
            if (p.transparent) {
                ++clear;
                continue;
            }
            if (p.b > p.r + 60 && p.b > p.g + 40)
                ++blue;
            else if (p.r == p.g || (std::abs(p.r - p.g) < 12 && p.b >= p.g && p.b - p.g < 40))
                ++grey;
            else
                ++other;
        }
        const int area = img.width * img.height;
        EXPECT_GT(clear, area / 4) << "the ground is transparent";
        EXPECT_GT(grey, area / 5) << "the speaker is grey";
        EXPECT_GT(blue, area / 20) << "the waves are blue";
        EXPECT_LT(other, area / 20) << "neither grey nor blue";
        // The top-left and bottom-right corners are ground, the speaker's
        // middle is not.
        EXPECT_TRUE(img.At(0, 0).transparent);
        EXPECT_TRUE(img.At(img.width - 1, img.height - 1).transparent);
        EXPECT_FALSE(img.At(img.width * 3 / 8, img.height / 3).transparent);
    }
}

TEST(TrayIconFile, TrueColourImagesCarryAlpha)
{
    const std::vector<uint8_t> file = ReadIcon();
    ASSERT_GE(file.size(), 6u + 8u * 16u);
    for (std::size_t i = 5; i < 8; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        const IconImage img = Decode(file, U32(file, 6 + i * 16 + 12), U32(file, 6 + i * 16 + 8));
        ASSERT_EQ(img.bitCount, 32);
        int clear = 0, opaque = 0, partial = 0;
        for (const Rgba& p : img.pixels) {
            if (p.a == 0)
                ++clear;
            else if (p.a == 255)
                ++opaque;
            else
                ++partial;
            // Readers that ignore alpha use the mask; both must agree.
            if (p.a == 0) {
                EXPECT_TRUE(p.transparent) << "a clear pixel left in the mask";
            } else if (p.a == 255) {
                EXPECT_FALSE(p.transparent) << "an opaque pixel masked out";
            }
        }
        EXPECT_GT(clear, 0);
        EXPECT_GT(opaque, 0);
        if (img.width >= 32) {
            EXPECT_GT(partial, 0) << "no smoothed edges";
        }
    }
}

} // namespace
