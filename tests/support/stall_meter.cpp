/*
 * A precise 5 ms timer calls tick, which keeps the largest gap between ticks less the interval:
 * ticks at 10 and 35 ms give 20. stop ticks once more, so a stall just before it still counts.
 */
#include "stall_meter.h"

#include <algorithm>

namespace {
constexpr int kIntervalMs = 5;
}

StallMeter::StallMeter()
{
    m_timer.setInterval(kIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

void StallMeter::start()
{
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

void StallMeter::stop()
{
    tick();
    m_timer.stop();
}

void StallMeter::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longest = std::max(m_longest, now - m_last - kIntervalMs);
    m_last = now;
}
