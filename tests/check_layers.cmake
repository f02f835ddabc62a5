# Fails, naming file and line, when a library's header is included outside
# the folders that may use it. Qt's headers reach only the targets that link
# Qt, but those of curl, X11, iconv and dl are on the compiler's default path,
# so only this check keeps them in place; and Qt's include root, seen by every
# target that links Qt, would let the event loop group reach a widget by
# <QtWidgets/...>. Run with -DSOURCE_DIR=<the project's source folder> and
# -DQT_CORE_HEADERS=<the folder of QtCore's headers>.
if(NOT IS_DIRECTORY "${SOURCE_DIR}/app" OR NOT IS_DIRECTORY "${SOURCE_DIR}/platform")
  message(FATAL_ERROR "SOURCE_DIR must name the project's source folder, not '${SOURCE_DIR}'")
endif()
if(NOT EXISTS "${QT_CORE_HEADERS}/QCoreApplication")
  message(FATAL_ERROR
          "QT_CORE_HEADERS must name the folder of QtCore's headers, not '${QT_CORE_HEADERS}'")
endif()

set(checked_folders app bench engine platform skin tests tools)
set(violations "")

# Adds a violation for every include of a header that `pattern` matches, in
# the files of `scope` (folders) outside the `allowed` folders.
function(forbid_include pattern reason)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SCOPE;ALLOWED")
  set(found "")
  foreach(folder IN LISTS arg_SCOPE)
    file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
         "${SOURCE_DIR}/${folder}/*.c" "${SOURCE_DIR}/${folder}/*.cc"
         "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(file IN LISTS files)
      set(allowed_here FALSE)
      foreach(allowed IN LISTS arg_ALLOWED)
        string(FIND "${file}" "${allowed}" at)
        if(at EQUAL 0)
          set(allowed_here TRUE)
        endif()
      endforeach()
      if(NOT allowed_here)
        include_lines("${file}" "${pattern}" hits)
        list(APPEND found ${hits})
      endif()
    endforeach()
  endforeach()
  foreach(hit IN LISTS found)
    list(APPEND violations "  ${hit}\n    ${reason}\n")
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)

# The "file:line: text" of each include directive in `file` that names a
# header matching `pattern`.
function(include_lines file pattern out)
  matching_lines("${file}" "^[ \t]*#[ \t]*include[ \t]*${pattern}" hits)
  set(${out} "${hits}" PARENT_SCOPE)
endfunction()

forbid_include("<curl/" "libcurl is used in platform/net/ only: call the routines of internet.h."
               SCOPE ${checked_folders} ALLOWED platform/net/)
forbid_include("<X11/" "X11 is used in platform/system/ and the tests only."
               SCOPE ${checked_folders} ALLOWED platform/system/ tests/)
forbid_include("<iconv\\.h>" "iconv is used in platform/text/ only: convert with gbk.h."
               SCOPE ${checked_folders} ALLOWED platform/text/)
forbid_include("<dlfcn\\.h>"
               "dl is used in platform/system/, platform/pack/ and the tests only: use dll.h."
               SCOPE ${checked_folders} ALLOWED platform/system/ platform/pack/ tests/)
forbid_include("[<\"]Q[A-Za-z]" "app/ shows no Qt: it reaches the window through ui.h."
               SCOPE app)

# Adds a violation for every Qt header included in the files of `folder` that
# is not one of QtCore's: a widget's, the GUI's, or any other module's.
function(allow_only_qt_core folder reason)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  # <QtModule/...>, <QClass> and <qheader.h>.
  set(qt_header "(<Qt[A-Za-z]+/[^>]*>|[<\"]Q[A-Za-z]+[>\"]|<q[a-z0-9_]*\\.h>)")
  foreach(file IN LISTS files)
    include_lines("${file}" "${qt_header}" hits)
    foreach(hit IN LISTS hits)
      string(REGEX MATCH "include[ \t]*[<\"]([^>\"]+)" name "${hit}")
      string(REGEX REPLACE "^QtCore/" "" header "${CMAKE_MATCH_1}")
      if(header MATCHES "/" OR NOT EXISTS "${QT_CORE_HEADERS}/${header}")
        list(APPEND violations "  ${hit}\n    ${reason}\n")
      endif()
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

allow_only_qt_core(platform/loop
                   "loop/ uses Qt Core only, never a widget: window/ builds on it, not the other way round.")

if(violations)
  string(JOIN "" report ${violations})
  message(FATAL_ERROR "Library headers included outside the folders that may use them:\n${report}")
endif()
