#pragma once

// The application object, its message loop and the end of the program.

#include <optional>

// Creates the application object (once). Shared GL contexts are switched on
// first: the browser engine, loaded later, needs them.
void InitApplication(int &argc, char **argv);

// Runs the message loop until no window of the program is left.
int RunMessageLoop();

// Ends the program with `code`: the caller returns at once, no event of the
// window is raised any more, the window is never shown, and the start-up
// sequence ends with this code.
void EndProgram(int code);
// The code given to EndProgram; empty while the program runs on.
std::optional<int> ProgramEndCode();
// Forgets an earlier EndProgram (tests start the program several times).
void ResetProgramEnd();
