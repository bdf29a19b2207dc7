# Cross-compiling Tunewell for 64-bit Windows with Debian's clang and lld, for
# the same MinGW-w64 target as mingw-w64-x86_64.cmake: the test command builds
# the program with it to keep it free of what only GCC accepts.
#
# Debian's clang finds the MinGW-w64 headers and import libraries
# (/usr/x86_64-w64-mingw32) but neither MinGW GCC's runtime libraries (libgcc,
# libstdc++) nor its C++ headers. The posix-threads MinGW GCC is asked where
# they are, so that no GCC version is written down here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)

set(CMAKE_C_COMPILER   clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET   ${TOOLCHAIN_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${TOOLCHAIN_PREFIX})
# Resources as in the GCC build; binutils' windres preprocesses with MinGW GCC.
set(CMAKE_RC_COMPILER ${TOOLCHAIN_PREFIX}-windres)
# Without a sysroot clang would also search the Linux headers in /usr/include.
set(CMAKE_SYSROOT /usr/${TOOLCHAIN_PREFIX})

set(_tw_mingw_gxx ${TOOLCHAIN_PREFIX}-g++-posix)

# The folder of libgcc.a is also that of libstdc++.a and libgcc_eh.a.
execute_process(COMMAND ${_tw_mingw_gxx} -print-libgcc-file-name
                OUTPUT_VARIABLE _tw_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE _tw_result)
if(NOT _tw_result EQUAL 0 OR NOT EXISTS "${_tw_libgcc}")
  message(FATAL_ERROR "${_tw_mingw_gxx} does not say where libgcc is "
                      "(Debian: g++-mingw-w64-x86-64-posix)")
endif()
get_filename_component(_tw_gcc_libdir "${_tw_libgcc}" DIRECTORY)

# libstdc++'s include folders: those of the compiler's own search list that
# hold the C++ headers, in its order.
execute_process(COMMAND ${_tw_mingw_gxx} -v -E -x c++ /dev/null
                OUTPUT_QUIET ERROR_VARIABLE _tw_verbose RESULT_VARIABLE _tw_result)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list"
       _tw_ignored "${_tw_verbose}")
string(REGEX REPLACE "\n" ";" _tw_search "${CMAKE_MATCH_1}")
set(_tw_cxx_includes "")
foreach(_tw_dir IN LISTS _tw_search)
  string(STRIP "${_tw_dir}" _tw_dir)
  if(_tw_dir MATCHES "/include/c\\+\\+(/|$)")
    get_filename_component(_tw_dir "${_tw_dir}" ABSOLUTE)
    string(APPEND _tw_cxx_includes " -isystem ${_tw_dir}")
  endif()
endforeach()
if(NOT _tw_result EQUAL 0 OR _tw_cxx_includes STREQUAL "")
  message(FATAL_ERROR "${_tw_mingw_gxx} names no libstdc++ include folder")
endif()

# -pthread: libstdc++ of the posix MinGW GCC was built on winpthreads.
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread${_tw_cxx_includes}")
foreach(_tw_kind EXE SHARED MODULE)
  set(CMAKE_${_tw_kind}_LINKER_FLAGS_INIT "-fuse-ld=lld -pthread -L${_tw_gcc_libdir}")
endforeach()

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Tests built for Windows would run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
