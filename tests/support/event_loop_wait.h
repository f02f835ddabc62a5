#pragma once

// Waiting for the browser engine in a running event loop. The engine's
// browser side works in many small tasks, each needing a turn of the event
// loop: QTest::qWaitFor pauses between its turns, which stretches a page load
// to seconds.

#include <functional>

// Runs the event loop until the condition holds; false when it did not
// within the time.
bool WaitInEventLoop(const std::function<bool()> &condition, int timeoutMs = 60000);
