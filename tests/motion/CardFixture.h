#pragma once

// A card simulator on its own thread and the card driver pointed at it
// through the program's card-link settings, with the built card client bound
// by its path. Waits are skipped unless a test sets a time scale.

#include "common/KWait.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/TTestMccPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QThread>
#include <gtest/gtest.h>

class CardFixture : public ::testing::Test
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
        card.Close();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }

    // The program's record: the link from the settings, 1000 counts per unit.
    static TTestMccPara record(int mode = 0)
    {
        TTestMccPara p;
        p.nPlatMode = mode;
        for (double &scale : p.fAxisScale)
            scale = 1000.0;
        p.readCardLink();
        return p;
    }
    // SetPara, Config and Open; the simulator's log starts empty afterwards.
    bool open(const TMCCPara &p)
    {
        const bool ok = card.SetPara(p) && card.Config() && card.Open();
        sim->clearLog();
        return ok;
    }
    bool open(int mode = 0) { return open(record(mode)); }

    QList<QByteArray> requests() const { return sim->requests(); }
    QByteArray reply(const QString &command)
    {
        QString text;
        card.GetResponseText(command, text);
        return text.toUtf8();
    }
    // Waits (bounded) until the motor stands.
    bool waitStill(int motor, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (sim->isMotorMoving(motor)) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(1);
        }
        return true;
    }

    // Waits (bounded) until the simulator has no connection left.
    bool waitDisconnected(int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (sim->connectionCount() != 0) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // Threads of this process.
    static int threadCount()
    {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    }

    CardSimRunner sim;
    quint16 port = 0;
    MCC_TEST_BASIC card;
};
