#pragma once

// The program's motion-control manager (its instance, as the homing, the
// consoles and the watchers use it) set up against an in-process card
// simulator, with its status poll running. Waits are time-scaled.

#include "VarnokTest.h"

#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/MccBinding.h"
#include "motion/TMCCPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <functional>
#include <gtest/gtest.h>

class HomingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        port = sim.listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    }
    void TearDown() override
    {
        manager->stopPoll();
        manager->close();
        KWait::setTimeScale(1.0);
    }

    // Sets the manager up (the machine type first) and starts its poll.
    void startManager(int mode = 0)
    {
        hw->setAxisCtrlMode(mode);
        manager->init();
        sim->clearLog();
    }
    // A travel range of ±range counts around where the motor stands.
    void giveTravel(int motor, double range = 2000.0) { sim->setMotorTravel(motor, -range, range); }

    // Runs the events of this thread until done() holds or ms pass.
    static bool waitFor(const std::function<bool()> &done, qint64 ms = kHangBoundMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return true;
    }

    QList<QByteArray> requests() const { return sim->requests(); }
    int indexOf(const QByteArray &request, int from = 0) const { return requests().indexOf(request, from); }

    CardSimRunner sim;
    quint16 port = 0;
    CHardwareConfig *hw = CHardwareConfig::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
};
