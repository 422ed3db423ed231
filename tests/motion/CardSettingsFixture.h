/*
 * Brings up a parameter store, a simulated card and the shared motion manager's card connected to
 * it, so that tests can change settings and compare what the card received. The order matters: the
 * simulator has to listen first, because its port goes into the link settings that the card is
 * then opened with. The card, the managers and the time scale outlive a single test, so TearDown
 * closes or resets what SetUp changed.
 */
#pragma once

// The motor and platform settings against the simulated card: the store
// created, the card opened through the card client on platform 1.

#include "common/KWait.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/machineparams/ParamTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>
#include <memory>

class CardSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        sim = std::make_unique<CardSimRunner>();
        // Port 0 lets the system pick a free port; a result of 0 means listening failed.
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        openCard();
    }
    void TearDown() override
    {
        // Closing sends a last command to the card, so the simulator has to be alive until this is
        // done.
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    HIMCCBase *card() const { return CMotionControlManager::instance()->card(); }
    void openCard()
    {
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        // The platform is chosen before the log is cleared, so tests see none of the traffic from
        // opening.
        CMotionControlManager::instance()->setCurPlatNo(1);
        (*sim)->clearLog();
    }
    QList<QByteArray> speedCommands() const
    {
        QList<QByteArray> out;
        // Keeps assignments such as "I124=100" in the order sent; a query like "I124" has no
        // equals sign and drops out.
        for (const QByteArray &r : (*sim)->requests())
            if (r.startsWith('I') && (r.contains("24=") || r.contains("25=")))
                out << r;
        return out;
    }
    bool waitStill(int motor)
    {
        return QTest::qWaitFor([&] { return !(*sim)->isMotorMoving(motor); }, 3000);
    }
    void platform(int no)
    {
        // The motion manager and the platform settings each hold a current platform number, and
        // both have to agree.
        CMotionControlManager::instance()->setCurPlatNo(no);
        PlatformSettingParameter::instance()->setCurPlatNo(no);
    }

    std::unique_ptr<CardSimRunner> sim;
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    CMotorParaManager *motorManager = CMotorParaManager::instance();
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    CPlatformParaManager *platManager = CPlatformParaManager::instance();
};

// The manual and homing speeds of the eight axes with the motor defaults, as
// the card receives them.
inline const QList<QByteArray> defaultSpeeds{
    "I124=100", "I224=100", "I324=10", "I424=100", "I524=100", "I624=100", "I724=10", "I824=100",
    "I125=20",  "I225=20",  "I325=10", "I425=20",  "I525=20",  "I625=20",  "I725=10", "I825=20"};
