#pragma once

// A fresh cutter over the program's motion-control manager, whose card is a
// driver connected to an in-process card simulator (no status poll). The IO
// map wires output functions 0 red, 1 yellow, 2 green and 3 buzzer to ports
// 0..3, and input functions 29 and 30 to ports 5 and 6 (active high).

#include "tests/motion/CardFixture.h"

#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"

#include <QByteArray>
#include <QList>
#include <QVector>

class CutterFixture : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        QList<int> outputs = QVector<int>(21, -1).toList();
        for (int f = 0; f <= 3; ++f)
            outputs[f] = f;
        hw->setGpioOutput(outputs);
        QList<int> inputs = QVector<int>(31, -1).toList();
        inputs[29] = 5;
        inputs[30] = 6;
        hw->setGpioInput(inputs);
        hw->setGpioInputlevel(QVector<int>(31, 1).toList());
        openCard(0);
    }
    void TearDown() override
    {
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }

    // (Re)opens the card in a platform mode and hands it to the manager.
    void openCard(int mode)
    {
        card.Close();
        unbindMccLibrary();
        hw->setAxisCtrlMode(mode);
        ASSERT_TRUE(open(record(mode)));
        manager->setCard(&card);
        manager->setCurPlatNo(1);
    }

    // The GP output words written ("M39=<v>"), in order.
    QList<int> outputWrites() const
    {
        QList<int> words;
        for (const QByteArray &r : requests())
            if (r.startsWith("M39="))
                words << r.mid(4).toInt();
        return words;
    }
    int count(const QByteArray &request) const { return requests().count(request); }
    // The last target sent to a motor, in counts; empty when none was.
    QByteArray target(int motor) const
    {
        const QByteArray prefix = "#" + QByteArray::number(motor) + "j=";
        QByteArray last;
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                last = r.mid(prefix.size());
        return last;
    }
    int countPrefix(const QByteArray &prefix) const
    {
        int n = 0;
        for (const QByteArray &r : requests())
            n += r.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // A motor that takes its moves but never arrives.
    void holdMotor(int motor)
    {
        sim->setIVariable(motor * 100 + 24, 0);
        QString reply;
        card.GetResponseText(QStringLiteral("#%1j=%2").arg(motor).arg(sim->motorPosition(motor) + 1000), reply);
    }
    // Motors that arrive at once.
    void fastMotors()
    {
        for (int motor = 1; motor <= 8; ++motor)
            sim->setIVariable(motor * 100 + 24, 1e7);
    }

    CHardwareConfig *hw = CHardwareConfig::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    KCutter cutter;
};
