#pragma once

// Runs a CardSimEngine on a thread of its own with its own event loop, for
// tests whose thread blocks in the card client library.

#include "tools/cardsim/CardSimEngine.h"

#include <QString>

class QThread;

class CardSimRunner
{
public:
    CardSimRunner();
    ~CardSimRunner();

    // Listens on 127.0.0.1 (0: a free port); the port, or 0 on failure.
    quint16 listen(quint16 port = 0);
    // Serves the pty (or other tty) at path.
    bool attachPty(const QString &path);

    CardSimEngine *engine() const { return m_engine; }
    CardSimEngine *operator->() const { return m_engine; }

private:
    QThread *m_thread;
    CardSimEngine *m_engine = nullptr;
};
