/*
 * Keeps the gate's shared state: how many resource handlers run, the queue of held user actions
 * and the registered cancellable waits. Control::raise queues a held kind through Hold while
 * IsHolding is true; the last HandlerScope to end posts a single Replay, which runs the held
 * actions in order while no handler runs. An urgent held action cancels every current wait, and a
 * wait begun while one is held is cancelled at once.
 */
#include "event_gate.h"

#include "ui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <deque>
#include <vector>

namespace event_gate {
namespace {

struct HeldAction
{
    // Only compared in Forget, to drop the actions of a control that goes; never called through.
    const Control *owner;
    std::function<void()> action;
    bool urgent;
};

struct Gate
{
    // Nested scopes count up, e.g. a second resource handler inside the first's wait makes 2; only
    // the fall back to 0 posts the replay.
    int runningHandlers = 0;
    // Keeps at most one replay in the event queue at a time.
    bool replayPosted = false;
    std::deque<HeldAction> held;
    std::vector<CancellableWait *> waits;
};

Gate &TheGate()
{
    static Gate gate;
    return gate;
}

bool UrgentHeld()
{
    const auto &held = TheGate().held;
    return std::any_of(held.begin(), held.end(), [](const HeldAction &a) { return a.urgent; });
}

void CancelWaits()
{
    // A cancelled wait may end and unregister while others are told.
    const std::vector<CancellableWait *> waits = TheGate().waits;
    for (CancellableWait *wait : waits)
        wait->cancel();
}

void Replay();

// The held actions run from the event loop, after the handler and whatever
// called it have returned.
void PostReplay()
{
    Gate &gate = TheGate();
    // Without an application object there is no event loop to post to, and the actions stay held.
    if (gate.replayPosted || gate.held.empty() || !QCoreApplication::instance())
        return;
    gate.replayPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Replay, Qt::QueuedConnection);
}

void Replay()
{
    Gate &gate = TheGate();
    gate.replayPosted = false;
    // A replayed handler may itself let a resource handler run (a dialog's
    // event loop): what is still held then waits for that one.
    while (!gate.held.empty() && gate.runningHandlers == 0) {
        HeldAction next = std::move(gate.held.front());
        gate.held.pop_front();
        next.action();
    }
}

} // namespace

bool IsHolding()
{
    return TheGate().runningHandlers > 0;
}

bool IsHeldKind(EventKind event)
{
    switch (event) {
    case EventKind::Clicked:
    case EventKind::KeyDown:
    case EventKind::DoubleClick:
    case EventKind::RightButtonDown:
    case EventKind::HeaderClicked:
    case EventKind::MenuChosen:
        return true;
    default:
        return false;
    }
}

void Hold(const Control *owner, std::function<void()> action, bool urgent)
{
    TheGate().held.push_back({owner, std::move(action), urgent});
    if (urgent)
        CancelWaits();
}

void Forget(const Control *owner)
{
    auto &held = TheGate().held;
    held.erase(std::remove_if(held.begin(), held.end(),
                              [owner](const HeldAction &a) { return a.owner == owner; }),
               held.end());
}

HandlerScope::HandlerScope()
{
    ++TheGate().runningHandlers;
}

HandlerScope::~HandlerScope()
{
    if (--TheGate().runningHandlers == 0)
        PostReplay();
}

CancellableWait::CancellableWait(std::function<void()> cancel) : m_cancel(std::move(cancel))
{
    TheGate().waits.push_back(this);
    if (UrgentHeld())
        this->cancel();
}

CancellableWait::~CancellableWait()
{
    auto &waits = TheGate().waits;
    waits.erase(std::remove(waits.begin(), waits.end(), this), waits.end());
}

void CancellableWait::cancel()
{
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

} // namespace event_gate
