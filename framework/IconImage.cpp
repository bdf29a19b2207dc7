#include "framework/IconImage.h"

#include <utility>

namespace fw {

namespace {

std::uint32_t U16(const std::uint8_t* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t U32(const std::uint8_t* p) noexcept { return U16(p) | U16(p + 2) << 16; }

// Far beyond any icon; keeps every product below in range.
constexpr std::int32_t kMaxSide = 1024;

// How much of source pixel I new pixel J covers, along one axis of FROM
// source and TO new pixels. On a grid of FROM x TO units a source pixel is TO
// units long and a new one FROM, so the overlaps of one new pixel add up to
// FROM. The source pixels under new pixel J run from J x FROM / TO while
// I x TO < (J + 1) x FROM.
std::uint32_t Overlap(std::int32_t i, std::int32_t j, std::int32_t from, std::int32_t to) noexcept
{
    const std::int32_t lo = j * from;
    const std::int32_t start = i * to > lo ? i * to : lo;
    const std::int32_t end = (i + 1) * to < lo + from ? (i + 1) * to : lo + from;
    return static_cast<std::uint32_t>(end - start);
}

// n / d rounded half up, for d > 0.
std::uint64_t RoundedQuotient(std::uint64_t n, std::uint64_t d) noexcept
{
    return (2 * n + d) / (2 * d);
}

} // namespace

std::vector<IconDirEntry> ParseIconDirectory(const std::uint8_t* data, std::size_t size)
{
    if (!data || size < 6 || U16(data) != 0 || U16(data + 2) != 1 ||
        size < 6 + 14 * static_cast<std::size_t>(U16(data + 4)))
        return {};
    std::vector<IconDirEntry> entries(U16(data + 4));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint8_t* e = data + 6 + 14 * i;
        IconDirEntry& entry = entries[i];
        entry.Width = e[0] == 0 ? 256 : e[0];
        entry.Height = e[1] == 0 ? 256 : e[1];
        entry.BitCount = static_cast<std::uint16_t>(U16(e + 6));
        entry.Id = static_cast<std::uint16_t>(U16(e + 12));
    }
    return entries;
}

IconChoice ChooseIconImage(const IconDirEntry* entries, std::size_t count,
                           std::int32_t size) noexcept
{
    IconChoice exact;
    IconChoice larger;
    IconChoice largest;
    for (std::size_t i = 0; i < count; ++i) {
        const IconDirEntry& e = entries[i];
        if (e.Width == size && e.Height == size &&
            (exact.Use == IconUse::None || e.BitCount > entries[exact.Index].BitCount))
            exact = {IconUse::AsIs, i};
        if (e.BitCount != 32 || e.Width != e.Height)
            continue;
        if (e.Width > size && (larger.Use == IconUse::None || e.Width < entries[larger.Index].Width))
            larger = {IconUse::Scaled, i};
        if (largest.Use == IconUse::None || e.Width > entries[largest.Index].Width)
            largest = {IconUse::Scaled, i};
    }
    if (exact.Use != IconUse::None)
        return exact;
    return larger.Use != IconUse::None ? larger : largest;
}

bool DecodeIconImage(const std::uint8_t* data, std::size_t size, ArgbImage& image)
{
    if (!data || size < 40)
        return false;
    const std::uint32_t headerSize = U32(data);
    const auto width = static_cast<std::int32_t>(U32(data + 4));
    const auto doubled = static_cast<std::int32_t>(U32(data + 8));
    const std::uint32_t colours = U32(data + 32);
    if (headerSize < 40 || U16(data + 12) != 1 || U16(data + 14) != 32 || U32(data + 16) != 0 ||
        width <= 0 || width > kMaxSide || doubled <= 0 || doubled % 2 != 0 ||
        doubled / 2 > kMaxSide || colours > 256)
        return false;
    const std::int32_t height = doubled / 2;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::size_t colourAt = headerSize + 4 * static_cast<std::size_t>(colours);
    const std::size_t maskAt = colourAt + 4 * w * h;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (maskAt > size)
        return false;

    ArgbImage decoded;
    decoded.Width = width;
    decoded.Height = height;
    decoded.Pixels = std::vector<std::uint32_t>(w * h);
    bool anyAlpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = data + colourAt + 4 * w * (h - 1 - y);
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t bgra = U32(row + 4 * x);
            anyAlpha = anyAlpha || (bgra >> 24) != 0;
            decoded.Pixels[y * w + x] = bgra; // little-endian B, G, R, A is 0xAARRGGBB
        }
    }
    if (!anyAlpha) {
        if (maskAt + maskStride * h > size)
            return false;
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* row = data + maskAt + maskStride * (h - 1 - y);
            for (std::size_t x = 0; x < w; ++x) {
                const bool clear = (row[x / 8] >> (7 - x % 8) & 1) != 0;
                std::uint32_t& p = decoded.Pixels[y * w + x];
                p = clear ? 0 : (p | 0xFF000000u);
            }
        }
    }
    image = std::move(decoded);
    return true;
}

ArgbImage ScaleByAreaAverage(const ArgbImage& source, std::int32_t width, std::int32_t height)
{
    ArgbImage result;
    if (source.Width <= 0 || source.Height <= 0 || source.Width > kMaxSide ||
        source.Height > kMaxSide || width <= 0 || height <= 0 || width > kMaxSide ||
        height > kMaxSide ||
        source.Pixels.size() !=
            static_cast<std::size_t>(source.Width) * static_cast<std::size_t>(source.Height))
        return result;
    result.Width = width;
    result.Height = height;
    result.Pixels =
        std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::int32_t sw = source.Width;
    const std::int32_t sh = source.Height;
    // Every new pixel covers sw x sh units of area.
    const auto area = static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh);
    std::uint32_t* out = result.Pixels.data();
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Alpha, and each colour premultiplied by its alpha, weighted by area.
            std::uint64_t a = 0;
            std::uint64_t r = 0;
            std::uint64_t g = 0;
            std::uint64_t b = 0;
            for (std::int32_t i = y * sh / height; i * height < (y + 1) * sh; ++i) {
                const std::uint32_t down = Overlap(i, y, sh, height);
                const std::uint32_t* row =
                    source.Pixels.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(sw);
                for (std::int32_t k = x * sw / width; k * width < (x + 1) * sw; ++k) {
                    const std::uint32_t p = row[k];
                    const std::uint64_t wa = static_cast<std::uint64_t>(down) *
                                             Overlap(k, x, sw, width) * (p >> 24);
                    a += wa;
                    r += wa * (p >> 16 & 0xFF);
                    g += wa * (p >> 8 & 0xFF);
                    b += wa * (p & 0xFF);
                }
            }
            const std::uint64_t alpha = RoundedQuotient(a, area);
            // The average premultiplied colour over the average alpha: the
            // weighted sums' own quotient, with nothing rounded on the way.
            *out++ = alpha == 0 ? 0
                                : static_cast<std::uint32_t>(
                                      alpha << 24 | RoundedQuotient(r, a) << 16 |
                                      RoundedQuotient(g, a) << 8 | RoundedQuotient(b, a));
        }
    }
    return result;
}

std::vector<std::uint8_t> TransparencyMask(const ArgbImage& image)
{
    const auto w = static_cast<std::size_t>(image.Width > 0 ? image.Width : 0);
    const auto h = static_cast<std::size_t>(image.Height > 0 ? image.Height : 0);
    const std::size_t stride = (w + 15) / 16 * 2;
    std::vector<std::uint8_t> mask(stride * h, 0);
    if (image.Pixels.size() != w * h)
        return {};
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            if ((image.Pixels[y * w + x] >> 24) == 0)
                mask[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return mask;
}

} // namespace fw
