/*
 * Polls the condition on a one-millisecond timer inside a local event loop and quits as soon as it
 * holds or a single-shot timer runs out. A last check gives the result.
 */
#include "event_loop_wait.h"

#include <QEventLoop>
#include <QTimer>

bool WaitInEventLoop(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}
