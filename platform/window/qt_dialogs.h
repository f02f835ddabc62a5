#pragma once

// The test seam of the save dialog, on the Qt side of the platform.

#include <functional>

class QFileDialog;

// With a driver set, the save dialog is set up as always but not shown: the
// driver plays the user on it from the event loop, once the handler that
// opened it has returned (it types a name into the dialog's file box, for
// example), and answers true to confirm or false to cancel. What the dialog
// then holds goes the program's way from there, as a real answer would. An
// empty function restores the real dialog.
void SetSaveDialogDriverForTest(std::function<bool(QFileDialog &dialog)> driver);
