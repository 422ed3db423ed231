#pragma once

// One byte stream of the simulated card (a TCP connection or a pty): splits
// the incoming bytes into requests and download packets, answers one at a
// time, and carries out injected faults on the way out.

#include "tools/cardsim/CardSimEngine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QIODevice;

class CardSimConnection : public QObject
{
    Q_OBJECT

public:
    CardSimConnection(CardSimEngine *engine, QIODevice *device, int id);
    ~CardSimConnection() override;

    int id() const { return m_id; }

private:
    void readIncoming();
    void processNext();
    void send(const QByteArray &bytes);
    void finish(bool answered);
    void trickle(QByteArray rest, int pieceSize, int piecesLeft, int intervalMs);
    void drop();
    void done(); // the pending request no longer waits for an answer

    CardSimEngine *m_engine;
    QPointer<QIODevice> m_device;
    int m_id;
    QByteArray m_in;
    CardSimSession m_session;
    bool m_busy = false;
    bool m_closing = false;
    bool m_pending = false;
};
