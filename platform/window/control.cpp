#include "event_gate.h"
#include "program.h"
#include "ui.h"

Control::~Control()
{
    event_gate::Forget(this);
}

EventResult Control::raise(EventKind event, const EventArgs &args)
{
    const auto it = m_handlers.find(event);
    if (it == m_handlers.end() || ProgramEndCode())
        return NoResult;
    const EventUrgency &urgent = it->second.urgent;
    if (event_gate::MustDefer() && urgent && urgent(args)) {
        event_gate::Defer(this, [this, event, args] { run(event, args); });
        return NoResult;
    }
    return run(event, args);
}

EventResult Control::run(EventKind event, const EventArgs &args)
{
    const auto it = m_handlers.find(event);
    if (it == m_handlers.end())
        return NoResult;
    // The binding may be replaced while its handler runs.
    const EventHandler handler = it->second.handler;
    const bool resource = event == EventKind::ResourceLoadStart;
    const event_gate::HandlerScope scope(resource);
    const EventResult result = handler(args);
    // A resource whose capture ends while an Open or the window's close waits
    // to take effect belongs to a page that is about to go: it is not loaded,
    // as every later request of that page will not be.
    if (resource && !result && event_gate::UrgentActionWaits())
        return false;
    return result;
}
