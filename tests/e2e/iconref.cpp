// twiconref: what the program's own reduction makes of one image of an icon
// file, for the whole-program tests to hold against the icon the taskbar is
// handed. Linked with the program's pure code only, which the native tests
// prove pixel for pixel; it asks the system for nothing but the file.
//
//   twiconref FILE SIZE FROM   the FROM x FROM 32-bit image of the .ico FILE at
//                              SIZE x SIZE pixels: "pixels SIZE SIZE AARRGGBB..."
//                              (rows top first), the line twprobe's stand-in
//                              taskbar prints for the icon it is handed
// Exit codes: 0 success, 1 no such image or an unreadable file, 2 usage error.

#include "framework/IconImage.h"
#include "tests/support/StartMark.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

std::uint32_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

bool ReadWhole(const wchar_t* path, std::vector<std::uint8_t>& bytes)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    std::uint8_t chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    twtest::MarkStarted();
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 4) {
        std::fprintf(stderr, "usage: twiconref FILE SIZE FROM\n");
        return 2;
    }
    const int size = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
    const int from = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
    std::vector<std::uint8_t> file;
    if (size <= 0 || from <= 0 || from > 255) {
        std::fprintf(stderr, "usage: twiconref FILE SIZE FROM\n");
        return 2;
    }
    if (!ReadWhole(argv[1], file) || file.size() < 6 || U16(file, 2) != 1) {
        std::fprintf(stderr, "not an icon file\n");
        return 1;
    }
    // The file's directory: 16 bytes an image, its size and its place last.
    const std::size_t count = U16(file, 4);
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        if (file[entry] != from || file[entry + 1] != from || U16(file, entry + 6) != 32)
            continue;
        const std::size_t bytes = U32(file, entry + 8);
        const std::size_t offset = U32(file, entry + 12);
        fw::ArgbImage image;
        if (offset > file.size() || bytes > file.size() - offset ||
            !fw::DecodeIconImage(file.data() + offset, bytes, image))
            break;
        const fw::ArgbImage scaled = fw::ScaleByAreaAverage(image, size, size);
        std::printf("pixels %d %d", size, size);
        for (std::uint32_t p : scaled.Pixels)
            std::printf(" %08X", static_cast<unsigned>(p));
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr, "no %d-pixel 32-bit image\n", from);
    return 1;
}
