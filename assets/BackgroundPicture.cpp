/*
 * Turns the text pixel map into the full background picture. Colour statements fill a palette
 * indexed by their key character, and each row statement paints one picture row from that palette,
 * so a colour must be declared above any row that uses it. Any malformed line stops the build with
 * BackgroundMapError naming that line. Once all the map rows are in, the panel below them is
 * painted in code.
 */
#include "assets/BackgroundPicture.h"

#include <array>
#include <optional>
#include <sstream>

namespace {

// Both values are in the 0x00BBGGRR order that BmpImage keeps; black also fills the whole picture
// to begin with.
constexpr std::uint32_t Black = 0x00000000u;
constexpr std::uint32_t White = 0x00FFFFFFu;

[[noreturn]] void Fail(int lineNo, const std::string& what)
{
    throw BackgroundMapError("background map line " + std::to_string(lineNo) + ": " + what);
}

// Takes exactly six hex digits of either case, read as RRGGBB and swapped to BBGGRR: "FF8000"
// gives 0xFF8000, then 0x0080FF. Any other length or a non-hex digit gives nothing.
std::optional<std::uint32_t> ParseRgbHex(const std::string& hex)
{
    if (hex.size() != 6)
        return std::nullopt;
    std::uint32_t rgb = 0;
    for (char ch : hex) {
        std::uint32_t digit;
        if (ch >= '0' && ch <= '9')
            digit = std::uint32_t(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            digit = std::uint32_t(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            digit = std::uint32_t(ch - 'A' + 10);
        else
            return std::nullopt;
        rgb = rgb << 4 | digit;
    }
    // Written as people write colours, stored as the platform keeps them.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
}

} // namespace

BmpImage BackgroundFromMap(const std::string& mapText)
{
    // One slot per 7-bit character code; the key check below keeps every declared key under 128,
    // and an empty slot marks an undeclared colour.
    std::array<std::optional<std::uint32_t>, 128> palette{};
    BmpImage image(BackgroundWidth, BackgroundHeight, Black);
    std::int32_t rows = 0;

    std::istringstream in(mapText);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // a checkout with Windows line ends
        if (line.empty() || line[0] == '#')
            continue;

        if (line.compare(0, 7, "colour ") == 0) {
            std::istringstream fields(line.substr(7));
            std::string key, hex;
            fields >> key >> hex;
            if (key.size() != 1 || key[0] <= ' ' || key[0] > '~')
                Fail(lineNo, "a colour's key must be one printable character");
            const auto colour = ParseRgbHex(hex);
            if (!colour)
                Fail(lineNo, "colour '" + hex + "' is not RRGGBB in hex");
            // A key that is already declared is refused rather than overwritten, so rows below
            // cannot quietly change colour.
            auto& slot = palette[std::size_t(key[0])];
            if (slot)
                Fail(lineNo, "colour '" + key + "' declared twice");
            slot = colour;
        } else if (line.compare(0, 4, "row ") == 0) {
            const std::string pixels = line.substr(4);
            if (rows == BackgroundMapRows)
                Fail(lineNo, "more than " + std::to_string(BackgroundMapRows) + " rows");
            if (pixels.size() != std::size_t(BackgroundWidth))
                Fail(lineNo, "a row must have " + std::to_string(BackgroundWidth) + " pixels");
            for (std::int32_t x = 0; x < BackgroundWidth; ++x) {
                const unsigned char ch = static_cast<unsigned char>(pixels[std::size_t(x)]);
                // Characters of 128 and up would index past the palette, so they are refused
                // together with undeclared keys.
                if (ch >= palette.size() || !palette[ch])
                    Fail(lineNo, std::string("undeclared colour '") + char(ch) + "'");
                image.SetPixel(x, rows, *palette[ch]);
            }
            ++rows;
        } else {
            Fail(lineNo, "expected 'colour', 'row' or a '#' comment");
        }
    }
    // Too many rows is caught as each row arrives; too few shows only here, reported against the
    // last line read.
    if (rows != BackgroundMapRows)
        Fail(lineNo, "the map has " + std::to_string(rows) + " rows, not " +
                         std::to_string(BackgroundMapRows));

    // The panel under the meter: black frame row, white inside with black
    // sides, black bottom row. Black is the picture's transparent colour, so
    // the frame is what the form's background shows through.
    for (std::int32_t y = BackgroundMapRows + 1; y < BackgroundHeight - 1; ++y)
        for (std::int32_t x = 1; x < BackgroundWidth - 1; ++x)
            image.SetPixel(x, y, White);
    return image;
}
