#pragma once

// Message boxes. Tests answer them through the seam instead of a person (the
// save dialog's seam is in qt_dialogs.h).

#include "text.h"

#include <functional>

class Window;

// Opens a box showing `text` under `title` with the buttons (0: a single OK
// button), no icon, modal for every window of the program, and returns at
// once: the box turns no event loop of its own (see loop/event_gate.h); it closes
// when the user presses a button.
void ShowMessageBox(const Text &text, int buttons = 0, const Text &title = "信息：",
                    Window *owner = nullptr);

// Once the program has ended before its window was shown: runs the program's
// message loop until the message boxes still open have closed.
void RunMessageLoopWhileMessagesShow();

// Closes the message boxes still open, unanswered; the window does so as it
// closes, so that none outlives it.
void CloseMessageBoxes();

struct MessageBoxCall
{
    Text text;
    Text title;
    int buttons = 0;
};
// With a handler set, message boxes are not shown: the handler gets the call
// at once and gives the answer, as if the user had pressed that button. An
// empty function restores the real box.
void SetMessageBoxHandlerForTest(std::function<int(const MessageBoxCall &)> handler);
