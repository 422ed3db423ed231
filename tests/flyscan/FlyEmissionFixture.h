#pragma once

// The library's implementation object over the tests' card object and a card
// simulator: SetInitPara as a caller does it (1000 counts per mm), one layer
// with usable speeds, and the galvo lines the card received.

#include "FlyMessageBoxes.h"
#include "PelcardFlyMcc.h"
#include "cardclient/Pelcard.h"
#include "flyscan/FlyScan2D.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>
#include <memory>

class FlyEmissionTest : public ::testing::Test
{
protected:
    using Lines = QList<QByteArray>;

    void SetUp() override
    {
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        card = PelcardFlyMcc::connected(port);
        ASSERT_TRUE(card);
        para.pMCC = card.get();
        para.DevicePara.nCaliFactor = 1000;
        fly.SetInitPara(para);
        layer.fJumpSpeed = 2000;
        layer.fMarkSpeed = 500;
        layer.nJumpDelay = 100;
        layer.nMarkDelay = 40;
        layer.nLaserOnDelay = 7;
        layer.nLaserOffDelay = 3;
        layer.nFreq = 20000;
        layer.fPower = 30;
        FlyMessageBoxes::clear();
    }
    void TearDown() override { mcc_close(1); }

    // Opens the galvo buffer and forgets what that sent.
    void begin()
    {
        ASSERT_TRUE(fly.pScanner->BeginBuffer());
        sim->clearLog();
        sim->clearGalvoLines();
    }
    // Sends the open packet and answers the galvo lines received since the
    // last call.
    Lines flushed()
    {
        EXPECT_TRUE(fly.pScanner->FlushPacket());
        const Lines lines = sim->galvoLines();
        sim->clearGalvoLines();
        return lines;
    }

    CardSimRunner sim;
    quint16 port = 0;
    std::unique_ptr<PelcardFlyMcc> card;
    NS_ORV_OFS2::TFlyPara para;
    NS_ORV_OFS2::TLayerPara layer{};
    NS_ORV_OFS2::FlyScan2D fly;
};
