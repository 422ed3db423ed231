#pragma once

// A responder from a table of request bytes -> reply bytes. The longest
// scripted request that begins the input is taken and answered. Input that no
// script entry can become is taken up to its line end and answered with the
// fallback reply, empty by default (silence); without a line end it waits
// (the engine drops input that stood unanswered for a while).

#include "tools/lasersim/LaserSimResponder.h"

#include <QList>

class LaserSimScriptedResponder : public LaserSimResponder
{
public:
    void setReply(const QByteArray &request, const QByteArray &reply, int delayMs = 0);
    void setFallback(const QByteArray &reply, int delayMs = 0);
    void clear();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

private:
    struct Entry
    {
        QByteArray request;
        LaserSimAnswer answer;
    };
    QList<Entry> m_entries;
    LaserSimAnswer m_fallback;
};
