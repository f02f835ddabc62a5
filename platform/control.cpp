/*
 * Hands a control's events to the handler bound to each kind; the event gate decides whether a
 * user event runs now or is held for later.
 */
#include "event_gate.h"
#include "ui.h"

Control::~Control()
{
    event_gate::Forget(this);
}

EventResult Control::raise(EventKind event, const EventArgs &args)
{
    const auto it = m_handlers.find(event);
    if (it == m_handlers.end())
        return NoResult;
    const Binding &binding = it->second;
    if (event_gate::IsHeldKind(event) && event_gate::IsHolding()) {
        const bool urgent = binding.urgent && binding.urgent(args);
        // Raised again later from the start, against whatever binding the control then has.
        event_gate::Hold(
            this, [this, event, args] { raise(event, args); }, urgent);
        return NoResult;
    }
    // The binding may be replaced while its handler runs.
    const EventHandler handler = binding.handler;
    if (event != EventKind::ResourceLoadStart)
        return handler(args);
    const event_gate::HandlerScope scope;
    return handler(args);
}
