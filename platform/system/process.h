#pragma once

// system/: processes and their windows, the uptime clock (clock.h), shared
// libraries called by name (dll.h) and the system library directory
// (system_paths.h). It uses text/, files/ and the codec, /proc, dl, and X11
// where it is found.

// Ending another running program, as the program does once at start for a
// stale browser child process.

#include "text.h"

#include <functional>

// Ends one process: the owner of a top-level window titled `name` when the
// program runs on an X server and such a window exists, else the first
// process in ascending pid order whose executable name equals `name` without
// regard to ASCII case. The process is killed (SIGKILL); its exit status
// cannot be chosen. The program's own process is never ended, nor one that
// has already exited, nor one whose real user is not the program's: such a
// window or process is passed over as no match. True when a process was
// ended; an empty name or no match does nothing and gives false.
bool AppTerminateProcess(const Text &name);

// Test seam: while set, AppTerminateProcess calls `hook` instead and gives its
// answer, so start-up can be tested without ending anything; an empty
// function restores the real behaviour.
void SetTerminateProcessHookForTest(std::function<bool(const Text &)> hook);
