#include "event_gate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <deque>
#include <vector>

namespace event_gate {
namespace {

struct DeferredAction
{
    const void *owner;
    std::function<void()> action;
};

struct Gate
{
    int runningHandlers = 0;
    int runningResourceHandlers = 0;
    bool replayPosted = false;
    bool replaying = false;
    std::deque<DeferredAction> deferred;
    std::vector<CancellableWait *> waits;
};

Gate &theGate()
{
    static Gate gate;
    return gate;
}

void cancelWaits()
{
    // A cancelled wait may end and unregister while others are told.
    const std::vector<CancellableWait *> waits = theGate().waits;
    for (CancellableWait *wait : waits)
        wait->cancel();
}

void replay();

// Deferred actions run from the event loop, after the handler and whatever
// called it have returned.
void postReplay()
{
    Gate &gate = theGate();
    if (gate.replayPosted || gate.deferred.empty() || !QCoreApplication::instance())
        return;
    gate.replayPosted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &replay, Qt::QueuedConnection);
}

// Runs one deferred action to its end. Inside it, the actions still waiting
// do not hold urgent events back: the action runs as if given now.
void runDeferred(DeferredAction next)
{
    Gate &gate = theGate();
    const bool outer = std::exchange(gate.replaying, true);
    next.action();
    gate.replaying = outer;
}

void replay()
{
    Gate &gate = theGate();
    gate.replayPosted = false;
    // Posted while a handler ran, the replay may come from the wait's event
    // loop: then the actions wait until no handler runs.
    while (!gate.deferred.empty() && gate.runningHandlers == 0) {
        DeferredAction next = std::move(gate.deferred.front());
        gate.deferred.pop_front();
        runDeferred(std::move(next));
    }
}

} // namespace

bool MustDefer()
{
    const Gate &gate = theGate();
    return gate.runningResourceHandlers > 0 || (!gate.deferred.empty() && !gate.replaying);
}

bool UrgentActionWaits()
{
    return !theGate().deferred.empty();
}

void Defer(const void *owner, std::function<void()> action)
{
    theGate().deferred.push_back({owner, std::move(action)});
    cancelWaits();
    if (theGate().runningHandlers == 0)
        postReplay();
}

void Forget(const void *owner)
{
    auto &deferred = theGate().deferred;
    deferred.erase(std::remove_if(deferred.begin(), deferred.end(),
                                  [owner](const DeferredAction &a) { return a.owner == owner; }),
                   deferred.end());
}

HandlerScope::HandlerScope(bool resource) : m_resource(resource)
{
    Gate &gate = theGate();
    ++gate.runningHandlers;
    if (m_resource)
        ++gate.runningResourceHandlers;
}

HandlerScope::~HandlerScope()
{
    Gate &gate = theGate();
    if (m_resource)
        --gate.runningResourceHandlers;
    if (--gate.runningHandlers == 0)
        postReplay();
}

CancellableWait::CancellableWait(std::function<void()> cancel) : m_cancel(std::move(cancel))
{
    Gate &gate = theGate();
    gate.waits.push_back(this);
    if (!gate.deferred.empty())
        this->cancel();
}

CancellableWait::~CancellableWait()
{
    auto &waits = theGate().waits;
    waits.erase(std::remove(waits.begin(), waits.end(), this), waits.end());
}

void CancellableWait::cancel()
{
    if (auto cancel = std::exchange(m_cancel, nullptr))
        cancel();
}

} // namespace event_gate
