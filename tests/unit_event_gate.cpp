// The event gate on its own, without a window: which events it holds back,
// when deferred actions run and in what order, which waits they cut short,
// and what goes with an owner. Each case is a script of steps on the GUI
// thread and the trace of what came of them. The same rules end to end, with
// the real widgets and a waiting size request, are in gui_waiting_capture.cpp.

#include "event_gate.h"
#include "test_names.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Op {
    ResourceHandler, // a handler of a resource event begins
    Handler,         // a handler of another event begins
    HandlerEnds,     // the innermost handler returns
    Defer,           // an urgent event is deferred; its action traces its name
    DeferAsking,     // the same, and its action traces whether events must wait
    Forget,          // the owner goes
    Wait,            // a wait begins; cut short, it traces "cut:" and its name
    WaitEnds,        // the latest wait ends
    Ask,             // traces whether an urgent event must be deferred now
    Turn,            // the event loop runs what is posted, then traces "|"
};

struct Step
{
    Op op;
    char name = 0; // of the action or the wait
    int owner = 0;
};

Step resourceHandler()
{
    return {Op::ResourceHandler};
}
Step handler()
{
    return {Op::Handler};
}
Step handlerEnds()
{
    return {Op::HandlerEnds};
}
Step defer(char name, int owner = 0)
{
    return {Op::Defer, name, owner};
}
Step deferAsking(char name)
{
    return {Op::DeferAsking, name};
}
Step forget(int owner)
{
    return {Op::Forget, 0, owner};
}
Step wait(char name)
{
    return {Op::Wait, name};
}
Step waitEnds()
{
    return {Op::WaitEnds};
}
Step ask()
{
    return {Op::Ask};
}
Step turn()
{
    return {Op::Turn};
}

struct GateCase
{
    const char *name;
    std::vector<Step> steps;
    std::string trace;
};

// Test names and failure messages show the case by its name.
void PrintTo(const GateCase &c, std::ostream *os)
{
    *os << c.name;
}

const GateCase kGateCases[] = {
    {"NothingIsHeldBackWhileNoHandlerRuns", {ask()}, "now"},
    {"AResourceHandlerHoldsUrgentEventsBackUntilItReturns",
     {resourceHandler(), ask(), defer('a'), turn(), handlerEnds(), turn()},
     "defer | a |"},
    {"AnotherHandlerHoldsNothingBack", {handler(), ask(), handlerEnds(), ask()}, "now now"},
    {"AHandlerInsideAResourceHandlerHoldsItsEventsBack",
     {resourceHandler(), handler(), ask(), defer('a'), handlerEnds(), turn(), handlerEnds(),
      turn()},
     "defer | a |"},
    {"DeferredActionsRunInTheOrderGiven",
     {resourceHandler(), defer('a'), defer('b'), defer('c'), handlerEnds(), turn()},
     "a b c |"},
    {"AnEventWhileActionsWaitTheirTurnIsDeferredBehindThem",
     {resourceHandler(), defer('a'), handlerEnds(), ask(), defer('b'), turn(), ask()},
     "defer a b | now"},
    {"InsideADeferredActionTheOthersHoldNothingBack",
     {resourceHandler(), deferAsking('a'), defer('b'), handlerEnds(), turn()},
     "a now b |"},
    // The replay is posted once the handler returns; the next resource
    // handler may begin before it comes, and its wait turns the event loop.
    {"AReplayThatComesWhileAResourceHandlerRunsWaitsForItsEnd",
     {resourceHandler(), defer('a'), handlerEnds(), resourceHandler(), turn(), handlerEnds(),
      turn()},
     "| a |"},
    {"AReplayThatComesWhileAnyHandlerRunsWaitsForItsEnd",
     {resourceHandler(), defer('a'), handlerEnds(), handler(), turn(), handlerEnds(), turn()},
     "| a |"},
    {"AnUrgentEventCutsTheWaitShortOnce",
     {resourceHandler(), wait('w'), defer('a'), defer('b'), waitEnds(), handlerEnds(), turn()},
     "cut:w a b |"},
    {"AnUrgentEventCutsEveryWaitShort",
     {resourceHandler(), wait('w'), wait('v'), defer('a'), waitEnds(), waitEnds(), handlerEnds(),
      turn()},
     "cut:w cut:v a |"},
    {"AWaitThatBeginsWhileAnActionIsPendingIsCutAtOnce",
     {resourceHandler(), defer('a'), handlerEnds(), resourceHandler(), wait('w'), waitEnds(),
      handlerEnds(), turn()},
     "cut:w a |"},
    {"AWaitThatHasEndedIsNotCut",
     {resourceHandler(), wait('w'), waitEnds(), defer('a'), handlerEnds(), turn()},
     "a |"},
    {"AWaitAfterTheActionsHaveRunIsNotCut",
     {resourceHandler(), defer('a'), handlerEnds(), turn(), resourceHandler(), wait('w'),
      waitEnds(), handlerEnds()},
     "a |"},
    {"AnActionIsDroppedWithItsOwner",
     {resourceHandler(), defer('a', 1), defer('b', 2), defer('c', 1), forget(1), handlerEnds(),
      turn()},
     "b |"},
    {"AnOwnerWithoutActionsDropsNothing",
     {resourceHandler(), defer('a', 1), forget(2), handlerEnds(), turn()},
     "a |"},
    {"WithEveryActionDroppedNothingIsHeldBack",
     {resourceHandler(), defer('a', 1), handlerEnds(), forget(1), ask(), turn()},
     "now |"},
};

class EventGate : public testing::TestWithParam<GateCase>
{
protected:
    // The gate outlives every case: what a case left open ends here, and the
    // actions still deferred run, so the next case finds the gate idle.
    void TearDown() override
    {
        m_waits.clear();
        m_handlers.clear();
        QCoreApplication::processEvents();
        EXPECT_FALSE(event_gate::MustDefer());
    }

    void run(const Step &step)
    {
        switch (step.op) {
        case Op::ResourceHandler:
        case Op::Handler:
            m_handlers.push_back(
                std::make_unique<event_gate::HandlerScope>(step.op == Op::ResourceHandler));
            break;
        case Op::HandlerEnds:
            ASSERT_FALSE(m_handlers.empty());
            m_handlers.pop_back();
            break;
        case Op::Defer:
        case Op::DeferAsking:
            event_gate::Defer(ownerOf(step.owner),
                              [this, name = step.name, asking = step.op == Op::DeferAsking] {
                                  trace(std::string(1, name));
                                  if (asking)
                                      traceAnswer();
                              });
            break;
        case Op::Forget:
            event_gate::Forget(ownerOf(step.owner));
            break;
        case Op::Wait:
            m_waits.push_back(std::make_unique<event_gate::CancellableWait>(
                [this, name = step.name] { trace("cut:" + std::string(1, name)); }));
            break;
        case Op::WaitEnds:
            ASSERT_FALSE(m_waits.empty());
            m_waits.pop_back();
            break;
        case Op::Ask:
            traceAnswer();
            break;
        case Op::Turn:
            QCoreApplication::processEvents();
            trace("|");
            break;
        }
    }

    const std::string &traced() const { return m_trace; }

private:
    const void *ownerOf(int owner) const { return &m_owners[owner]; }

    void trace(const std::string &what)
    {
        if (!m_trace.empty())
            m_trace += ' ';
        m_trace += what;
    }

    void traceAnswer() { trace(event_gate::MustDefer() ? "defer" : "now"); }

    const char m_owners[3] = {};
    std::vector<std::unique_ptr<event_gate::HandlerScope>> m_handlers;
    std::vector<std::unique_ptr<event_gate::CancellableWait>> m_waits;
    std::string m_trace;
};

TEST_P(EventGate, TracesTheOrderOfEvents)
{
    for (const Step &step : GetParam().steps) {
        ASSERT_NO_FATAL_FAILURE(run(step));
    }
    EXPECT_EQ(traced(), GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventGate, testing::ValuesIn(kGateCases), ByCaseName());

} // namespace
