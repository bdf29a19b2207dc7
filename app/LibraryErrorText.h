#pragma once
// The text of an error the standard library raises with numbers in it
// ("basic_string::substr: __pos (which is 5) > this->size() (which is 3)"),
// formatted here instead of by the C runtime's printf, whose floating-point
// half the program would otherwise carry for these few messages alone.

#include <cstdarg>
#include <cstddef>

namespace app {

// Writes `format` into `out` (`size` bytes), replacing each %zu with the next
// argument as a std::size_t in decimal, each %s with the next argument as a
// C string ("(null)" for a null pointer) and each %% with a single %. Any
// other conversion is copied as it stands and takes no argument. A text too
// long is cut short; `out` always ends with a terminating zero when `size` is
// not 0. Returns the number of characters written before that zero.
std::size_t FormatLibraryErrorText(char* out, std::size_t size, const char* format,
                                   std::va_list args) noexcept;

} // namespace app
