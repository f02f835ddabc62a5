#pragma once

// The program from its start to its end: the checks of the config folder,
// the filter text kept in config.txt, and the engine's start and shut-down.

#include "text.h"

struct MainWindow;

// The directory of the running program, without a trailing "/".
extern Text AppDirectory;

int InitMainModule();
int InitSkinModule();

void OnMainWindowCreated(MainWindow &window);
void OnMainWindowDestroy(MainWindow &window);

bool IsDirectoryPath(const Text &path);

// Runs the program in its order: module set-up, the window, the message
// loop, the clean-up. Returns the exit code.
int RunProgram(int argc, char **argv);
