#pragma once
// The popup's background picture is kept as an editable text pixel map
// (assets/background.txt) and built into assets/background.bmp from it. The
// map draws the silver top of the picture with the speaker glyph; the meter's
// panel below it is plain enough to be made here.
//
// Map format, one statement per line; blank lines and lines starting with '#'
// are ignored:
//   colour C RRGGBB [name...]   C is one printable character, RRGGBB the
//                               colour as hex in the usual red-green-blue order
//   row <27 characters>         one picture row, top row first, each character
//                               a colour declared before it
// There are exactly BackgroundMapRows rows.

#include "assets/BmpFile.h"

#include <cstdint>
#include <stdexcept>
#include <string>

constexpr std::int32_t BackgroundWidth = 27;
constexpr std::int32_t BackgroundHeight = 166;
// Rows 0-28 come from the map; from row 29 down the picture is the panel.
constexpr std::int32_t BackgroundMapRows = 29;

class BackgroundMapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole 27 x 166 picture: the map's rows, then a black row, a white panel
// with a one-pixel black border left and right, and a black bottom row.
// Throws BackgroundMapError, naming the line, for a malformed map.
BmpImage BackgroundFromMap(const std::string& mapText);
