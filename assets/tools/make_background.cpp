// Builds the popup's background bitmap from its text pixel map:
//   make_background <map.txt> <out.bmp>
// assets/make-background.sh compiles and runs it.

#include "assets/BackgroundPicture.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

// Exits with 2 for wrong arguments, and with 1 for an unreadable map, a malformed map or a failed
// write.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_background <map.txt> <out.bmp>\n";
        return 2;
    }
    // Read in binary, so Windows line ends reach the parser, which strips the carriage returns
    // itself.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const std::vector<std::uint8_t> bytes = EncodeBmp24(BackgroundFromMap(text.str()));
        // The output is opened only after the map has parsed, so a malformed map leaves an
        // existing bitmap untouched.
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const BackgroundMapError& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
