#pragma once

// Waiting for work that blocks (a network request) without freezing the
// window. This wait is the program's only nested event loop: the rule of
// loop/, stated in event_gate.h.

#include <functional>

// Runs `work` to its end and returns then. On the GUI thread `work` runs on
// a thread of its own while the event loop turns, so the window stays live,
// and an urgent event of the user may cut the wait short by calling `cancel`
// (on the GUI thread), which must make `work` end soon; see event_gate.h.
// On any other thread, or without an application, `work` runs right here.
void WaitKeepingWindowLive(const std::function<void()> &work, const std::function<void()> &cancel);
