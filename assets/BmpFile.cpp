/*
 * Reads and writes the uncompressed 24-bit bitmap layout by hand with little-endian helpers,
 * moving pixels between the file's padded blue-green-red rows and BmpImage's top-first 0x00BBGGRR
 * words. Decoding checks the headers and the length of the pixel data before it reads any row.
 * Encoding always writes a bottom-up file with a positive height and fixed headers, so decoding
 * its output gives back the same pixels.
 */
#include "assets/BmpFile.h"

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::uint32_t BiRgb = 0;
constexpr std::int32_t PixelsPerMetre = 3780;

std::uint32_t ReadU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t ReadU16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Example: the bytes FF FF FF FF read as 0xFFFFFFFF; ~u is 0, giving -0 - 1 = -1.
std::int32_t ReadI32(const std::uint8_t* p)
{
    // Two's complement by arithmetic, without relying on a narrowing cast.
    const std::uint32_t u = ReadU32(p);
    return u < 0x80000000u ? std::int32_t(u) : -std::int32_t(~u) - 1;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(v >> shift));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Each row is 3 bytes per pixel, rounded up to a multiple of four: a width of 27 needs 81 bytes,
// stored as 84.
std::size_t RowStride(std::int32_t width) { return (std::size_t(width) * 3 + 3) / 4 * 4; }

} // namespace

BmpImage::BmpImage(std::int32_t width, std::int32_t height, std::uint32_t fill)
    : Width(width), Height(height), Pixels(std::size_t(width) * std::size_t(height), fill)
{
}

std::uint32_t BmpImage::Pixel(std::int32_t x, std::int32_t y) const
{
    // Row-major index; at() throws std::out_of_range when the index falls past the end of the
    // buffer.
    return Pixels.at(std::size_t(y) * std::size_t(Width) + std::size_t(x));
}

void BmpImage::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour)
{
    Pixels.at(std::size_t(y) * std::size_t(Width) + std::size_t(x)) = colour;
}

BmpImage DecodeBmp24(const std::uint8_t* data, std::size_t size)
{
    // All 54 fixed header bytes must be present before any field is read from them.
    if (size < FileHeaderSize + InfoHeaderSize)
        throw BmpFormatError("bitmap shorter than its headers");
    if (data[0] != 'B' || data[1] != 'M')
        throw BmpFormatError("no 'BM' signature");
    const std::uint32_t offBits = ReadU32(data + 10);
    const std::uint8_t* info = data + FileHeaderSize;
    if (ReadU32(info) < InfoHeaderSize)
        throw BmpFormatError("information header shorter than 40 bytes");
    const std::int32_t width = ReadI32(info + 4);
    const std::int32_t rawHeight = ReadI32(info + 8);
    if (ReadU16(info + 14) != 24)
        throw BmpFormatError("not 24 bits per pixel");
    if (ReadU32(info + 16) != BiRgb)
        throw BmpFormatError("compressed bitmap");
    // INT32_MIN is refused because negating it for a top-down picture would overflow.
    if (width < 0 || rawHeight == INT32_MIN)
        throw BmpFormatError("bad picture size");

    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;
    const std::size_t stride = RowStride(width);
    // Dividing instead of multiplying stride by height keeps this check from overflowing. A zero
    // width gives a zero stride, and the divisor of 1 then avoids dividing by zero.
    if (offBits > size || (size - offBits) / (stride == 0 ? 1 : stride) < std::size_t(height))
        throw BmpFormatError("pixel data cut short");

    BmpImage image(width, height, 0);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* p = data + offBits + std::size_t(row) * stride;
        // A bottom-up file stores the lowest row first, so file row 0 becomes y = height - 1.
        const std::int32_t y = topDown ? row : height - 1 - row;
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            // Stored blue, green, red: the same order as 0x00BBGGRR read backwards.
            image.SetPixel(x, y,
                           std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]));
        }
    }
    return image;
}

BmpImage DecodeBmp24(const std::vector<std::uint8_t>& file)
{
    return DecodeBmp24(file.data(), file.size());
}

std::vector<std::uint8_t> EncodeBmp24(const BmpImage& image)
{
    const std::size_t stride = RowStride(image.Width);
    const std::size_t pixelBytes = stride * std::size_t(image.Height);
    const std::size_t offBits = FileHeaderSize + InfoHeaderSize;

    std::vector<std::uint8_t> out;
    out.reserve(offBits + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    // The file size field counts both headers plus the padded pixel bytes.
    PutU32(out, std::uint32_t(offBits + pixelBytes));
    PutU32(out, 0); // two reserved words
    PutU32(out, std::uint32_t(offBits));

    PutU32(out, std::uint32_t(InfoHeaderSize));
    PutU32(out, std::uint32_t(image.Width));
    // A positive height marks the file as bottom-up, which matches the row order written below.
    PutU32(out, std::uint32_t(image.Height));
    PutU16(out, 1);  // planes
    PutU16(out, 24); // bits per pixel
    PutU32(out, BiRgb);
    PutU32(out, std::uint32_t(pixelBytes));
    PutU32(out, std::uint32_t(PixelsPerMetre));
    PutU32(out, std::uint32_t(PixelsPerMetre));
    PutU32(out, 0); // colours used: no colour table
    PutU32(out, 0); // colours important

    for (std::int32_t y = image.Height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::uint32_t c = image.Pixel(x, y);
            out.push_back(std::uint8_t(c >> 16)); // blue
            out.push_back(std::uint8_t(c >> 8));  // green
            out.push_back(std::uint8_t(c));       // red
        }
        // The padding bytes are zeros; with a width of 27 that is 84 - 81 = 3 per row.
        out.insert(out.end(), stride - std::size_t(image.Width) * 3, std::uint8_t(0));
    }
    return out;
}
