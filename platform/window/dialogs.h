#pragma once

// Message boxes. Tests answer them through the seam instead of a person (the
// save dialog's seam is in qt_dialogs.h).

#include "text.h"

#include <functional>

class Window;

// Shows `text` under `title` with the buttons (0: a single OK button), no
// icon, modal; returns when the user closes it, with the pressed button (0).
int ShowMessageBox(const Text &text, int buttons = 0, const Text &title = "信息：",
                   Window *owner = nullptr);

struct MessageBoxCall
{
    Text text;
    Text title;
    int buttons = 0;
};
// With a handler set, message boxes are not shown: the handler gets the call
// and gives the answer. An empty function restores the real box.
void SetMessageBoxHandlerForTest(std::function<int(const MessageBoxCall &)> handler);
