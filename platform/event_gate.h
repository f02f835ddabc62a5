#pragma once

// Handlers run one at a time, also while a resource handler waits for the
// network. That wait keeps the event loop turning, so the window repaints and
// takes the user's typing, scrolling and clicks; but an event of the user
// that would run a handler meanwhile is held, and handed to its handler, in
// the order of arrival, once the resource handler has returned. An urgent
// event (one that leaves the page, or closing the window) also cuts the wait
// short, and every wait that begins while it is held ends at once, so that
// it takes effect without delay. The count timer's ticks and the engine's
// own events are never held.
//
// Everything here runs on the GUI thread.

#include <functional>

class Control;
enum class EventKind;
struct EventArgs;

namespace event_gate {

// True while a resource handler runs: user events are held.
bool IsHolding();

// Whether events of this kind are held while a resource handler runs.
bool IsHeldKind(EventKind event);

// Runs `action` after the resource handlers that run now have returned,
// after the events held before it; `owner` is the control it belongs to.
// An urgent action cuts every wait short.
void Hold(const Control *owner, std::function<void()> action, bool urgent);

// Held actions of a control that goes are dropped.
void Forget(const Control *owner);

// Marks the run of a resource handler.
class HandlerScope
{
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;
};

// A wait that an urgent event may cut short, from its start to its end;
// `cancel` runs at most once, on the GUI thread, at once when an urgent
// event is already held.
class CancellableWait
{
public:
    explicit CancellableWait(std::function<void()> cancel);
    ~CancellableWait();
    CancellableWait(const CancellableWait &) = delete;
    CancellableWait &operator=(const CancellableWait &) = delete;

    void cancel();

private:
    std::function<void()> m_cancel;
};

} // namespace event_gate
