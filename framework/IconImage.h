#pragma once
// The notification icon at the size the taskbar draws it, made from the
// icon's own images by the program itself, so that it is the same on every
// system.
//
// The taskbar's small icon grows with the display scale: 16 pixels at 100 %,
// 20 at 125 %, 24 at 150 %, 32 at 200 %. An icon of 16, 32 and 48 pixel
// images has none for most of those sizes, and the system's loader then
// scales an image of its choosing with its own stretcher: for 20 pixels it
// picks the 16-pixel one and enlarges it by a quarter, and the icon looks
// soft beside its neighbours. So the program chooses: the icon's own image
// when one has exactly the size; otherwise the smallest larger image with
// alpha, reduced by an average over the area each new pixel covers. An image
// is enlarged only for a size above the largest.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fw {

// One image as an icon resource's directory lists it.
struct IconDirEntry {
    std::int32_t Width = 0; // the directory's 0 stands for 256
    std::int32_t Height = 0;
    std::uint16_t BitCount = 0;
    std::uint16_t Id = 0; // the RT_ICON resource that holds the image
};

// The directory of an icon resource (RT_GROUP_ICON): a header of three words
// (reserved, type 1, count) and 14 bytes per image. Empty when the bytes are
// not one.
std::vector<IconDirEntry> ParseIconDirectory(const std::uint8_t* data, std::size_t size);

enum class IconUse : std::uint8_t {
    None,   // nothing here fits: the system's loader decides
    AsIs,   // the image has exactly the size asked for
    Scaled, // the image is scaled to the size
};

struct IconChoice {
    IconUse Use = IconUse::None;
    std::size_t Index = 0; // of the image in the directory
};

// The image for a square icon of SIZE pixels: of the images of exactly that
// size the deepest, as they were drawn for it; else of the square 32-bit
// images (the ones with alpha) the smallest larger one, else the largest.
IconChoice ChooseIconImage(const IconDirEntry* entries, std::size_t count,
                           std::int32_t size) noexcept;

// Pixels 0xAARRGGBB, alpha straight (not premultiplied), rows top first.
struct ArgbImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// A 32-bit icon image as a resource or an .ico file stores it: a
// BITMAPINFOHEADER whose height counts the colour rows and the mask's, the
// colour rows bottom first, then the one-bit mask. An image whose alpha is
// zero throughout predates alpha and takes it from the mask, as the system
// does. False for any other image or for bytes that fall short.
bool DecodeIconImage(const std::uint8_t* data, std::size_t size, ArgbImage& image);

// The image at WIDTH x HEIGHT: each new pixel the average of the source
// pixels under it, each weighted by the part of its area the new pixel
// covers, taken over premultiplied colour, so that the colour of a clear
// pixel never shows at an edge. Exact integer arithmetic, rounded half up;
// a pixel that comes out wholly clear is 0. Enlarging spreads each source
// pixel the same way.
ArgbImage ScaleByAreaAverage(const ArgbImage& source, std::int32_t width, std::int32_t height);

// The mask an icon needs beside its colour: 1 where the image is wholly
// clear. Rows top first, each padded to whole 16-bit words, the leftmost
// pixel in the top bit: the bits of a monochrome bitmap (CreateBitmap).
std::vector<std::uint8_t> TransparencyMask(const ArgbImage& image);

} // namespace fw
