#pragma once

// What a simulated laser answers. The engine collects the bytes that arrive
// from the driver and asks its responder for one complete request at a time;
// each laser model gets a responder of its own. Responders run on the
// engine's thread under its lock (change them from elsewhere through
// LaserSimEngine::withResponder).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct LaserSimAnswer
{
    QByteArray bytes; // empty: the laser stays silent
    int delayMs = 0;  // before the answer goes out (scaled by the engine's time scale)
};

class LaserSimResponder
{
public:
    virtual ~LaserSimResponder();

    // Takes the first complete request at the front of input: returns its
    // length in bytes (0 while it is not complete yet) and sets the answer.
    virtual int respond(const QByteArray &input, LaserSimAnswer &answer) = 0;

    // The responder of a name (see names()), or null.
    static std::unique_ptr<LaserSimResponder> create(const QString &name);
    static QStringList names();

    // Bytes as script text and back: \r \n \t \0 \\ and \xHH; other bytes
    // below 0x20 or above 0x7E are written as \xHH.
    static QByteArray decode(const QString &text);
    static QString encode(const QByteArray &bytes);

    // Length of the first line of input with its end ("\r\n", "\n" or a lone
    // "\r" followed by more bytes), 0 when no line is complete.
    static int lineLength(const QByteArray &input);
};
