# Fails, naming file and line, when the program turns an event loop anywhere
# but in the size request's wait and in the application's main loop: the rule
# of the event loop group (platform/loop/event_gate.h), on which its event gate
# relies. Menus, the save dialog and message boxes are shown without a loop of
# their own, so no handler is ever held on the stack behind a wait. Run with
# -DSOURCE_DIR=<the project's source folder>.
cmake_minimum_required(VERSION 3.20)
if(NOT IS_DIRECTORY "${SOURCE_DIR}/app" OR NOT IS_DIRECTORY "${SOURCE_DIR}/platform")
  message(FATAL_ERROR "SOURCE_DIR must name the project's source folder, not '${SOURCE_DIR}'")
endif()

set(checked_folders app engine platform skin)
# The wait, and the application's main loop.
set(allowed_files platform/loop/qt_live_wait.cpp platform/window/qt_program.cpp)
# exec() of an event loop, dialog, menu, drag or application; a loop turned
# by hand; Qt's static dialogs, which exec() inside.
set(loop_pattern
    "exec[ \t]*\\(|processEvents[ \t]*\\(|QMessageBox::(warning|information|question|critical|about)[ \t]*\\(|(QFileDialog|QInputDialog|QColorDialog|QFontDialog)::get")

include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)

set(violations "")
foreach(folder IN LISTS checked_folders)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.c")
  foreach(file IN LISTS files)
    if(file IN_LIST allowed_files)
      continue()
    endif()
    matching_lines("${file}" "${loop_pattern}" hits STRIP_COMMENTS)
    foreach(hit IN LISTS hits)
      string(APPEND violations "  ${hit}\n")
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR
          "An event loop is turned outside the size request's wait and the main loop:\n"
          "${violations}"
          "Show menus and dialogs without one (popup(), open()) and go on when they close.")
endif()
