#pragma once

// A card log console against the card simulator, with the parameter store in
// place and the motion-control manager's card open.

#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "motion/MccLog.h"
#include "tools/cardsim/CardSimRunner.h"

#include "VarnokTest.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class CardLogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        storeCreated();
        sim = std::make_unique<CardSimRunner>();
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        (*sim)->clearLog();
    }
    void TearDown() override
    {
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    // Runs right after the store is created, before the card is set up.
    virtual void storeCreated() {}

    static HIMCCBase *card() { return CMotionControlManager::instance()->card(); }
    void setVariables(const std::vector<double> &values)
    {
        for (int i = 0; i < 4; ++i)
            (*sim)->setIVariable(5 + i, values[i]);
    }
    QList<QByteArray> requests() const { return (*sim)->requests(); }
    // Everything the card heard apart from the read-back queries.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : (*sim)->requests())
            if (!QList<QByteArray>{"I5", "I6", "I7", "I8"}.contains(r))
                out << r;
        return out;
    }

    std::unique_ptr<CardSimRunner> sim;
    MccLog log;
};
