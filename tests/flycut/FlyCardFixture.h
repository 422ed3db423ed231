#pragma once

// The one-axis flying cut against the card simulator in-process: the cutter's
// fixture (the driver on the simulator handed to the motion-control manager,
// platform 1), waits and the simulator both at time scale 1/20, the relative
// zero (10, 20), the card's programme buffer open, a recording scanner in
// place of the driver, scripted boxes and the log captured.

#include "tests/process/CallRecordingScanner.h"
#include "tests/process/CutterFixture.h"

#include "VarnokTest.h"
#include "common/KWait.h"
#include "flycut/CFlyScan.h"
#include "flycut/FlyCutPara.h"
#include "layers/CUserParaConfig.h"
#include "motion/HIScanner.h"

#include <memory>

class FlyCardFixture : public CutterFixture
{
protected:
    static constexpr double timeScale = 0.05;

    void SetUp() override
    {
        CutterFixture::SetUp();
        KWait::setTimeScale(timeScale);
        sim->setTimeScale(timeScale);
        KCutter::instance()->switchPlatform(1, false);
        card.SetZero(10, 20);
        ASSERT_TRUE(card.OpenBuffer());
        holder = HIScanner::instance();
        previousScanner = *holder;
        *holder = &scanner;
        CUserParaConfig::instance()->setInPlaceTol(0.01);
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();
        sim->clearLog();
    }
    void TearDown() override
    {
        log.reset();
        dialogs.reset();
        *holder = previousScanner;
        CutterFixture::TearDown();
    }

    // Puts the platform's X and Y motors (1 and 2) at machine coordinates.
    void standAt(double x, double y)
    {
        sim->setMotorPosition(1, x * 1000);
        sim->setMotorPosition(2, y * 1000);
    }
    // The requests after the last one equal to mark.
    QList<QByteArray> requestsAfter(const QByteArray &mark) const
    {
        const QList<QByteArray> all = requests();
        return all.mid(all.lastIndexOf(mark) + 1);
    }

    CFlyScan scan;
    CallRecordingScanner scanner;
    HIScanner **holder = nullptr;
    HIScanner *previousScanner = nullptr;
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
};
