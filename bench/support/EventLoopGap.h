#pragma once

// The longest time this thread's event loop went without turning, watched by
// a 10 ms timer from construction on.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class EventLoopGap
{
public:
    EventLoopGap()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
            m_last = m_clock.elapsed();
        });
        m_timer.start(10);
        m_clock.start();
    }

    // The longest gap so far, counting the one still open.
    double longestMs()
    {
        m_longest = std::max(m_longest, m_clock.elapsed() - m_last);
        return double(m_longest);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
