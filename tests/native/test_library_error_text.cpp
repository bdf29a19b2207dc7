#include "app/LibraryErrorText.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace {

// Formats into a buffer of `size` bytes guarded by marker bytes on both sides,
// and fails the test if the formatter wrote outside it.
std::string Format(std::size_t size, const char* format, ...)
{
    constexpr char kGuard = '\x5A';
    std::string buffer(size + 16, kGuard);
    char* out = &buffer[8];
    std::va_list args;
    va_start(args, format);
    const std::size_t n = app::FormatLibraryErrorText(out, size, format, args);
    va_end(args);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(kGuard, buffer[i]) << "written before the buffer";
        EXPECT_EQ(kGuard, buffer[8 + size + i]) << "written after the buffer";
    }
    if (size == 0)
        return {};
    EXPECT_EQ(std::string(out).size(), n) << "returned length";
    return out;
}

TEST(LibraryErrorText, FillsInSizesAndStringsAsTheLibraryMeansThem)
{
    // The library's own messages, as it raises them.
    EXPECT_EQ("basic_string::substr: __pos (which is 5) > this->size() (which is 3)",
              Format(256, "%s: __pos (which is %zu) > this->size() (which is %zu)",
                     "basic_string::substr", std::size_t{5}, std::size_t{3}));
    EXPECT_EQ("vector::_M_range_check: __n (which is 0) >= this->size() (which is 0)",
              Format(256, "vector::_M_range_check: __n (which is %zu) >= this->size() (which is %zu)",
                     std::size_t{0}, std::size_t{0}));
    EXPECT_EQ("18446744073709551615", Format(256, "%zu", SIZE_MAX));
    EXPECT_EQ("100% of 7", Format(256, "100%% of %zu", std::size_t{7}));
    EXPECT_EQ("(null)!", Format(256, "%s!", static_cast<const char*>(nullptr)));
}

TEST(LibraryErrorText, CopiesOtherConversionsWithoutTakingAnArgument)
{
    // %d is not one the library uses: it stays, and the %zu after it still
    // gets the first argument.
    EXPECT_EQ("%d then 42", Format(256, "%d then %zu", std::size_t{42}));
    EXPECT_EQ("ends with %", Format(256, "ends with %"));
    EXPECT_EQ("%z alone", Format(256, "%z alone"));
}

TEST(LibraryErrorText, CutsShortWithinTheBuffer)
{
    EXPECT_EQ("basic", Format(6, "basic_string"));
    EXPECT_EQ("at 12", Format(6, "at %zu", std::size_t{123456}));
    EXPECT_EQ("name:", Format(6, "name:%s", "xyz"));
    EXPECT_EQ("", Format(1, "anything"));
    Format(0, "nothing may be written, not even the terminating zero");
}

} // namespace
