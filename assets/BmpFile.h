#pragma once
// Uncompressed 24-bit Windows bitmaps in memory, the format of the popup's
// background picture. Pure: no platform calls, so the picture's bytes can be
// checked and regenerated on any machine.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// A picture with pixels kept top row first, each 0x00BBGGRR as GetPixel
// reports it.
struct BmpImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;

    BmpImage() = default;
    BmpImage(std::int32_t width, std::int32_t height, std::uint32_t fill);

    // x from the left, y from the top; both must be inside the picture.
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const;
    void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
};

// Raised for a file that is not an uncompressed 24-bit bitmap or is cut short.
class BmpFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a 24-bit BI_RGB bitmap (bottom-up, or top-down with a negative height)
// from the bytes of a .bmp file.
BmpImage DecodeBmp24(const std::uint8_t* data, std::size_t size);
BmpImage DecodeBmp24(const std::vector<std::uint8_t>& file);

// The bytes of a bottom-up 24-bit BI_RGB bitmap of the picture: 14-byte file
// header, 40-byte info header, no colour table, 3780 pixels per metre (96 dpi),
// rows padded to four bytes.
std::vector<std::uint8_t> EncodeBmp24(const BmpImage& image);
