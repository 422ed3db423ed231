#pragma once

// The keyword dialect of the Optowave and INNGU UV lasers: "?KEY\r\n" asks a
// value, "KEY=<integer>\r\n" sets one and is answered "OK\r\n". Settings are
// kept and answered to the matching query as a bare number ("50000\r\n").
// Unknown keywords, read-only keywords and malformed requests get
// "ERROR\r\n". Refusals ("LOCAL\r\n", "ERROR 12 INTERLOCK\r\n", any bytes)
// can be scripted for requests that begin with a given text; a refused
// setting is not kept. With a minimum reply length (8 for the AOPICO) every
// shorter answer is padded with spaces before its line end.

#include "tools/lasersim/LaserSimResponder.h"

#include <QList>
#include <QMap>
#include <QSet>

class LaserSimUvKeyword : public LaserSimResponder
{
public:
    explicit LaserSimUvKeyword(int minimumReply = 0);

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The keyword's value as the laser holds it ("" when unknown).
    QByteArray value(const QByteArray &keyword) const { return m_values.value(keyword); }
    // Sets any keyword, the read-only ones (TDI, T1S, STA) included.
    void setValue(const QByteArray &keyword, const QByteArray &value) { m_values[keyword] = value; }

    // Answers requests that begin with match (empty: every request) with
    // reply instead, times times (-1: for ever). The latest refusal added wins.
    void refuse(const QByteArray &match, const QByteArray &reply, int times = -1);
    void clearRefusals() { m_refusals.clear(); }

private:
    QByteArray answerTo(const QByteArray &line);
    QByteArray padded(const QByteArray &body) const;

    struct Refusal
    {
        QByteArray match;
        QByteArray reply;
        int times;
    };
    int m_minimumReply;
    QMap<QByteArray, QByteArray> m_values;
    QSet<QByteArray> m_readOnly;
    QList<Refusal> m_refusals;
};
