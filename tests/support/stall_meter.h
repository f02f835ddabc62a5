#pragma once

// Measures how long the GUI thread goes without turning its event loop: a
// fine timer notes the longest gap between its ticks while it runs.

#include <QElapsedTimer>
#include <QTimer>

class StallMeter
{
public:
    StallMeter();
    void start();
    void stop();
    // The longest gap between two turns of the event loop, in milliseconds,
    // less the timer's own interval.
    qint64 longestStallMs() const { return m_longest; }

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
