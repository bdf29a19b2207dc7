// What the program takes from the static C++ runtime (GNU libstdc++, with
// MinGW's GCC or clang) for the moments the runtime itself fails.
//
// std::terminate's default handler writes the exception's type name to
// stderr, which no one sees in a program without a console. It brings a name
// demangler and, through that, MinGW's own printf with its floating-point
// formatting: a fifth of the executable. The linker takes an archive member
// only for a name that is still missing, so the handler defined here keeps
// that one out. It ends the program just the same, without the text.

#include <cstdlib>
#include <exception>

#if defined(__GLIBCXX__)

namespace __gnu_cxx {

void __verbose_terminate_handler()
{
    std::abort();
}

} // namespace __gnu_cxx

#endif
