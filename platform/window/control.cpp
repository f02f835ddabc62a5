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
    const event_gate::HandlerScope scope(event == EventKind::ResourceLoadStart);
    return handler(args);
}
