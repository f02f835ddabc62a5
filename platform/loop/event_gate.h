#pragma once

// loop/: the event loop of the program's handlers. The event gate (here)
// holds back the user's urgent events while a resource handler waits, and
// runs them as deferred actions afterwards; the live wait (live_wait.h) keeps
// the event loop turning while a request waits on the GUI thread. It uses no
// other group, and of Qt only the core (QtCore: the event loop, threads and
// queued calls), never a widget; tests/check_layers.cmake keeps it so.
//
// The group's rule: the live wait is the program's only nested event loop.
// Besides the application's main loop no other event loop turns anywhere in
// the program: menus, the save dialog and message boxes are shown without one,
// and what follows them (a chosen item, the export at confirm) runs from the
// event loop when they close, as a handler of its own. So no handler is ever
// held on the stack behind a wait. tests/check_event_loops.cmake fails on any
// other exec().
//
// Handlers run one at a time on the GUI thread, and a resource handler waits
// for its size request with the event loop turning (live_wait.h). The user's
// commands act at once meanwhile, on the row, selection, focus and pointer of
// the moment they are given: the capture writes its row only once its request
// has returned, and without turning the event loop, so nothing of the user's
// can land between a row's insert and its cells.
//
// Deferred are only the events that would pull the page or the window out
// from under the waiting handler: an Open that will load an address, and
// closing the window. Such an urgent event cuts the wait short, and every wait
// that begins while one is pending ends at once. Deferred actions run from the
// event loop once no handler of ours is running any more, one at a time, in
// the order they were given, each to its end.
//
// This relies on the rule above and on one promise of the engine:
// - With the wait the only nested loop, "no handler runs" means the event
//   loop at the top: a deferred action never runs inside another handler. It
//   may run while a menu or dialog is open; what follows that menu or dialog
//   then acts on what stands when it runs.
// - The engine raises no resource event while one waits (see the engine's
//   interceptor): a wait is never entered from within another.
//
// Everything here runs on the GUI thread.

#include <functional>

namespace event_gate {

// Whether an urgent event must be deferred now: a resource handler runs, or
// deferred actions are still waiting their turn (outside their own run).
bool MustDefer();

// Whether an urgent action waits its turn: an Open that will load or the
// window's close is on its way, so the page that is showing is about to go.
bool UrgentActionWaits();

// Runs `action` once no handler runs any more, after the actions deferred
// before it, and cuts every wait short. `owner` is the object it belongs to
// (the window's controls); it only tells the owner's actions apart.
void Defer(const void *owner, std::function<void()> action);

// The deferred actions of an owner that goes are dropped.
void Forget(const void *owner);

// Marks the run of a handler; `resource` for the handler of a resource event.
class HandlerScope
{
public:
    explicit HandlerScope(bool resource);
    ~HandlerScope();
    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;

private:
    bool m_resource;
};

// A wait that an urgent event may cut short, from its start to its end;
// `cancel` runs at most once, on the GUI thread, at once when an urgent
// event is already pending.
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
