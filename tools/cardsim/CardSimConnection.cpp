/*
 * Cuts a byte stream into requests, passes them to the engine one at a time and writes the answers
 * back, whole, late, in pieces or not at all as the engine's plan says. Bytes gather in m_in, and
 * processNext() takes requests off its front, by NUL or, during a download, by length. m_busy
 * holds back the next request until finish(), which keeps the answers in order. m_pending pairs
 * each process() with one replyDone(), even when the connection dies first.
 */
#include "tools/cardsim/CardSimConnection.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <QTimer>

namespace {
constexpr int requestLimit = 4096; // a request with its NUL
}

CardSimConnection::CardSimConnection(CardSimEngine *engine, QIODevice *device, int id)
    : QObject(engine), m_engine(engine), m_device(device), m_id(id)
{
    // The connection owns the device from here on, and both go together.
    device->setParent(this);
    connect(device, &QIODevice::readyRead, this, &CardSimConnection::readIncoming);
    if (auto *socket = qobject_cast<QAbstractSocket *>(device)) {
        connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QAbstractSocket::errorOccurred, this, [this] {
            m_closing = true;
            deleteLater();
        });
    }
    connect(device, &QIODevice::aboutToClose, this, [this] { m_closing = true; });
    // Bytes that came before readyRead was connected raise no further signal, so the device is
    // read once from the event loop.
    QTimer::singleShot(0, this, &CardSimConnection::readIncoming);
}

CardSimConnection::~CardSimConnection()
{
    done();
}

void CardSimConnection::done()
{
    if (m_pending) {
        m_pending = false;
        m_engine->replyDone();
    }
}

void CardSimConnection::readIncoming()
{
    if (!m_device || m_closing)
        return;
    m_in.append(m_device->readAll());
    processNext();
}

void CardSimConnection::processNext()
{
    while (!m_busy && !m_closing) {
        QByteArray request;
        bool isPacket = false;
        if (m_session.downloadRemaining > 0 && m_in.size() >= 2 && !m_in.startsWith("!R")) {
            // A command in the middle of a download ("!E" after an early final
            // mark, or a new request after a refused one): packets always
            // begin with "!R", so it is taken as a request.
            if (!m_in.startsWith(QByteArray("!E", 3)))
                m_session.downloadRemaining = -1;
        }
        // The two bytes of "!R" count towards the pack size. With 5000 bytes left and a pack size
        // of 4096 the first packet is 4094 + 2 = 4096 bytes, the second 906 + 2 = 908.
        if (m_session.downloadRemaining > 0 && !m_in.startsWith(QByteArray("!E", 3))) {
            // Download packets are binary: read by count.
            const qint64 expected = qMin<qint64>(m_session.downloadRemaining, m_session.packSize - 2) + 2;
            if (m_in.size() < expected)
                return;
            request = m_in.left(int(expected));
            m_in.remove(0, int(expected));
            isPacket = true;
        } else {
            const int nul = m_in.indexOf('\0');
            if (nul < 0) {
                if (m_in.size() < requestLimit)
                    return;
                // No terminator within the limit: refuse the whole block.
                request = m_in.left(requestLimit);
                m_in.remove(0, requestLimit);
                m_busy = true;
                m_pending = true;
                // The block still passes through the engine, so it is logged and counted like any
                // request; its planned answer is replaced by the refusal.
                m_engine->process(m_id, request, m_session, false);
                send(QByteArray("[ERR]", 6));
                finish(true);
                continue;
            }
            request = m_in.left(nul);
            m_in.remove(0, nul + 1);
        }

        m_busy = true;
        m_pending = true;
        const CardSimEngine::Planned plan = m_engine->process(m_id, request, m_session, isPacket);
        const QByteArray bytes = plan.reply.bytes;
        // For a Reply fault process() has already put the fault's text into the bytes.
        if (!plan.faulted || plan.kind == CardSimFault::Reply) {
            send(bytes);
            finish(true);
            continue;
        }
        const CardSimFault &f = plan.fault;
        switch (plan.kind) {
        case CardSimFault::Delay:
            // m_busy stays set until the timer fires, so requests that come meanwhile wait in
            // m_in. The timer is bound to this object and dies with it.
            QTimer::singleShot(m_engine->scaled(f.delayMs), this, [this, bytes] {
                send(bytes);
                finish(true);
            });
            return;
        case CardSimFault::Split: {
            // A cut beyond the answer sends all of it at once and leaves an empty rest, which
            // send() ignores.
            const int at = qBound(0, f.splitAt, bytes.size());
            const QByteArray rest = bytes.mid(at);
            send(bytes.left(at));
            QTimer::singleShot(m_engine->scaled(f.delayMs), this, [this, rest] {
                send(rest);
                finish(true);
            });
            return;
        }
        case CardSimFault::Trickle:
            trickle(bytes, qMax(1, f.pieceSize), qMax(1, f.pieces), m_engine->scaled(f.delayMs));
            return;
        case CardSimFault::Silence:
            // Nothing is sent, but the request no longer counts as outstanding and the next one is
            // taken at once.
            done();
            m_busy = false;
            continue;
        case CardSimFault::Drop:
        case CardSimFault::Lose:
            done();
            drop();
            return;
        case CardSimFault::Reply:
            break;
        }
    }
}

void CardSimConnection::trickle(QByteArray rest, int pieceSize, int piecesLeft, int intervalMs)
{
    // Sends one piece per step until the pieces or the bytes run out. A 10-byte answer with pieces
    // of 3 bytes and 2 pieces sends 6 bytes, and the other 4 are dropped.
    if (piecesLeft == 1 || rest.size() <= pieceSize)
        done(); // the last piece may complete the answer
    send(rest.left(pieceSize));
    rest.remove(0, pieceSize);
    if (rest.isEmpty() || piecesLeft == 1) {
        finish(false);
        return;
    }
    QTimer::singleShot(intervalMs, this, [this, rest, pieceSize, piecesLeft, intervalMs] {
        trickle(rest, pieceSize, piecesLeft - 1, intervalMs);
    });
}

void CardSimConnection::send(const QByteArray &bytes)
{
    if (!m_device || m_closing || bytes.isEmpty())
        return;
    m_device->write(bytes);
    // Flushed at once, so that the pieces of a split or trickled answer leave separately.
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
        socket->flush();
}

void CardSimConnection::finish(bool answered)
{
    // The count drops before the bytes can reach the client: a client that
    // got its answer may send the next request at once.
    if (answered)
        done();
    m_busy = false;
    // Goes through the event loop because finish() is also called inside the loop of
    // processNext(). If that loop has used up the input by then, the call finds nothing and
    // returns.
    if (!m_in.isEmpty())
        QTimer::singleShot(0, this, &CardSimConnection::processNext);
}

void CardSimConnection::drop()
{
    // Set first, because aborting the socket emits its signals before it returns, and nothing may
    // be sent any more.
    m_closing = true;
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_device.data()))
        socket->abort();
    else if (m_device)
        m_device->close();
    deleteLater();
}
