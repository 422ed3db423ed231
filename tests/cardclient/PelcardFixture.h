#pragma once

// A card simulator on its own thread and slot 1 of the card client connected
// to it over TCP on 127.0.0.1.

#include "cardclient/Pelcard.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

class PelcardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        ASSERT_EQ(mcc_config(1, MCC_MODE_TCP, port, "127.0.0.1"), 0);
        ASSERT_EQ(mcc_open(1), 0);
    }
    void TearDown() override { mcc_close(1); }

    // The card's reply to a request over slot 1, "<failed>" when the exchange failed.
    static QByteArray ask(const QByteArray &request)
    {
        char reply[256] = {};
        if (mcc_get_response(1, request.constData(), reply, sizeof reply) != 0)
            return "<failed>";
        return QByteArray(reply);
    }

    // Requests the card has seen so far.
    QList<QByteArray> requests() const { return sim->requests(); }

    static CardSimFault fault(CardSimFault::Kind kind, const QByteArray &match = QByteArray(), int skip = 0)
    {
        CardSimFault f;
        f.kind = kind;
        f.match = match;
        f.skip = skip;
        return f;
    }
    static CardSimFault replyWith(const QByteArray &reply, const QByteArray &match = QByteArray())
    {
        return CardSimFault::answer(match, reply);
    }

    CardSimRunner sim;
    quint16 port = 0;
};
