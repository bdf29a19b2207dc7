# Looks into the built TWHelp.chm with chmls and fails unless it holds what a
# reader needs: every page of help/ and the files they link to, each page in
# the table of contents, and index.htm as the page the viewer opens first.
#
#   cmake -DCHM=<TWHelp.chm> -DCHMLS=<chmls> -DHELP_DIR=<help sources> -P CheckHelp.cmake

cmake_minimum_required(VERSION 3.20)

foreach(_var CHM CHMLS HELP_DIR)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "CheckHelp.cmake needs -D${_var}=...")
  endif()
endforeach()
if(NOT EXISTS "${CHM}")
  message(FATAL_ERROR "no help file at ${CHM}")
endif()

set(_failures "")
macro(_fail text)
  string(APPEND _failures "  ${text}\n")
endmacro()

function(_chmls out)
  execute_process(COMMAND "${CHMLS}" ${ARGN}
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "chmls ${ARGN} failed (${_rc}):\n${_out}${_err}")
  endif()
  set(${out} "${_out}" PARENT_SCOPE)
endfunction()

# What the file holds, one "/name" per line.
_chmls(_listing -p -n list "${CHM}")
string(REPLACE "\n" ";" _entries "${_listing}")
set(_stored "")
foreach(_entry ${_entries})
  string(STRIP "${_entry}" _entry)
  if(_entry MATCHES "^/([^/#$][^/]*)$")
    list(APPEND _stored "${CMAKE_MATCH_1}")
  endif()
endforeach()
message(STATUS "stored in ${CHM}: ${_stored}")

file(GLOB _pages RELATIVE "${HELP_DIR}" "${HELP_DIR}/*.htm")
list(SORT _pages)
if(NOT _pages)
  message(FATAL_ERROR "no pages in ${HELP_DIR}")
endif()

# Every page, the contents file and everything a page refers to (style
# sheets, pictures, other pages) must be inside: a viewer cannot reach
# anything outside the file.
set(_needed ${_pages} toc.hhc)
foreach(_page ${_pages})
  file(READ "${HELP_DIR}/${_page}" _html)
  string(REGEX MATCHALL "(href|src)=\"[^\"]*\"" _refs "${_html}")
  foreach(_ref ${_refs})
    string(REGEX REPLACE "^(href|src)=\"([^\"#]*).*\"$" "\\2" _target "${_ref}")
    if(_target STREQUAL "" OR _target MATCHES "^[a-zA-Z][a-zA-Z0-9+.-]*:")
      continue() # an anchor on the same page, or a web or mail address
    endif()
    if(NOT EXISTS "${HELP_DIR}/${_target}")
      _fail("${_page} links to ${_target}, which is not among the help sources")
    endif()
    list(APPEND _needed "${_target}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _needed)
foreach(_name ${_needed})
  list(FIND _stored "${_name}" _at)
  if(_at LESS 0)
    _fail("${_name} is missing from the help file")
  endif()
endforeach()

# The table of contents, as the viewer reads it from the file.
set(_toc_file "${CMAKE_CURRENT_BINARY_DIR}/toc-from-chm.hhc")
file(REMOVE "${_toc_file}")
_chmls(_ignored extracttoc "${CHM}" "${_toc_file}")
if(NOT EXISTS "${_toc_file}")
  _fail("the help file has no table of contents")
else()
  file(READ "${_toc_file}" _toc)
  foreach(_page ${_pages})
    if(NOT _toc MATCHES "name=\"Local\" value=\"${_page}\"")
      _fail("${_page} is not in the table of contents")
    endif()
  endforeach()
  file(REMOVE "${_toc_file}")
endif()

# The page the viewer opens first.
_chmls(_system printsystem "${CHM}")
if(_system MATCHES "Default topic[^:\n]*:([^\n]*)")
  string(STRIP "${CMAKE_MATCH_1}" _default)
  if(NOT _default STREQUAL "index.htm")
    _fail("the default topic is \"${_default}\", not index.htm")
  endif()
else()
  _fail("the help file names no default topic")
endif()
if(NOT _system MATCHES "Contents file[^:\n]*:[ ]*toc\\.hhc")
  _fail("the help file names no contents file")
endif()

if(_failures)
  message(FATAL_ERROR "TWHelp.chm is not complete:\n${_failures}")
endif()
message(STATUS "TWHelp.chm: ${_pages}, contents and default topic in place")
