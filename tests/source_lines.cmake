# Shared by the source checks: the "file:line: text" of each line of `file`
# (relative to SOURCE_DIR) that matches `pattern`. With STRIP_COMMENTS a
# line's "//" comment is dropped before it is matched, so comments may name
# what the code does not do.
function(matching_lines file pattern out)
  cmake_parse_arguments(PARSE_ARGV 3 arg "STRIP_COMMENTS" "" "")
  file(READ "${SOURCE_DIR}/${file}" content)
  set(${out} "" PARENT_SCOPE)
  # A quick look at the whole file first, where "^" would mean its start.
  string(REGEX REPLACE "^\\^" "" anywhere "${pattern}")
  if(NOT content MATCHES "${anywhere}")
    return()
  endif()
  # Characters that CMake lists treat specially are blanked so that every
  # line stays one list element.
  string(REGEX REPLACE "[][;\\\\]" " " content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  set(hits "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    set(code "${line}")
    if(arg_STRIP_COMMENTS)
      string(REGEX REPLACE "//.*$" "" code "${line}")
    endif()
    if(code MATCHES "${pattern}")
      string(STRIP "${line}" line)
      list(APPEND hits "${file}:${number}: ${line}")
    endif()
  endforeach()
  set(${out} "${hits}" PARENT_SCOPE)
endfunction()
