# Looks into what a user downloads: the portable archive must hold exactly
# the built program, its help and the read-me in one Tunewell folder; the
# installer must be a 64-bit program that runs without administrator rights.
#
#   cmake -DZIP=<zip> -DSETUP=<setup.exe or empty> -DEXE=<tunewell.exe>
#         -DHELP=<TWHelp.chm> -P CheckPackages.cmake

cmake_minimum_required(VERSION 3.20)

foreach(_var ZIP EXE HELP)
  if(NOT DEFINED ${_var} OR NOT EXISTS "${${_var}}")
    message(FATAL_ERROR "CheckPackages.cmake needs -D${_var}=<an existing file>")
  endif()
endforeach()

set(_failures "")
macro(_fail text)
  string(APPEND _failures "  ${text}\n")
endmacro()

# --- the portable archive ---------------------------------------------------

set(_unpacked "${CMAKE_CURRENT_BINARY_DIR}/portable-check")
file(REMOVE_RECURSE "${_unpacked}")
file(MAKE_DIRECTORY "${_unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}"
                WORKING_DIRECTORY "${_unpacked}" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
file(GLOB_RECURSE _entries RELATIVE "${_unpacked}" LIST_DIRECTORIES FALSE "${_unpacked}/*")
list(SORT _entries)
set(_expected Tunewell/README.txt Tunewell/TWHelp.chm Tunewell/tunewell.exe)
if(NOT _entries STREQUAL _expected)
  _fail("the archive holds \"${_entries}\", not \"${_expected}\"")
endif()
foreach(_pair "tunewell.exe|${EXE}" "TWHelp.chm|${HELP}")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _name)
  list(GET _pair 1 _built)
  if(EXISTS "${_unpacked}/Tunewell/${_name}")
    file(SHA256 "${_unpacked}/Tunewell/${_name}" _packed_hash)
    file(SHA256 "${_built}" _built_hash)
    if(NOT _packed_hash STREQUAL _built_hash)
      _fail("${_name} in the archive is not the one the build made")
    endif()
  endif()
endforeach()
set(_readme "${_unpacked}/Tunewell/README.txt")
if(EXISTS "${_readme}")
  file(READ "${_readme}" _text HEX)
  # Every line ends in CR LF: 0a only after 0d.
  string(REGEX MATCHALL "..0a" _line_ends "${_text}")
  foreach(_end ${_line_ends})
    if(NOT _end STREQUAL "0d0a")
      _fail("README.txt has a line that does not end in CR LF")
      break()
    endif()
  endforeach()
  file(READ "${_readme}" _text)
  if(_text MATCHES "@[A-Z_]+@")
    _fail("README.txt has an unfilled placeholder")
  endif()
  if(NOT _text MATCHES "Tunewell [0-9]+\\.[0-9]+")
    _fail("README.txt does not name Tunewell and its version")
  endif()
endif()
file(REMOVE_RECURSE "${_unpacked}")

# --- the installer ----------------------------------------------------------

if(SETUP)
  if(NOT EXISTS "${SETUP}")
    message(FATAL_ERROR "no installer at ${SETUP}")
  endif()
  file(READ "${SETUP}" _head LIMIT 1024 HEX)
  string(SUBSTRING "${_head}" 120 8 _lfanew_le)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" _lfanew "${_lfanew_le}")
  math(EXPR _machine_at "(0x${_lfanew} + 4) * 2")
  string(SUBSTRING "${_head}" ${_machine_at} 4 _machine)
  if(NOT _machine STREQUAL "6486") # IMAGE_FILE_MACHINE_AMD64, little-endian
    _fail("the installer is not a 64-bit program (machine ${_machine})")
  endif()
  # The manifest that decides whether Windows asks for an administrator.
  file(STRINGS "${SETUP}" _levels REGEX "requestedExecutionLevel")
  if(NOT _levels MATCHES "level=\"asInvoker\"")
    _fail("the installer does not run as the invoking user: ${_levels}")
  endif()
else()
  message(STATUS "no installer built; only the portable archive is checked")
endif()

if(_failures)
  message(FATAL_ERROR "the release packages are not right:\n${_failures}")
endif()
message(STATUS "portable archive and installer as they should be")
