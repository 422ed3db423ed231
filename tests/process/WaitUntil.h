#pragma once

// Polling for a condition another thread brings about.

#include "VarnokTest.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Polls every millisecond until done() or the hang bound; true when done.
inline bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kHangBoundMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}
