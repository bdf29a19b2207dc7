// What the program takes from the static C++ runtime (GNU libstdc++, with
// MinGW's GCC or clang) for the moments the runtime itself fails.
//
// Two pieces of that library cost a program without a console far more than
// they give it, and the linker takes an archive member only for a name that is
// still missing, so defining these names here keeps those members out:
//
// - std::terminate's default handler writes the exception's type name to
//   stderr, which no one sees here. It brings a name demangler and, through
//   that, MinGW's own printf with its floating-point formatting, some 70 KB
//   of code and tables. The handler here ends the program just the same,
//   without the text.
// - The library throws through functions of one member (std::__throw_length_
//   error and the rest), which build std::length_error and its kin. Their
//   message is a copy-on-write std::string, which brings the whole narrow
//   string library and std::random_device along: over 50 KB.
//   The versions here raise the same messages as a plain std::exception, which
//   the exception report shows as before; the few with a type of their own
//   (std::bad_alloc, ...) keep it. Catching the library's specific exception
//   types (std::length_error, std::out_of_range and their kin) is therefore
//   not supported in this program: catch std::exception.
//
// Every function of that member is defined here, so it is never needed. Should
// a later library add one and the program come to use it, the link fails with
// a multiple definition naming the others: add the new one here.

#include "app/LibraryErrorText.h"

#include <cstdarg>
#include <cstdlib>
#include <exception>
#include <new>
#include <typeinfo>

#if defined(__GLIBCXX__)

// Past C++23 the library declares its throwing helpers differently (some
// inline, some constexpr), so the definitions below would no longer replace
// them, or would clash with them.
#if __cplusplus > 202302L
#error "app/RuntimeFailures.cpp replaces libstdc++'s throwing helpers as they are up to C++23; build as C++23 or earlier, or update it for the newer library first"
#endif

namespace {

class LibraryError final : public std::exception {
public:
    explicit LibraryError(const char* text) noexcept
    {
        std::size_t n = 0;
        for (; text && text[n] && n + 1 < sizeof text_; ++n)
            text_[n] = text[n];
        text_[n] = '\0';
    }
    LibraryError(const char* format, std::va_list args) noexcept
    {
        app::FormatLibraryErrorText(text_, sizeof text_, format, args);
    }
    const char* what() const noexcept override { return text_; }

private:
    char text_[256];
};

} // namespace

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

} // namespace __gnu_cxx

namespace std {

void __throw_bad_exception()
{
    throw bad_exception();
}

void __throw_bad_alloc()
{
    throw bad_alloc();
}

void __throw_bad_array_new_length()
{
    throw bad_array_new_length();
}

void __throw_bad_cast()
{
    throw bad_cast();
}

void __throw_bad_typeid()
{
    throw bad_typeid();
}

void __throw_logic_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_domain_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_invalid_argument(const char* text)
{
    throw LibraryError(text);
}

void __throw_length_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_out_of_range(const char* text)
{
    throw LibraryError(text);
}

void __throw_out_of_range_fmt(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    const LibraryError error(format, args);
    va_end(args);
    throw error;
}

void __throw_runtime_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_range_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_overflow_error(const char* text)
{
    throw LibraryError(text);
}

void __throw_underflow_error(const char* text)
{
    throw LibraryError(text);
}

} // namespace std

#endif
