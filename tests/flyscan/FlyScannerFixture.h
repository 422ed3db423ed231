#pragma once

// The library's scanner over the tests' card object, which talks to a card
// simulator on its own thread through the real card client on slot 1. The
// record is the one the library builds: packets on, laser control mode 2,
// identity heads, 1000 counts per mm.

#include "PelcardFlyMcc.h"
#include "cardclient/Pelcard.h"
#include "flyscan/MCC_ORV_SCANSDG.h"
#include "flyscan/TOrvScanPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>
#include <memory>

// The driver with its state open to the tests.
class OpenScanner : public NS_ORV_OFS2::MCC_ORV_SCANSDG
{
public:
    using MCC_ORV_SCANSDG::m_curX;
    using MCC_ORV_SCANSDG::m_curY;
    using MCC_ORV_SCANSDG::m_extra;
    using MCC_ORV_SCANSDG::m_laserPolarity;
    using MCC_ORV_SCANSDG::m_packetLength;
};

class FlyScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        card = PelcardFlyMcc::connected(port);
        ASSERT_TRUE(card);
        para.pMCC = card.get();
        para.nPackLines = 1;
        para.nLaserCtrlMode = 2;
        para.nCaliFactor = 1000;
        ASSERT_TRUE(scanner.SetScanPara(para));
    }
    void TearDown() override
    {
        mcc_close(1);
        // A short receive bound set by a test must not reach later tests of the process.
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    }

    // Opens the galvo buffer and forgets what that sent.
    void begin()
    {
        ASSERT_TRUE(scanner.BeginBuffer());
        sim->clearLog();
        sim->clearGalvoLines();
    }
    // Sends the open packet and forgets what the card received so far.
    void sent()
    {
        ASSERT_TRUE(scanner.FlushPacket());
        sim->clearLog();
        sim->clearGalvoLines();
    }
    // Sends the open packet and answers the galvo lines the card has.
    QList<QByteArray> flushed()
    {
        EXPECT_TRUE(scanner.FlushPacket());
        return sim->galvoLines();
    }
    QList<QByteArray> requests() const { return sim->requests(); }

    static CardSimFault replyWith(const QByteArray &reply, const QByteArray &match, int times = 1)
    {
        return CardSimFault::answer(match, reply, times);
    }

    CardSimRunner sim;
    quint16 port = 0;
    std::unique_ptr<PelcardFlyMcc> card;
    NS_ORV_OFS2::TOrvScanPara para;
    OpenScanner scanner;
};
