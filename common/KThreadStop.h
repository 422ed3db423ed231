#pragma once

#include <QString>

class QThread;

// The end of a long-running thread at shutdown: the caller has asked it to
// stop through its own stop request; join waits for it up to a deadline above
// the card client's 5 s receive bound. A thread that misses it is logged as
// "线程退出超时：<name>" and counted, so the program's exit can leave the
// process without destroying a running thread.
class KThreadStop
{
public:
    static constexpr int deadlineMs = 6000;

    // True when the thread is not running afterwards (also when it never ran).
    // The deadline is real time, never scaled.
    static bool join(QThread *thread, const QString &name, int deadline = deadlineMs);

    // Waits up to the deadline for the thread to end while the calling thread
    // keeps delivering its events, so the thread's blocking queued signals to
    // the caller return. True when the thread is not running afterwards.
    static bool waitHandlingEvents(QThread *thread, int deadline);

    // Threads that missed their deadline in this process.
    static int missedCount();
};
