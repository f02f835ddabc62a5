#include "event_gate.h"
#include "live_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <thread>

void WaitKeepingWindowLive(const std::function<void()> &work, const std::function<void()> &cancel)
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    event_gate::CancellableWait wait(cancel);
    std::thread worker([&] {
        work();
        done = true;
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // Only the worker ends this loop, unless the application is leaving
    // every loop: then the work is cut short too.
    while (!done) {
        loop.exec();
        if (!done)
            wait.cancel();
    }
    worker.join();
}
