#pragma once

// Process control running whole jobs: the program's process control, cutter
// and repeat worker over the simulated card, the real scanner driver packing
// its lines into the card's galvo buffer, a recording laser in the holder and
// scripted boxes. The job is a split job in the current document: block frames
// on the block layer and squares on layer 3 carrying their block keys, which
// the start decodes. Besides the lamps and the buzzer (ports 0..3) the IO map
// wires vacuum (4), blowing (5), cut finished (7) and the optical path (8).
// The flying cut is a stand-in the tests set; the mark locator is what the
// test binary plugs in (nothing located, unless a test plugs a stand-in).

#include "BlockMarkingFixture.h"
#include "CutterRunSupport.h"
#include "RecordingLaser.h"
#include "VarnokTest.h"

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "lasers/CLaserHolder.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "tests/jobedit/BlockTestSupport.h"
#include "tests/jobedit/FlyingCutStandIn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <functional>
#include <memory>

class ProcessRunFixture : public BlockMarkingFixture
{
protected:
    static constexpr double kHead = 10.0;
    static constexpr int vacuumPort = 4;
    static constexpr int blowPort = 5;
    static constexpr int cutFinishedPort = 7;
    static constexpr int opticalPathPort = 8;
    static constexpr int redBit = 1 << 0;
    static constexpr int yellowBit = 1 << 1;
    static constexpr int greenBit = 1 << 2;
    static constexpr int buzzerBit = 1 << 3;
    static constexpr int cutFinishedBit = 1 << cutFinishedPort;
    // The card simulator's clock: its delays pass a thousand times faster.
    static constexpr double simTimeScale = 0.001;

    void SetUp() override
    {
        BlockMarkingFixture::SetUp();
        QList<int> outputs = hw->gpioOutput();
        outputs[4] = vacuumPort;
        outputs[5] = blowPort;
        outputs[19] = cutFinishedPort;
        outputs[20] = opticalPathPort;
        hw->setGpioOutput(outputs);
        fastMotors();
        sim->setTimeScale(simTimeScale);
        sim->setIVariable(30, 1);
        sim->setGalvoDrainRate(1e5);
        CutterRunSupport::configureGalvoRun(kHead);
        PlatformSettingParameter *p = PlatformSettingParameter::instance();
        p->setCutRangeLeft(0);
        p->setCutRangeRight(600);
        p->setCutRangeBottom(0);
        p->setCutRangeTop(400);
        for (int k = 1; k <= 12; ++k) {
            setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1, k);
            setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1, k);
            setLayer(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 0.0, k);
            setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, false, k);
            setLayer(&LayerParameter::processMode, &LayerParameter::setProcessMode, 0, k);
        }
        // Motor flag set 2 writes "I124=111", set 3 "I124=333".
        MotorSettingParameter::instance()->setMotorSpeedX(QStringLiteral("111"));
        MotorSettingParameter::instance()->setMotorManualSpeedX(QStringLiteral("333"));
        MotorSettingParameter::instance()->setMotorSpeedZ(QStringLiteral("30"));
        driver = makeDriver();
        useScanner(driver.get());
        savedLaser = CLaserHolder::instance()->laser1;
        CLaserHolder::instance()->laser1 = &laser;
        KDrawingView::instance(); // on this thread, before a run repaints it
        KCutter::instance()->init();
        KCutter::instance()->switchPlatform(1);
        process->init();
        resetSwitches();
        KDocumentManager::instance()->clearEntities();
        sim->clearLog();
        sim->clearExecutionLog();
    }
    void TearDown() override
    {
        endRun();
        useScanner(&recorder);
        driver.reset();
        CLaserHolder::instance()->laser1 = savedLaser;
        resetSwitches();
        KDocumentManager::instance()->clearEntities();
        CDataModelManger::instance()->clearBlockLists();
        for (KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            grid.clear();
        BlockMarkingFixture::TearDown();
    }

    // An idle machine whose checks pass and that cuts the whole job.
    void resetSwitches()
    {
        CGlobalParameter *global = CGlobalParameter::instance();
        for (auto set : {&CGlobalParameter::setMixCut, &CGlobalParameter::setSafetyDoorCheck,
                         &CGlobalParameter::setOpticalGrating, &CGlobalParameter::setBeepOnCutFinished,
                         &CGlobalParameter::setAutoPullout, &CGlobalParameter::setShowMsgOnCutFinished,
                         &CGlobalParameter::setNoAllProcess, &CGlobalParameter::setCheckMarkLocBeforeCut,
                         &CGlobalParameter::setBlow, &CGlobalParameter::setUseVacuumAdsorb,
                         &CGlobalParameter::setSyncLocatorCut, &CGlobalParameter::setNoAutoLocAsRepeatCut,
                         &CGlobalParameter::setUseOneMarkLocator, &CGlobalParameter::setUseBlockCutByLayer})
            (global->*set)(false);
        // Every run cuts the whole job: a run's end deselects it.
        global->setNoAllProcess(true);
        global->setNoUseAxisZ(false);
        hw->setHaveAxisZ(true);
        CUserParaConfig *user = CUserParaConfig::instance();
        user->setCheckProcessFinishHome(false);
        user->setUseAutoProcess(false);
        user->setCutCount(0);
        flyingCut.platFly = false;
        flyingCut.cutType = 0;
        flyingCut.planningIdle = true;
        CutTest::instance()->setTestCut(false);
        process->setEmergencyStopCtrl(true);
        process->setArrayProcessMode(false);
        process->returnToIdle();
    }

    // A block of group 1 centred on (cx, cy) with one 4 mm square on layer
    // 3, selected, both carrying their keys.
    KEntityHandle addBlock(double cx, double cy, int blockIndex, int layer = kLayer, int group = 1)
    {
        KEntityHandle frame = BlockTest::square(cx - 5, cy - 5, 10, CGlobalParameter::instance()->blockLayer);
        frame->setUsrExt({{KBlockKeys::EntType, KBlockKeys::BlockEnt},
                          {KBlockKeys::BlockWidth, 10.0},
                          {KBlockKeys::BlockHeight, 10.0},
                          {KBlockKeys::RowIndex, 1},
                          {KBlockKeys::ColIndex, blockIndex + 1},
                          {KBlockKeys::BlockIndex, blockIndex},
                          {KBlockKeys::BlockGroup, group}});
        KDocumentManager::instance()->addEntity(frame);
        KEntityHandle square = BlockTest::square(cx - 2, cy - 2, 4, layer);
        square->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                           {KBlockKeys::EntInblockPosIndex, blockIndex},
                           {KBlockKeys::BlockGroupIndex, group}});
        square->setFlag(KEntity::Selected, true);
        KDocumentManager::instance()->addEntity(square);
        return square;
    }

    // Starts the job as the start button does and waits for the worker's end.
    // The machine homed ("回零"), jogged to (x, y) mm and its zero set there
    // ("设置零点").
    void homeAndSetZero(double x, double y)
    {
        for (int motor = 1; motor <= 3; ++motor)
            sim->setMVariable(motor * 100 + 3, 1);
        sim->setMotorPosition(1, x * 1000);
        sim->setMotorPosition(2, y * 1000);
        process->setZero();
    }
    void startAndWait()
    {
        process->startProcess();
        waitForWorker();
    }
    void waitForWorker()
    {
        EXPECT_TRUE(process->repeatWorker->waitHandlingEvents(kHangBoundMs));
        // What the worker's end queued for this thread (the cutter's end, the
        // finished message) arrives.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Handles this thread's events until done() holds (false after kHangBoundMs).
    static bool pumpUntil(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kHangBoundMs)
                return false;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        return true;
    }
    // A run still going is stopped and its end taken.
    void endRun()
    {
        process->setProcessStopRequested(true);
        KCutter::instance()->stop();
        EXPECT_TRUE(process->repeatWorker->waitHandlingEvents(kHangBoundMs));
        KCutter::instance()->wait();
        QCoreApplication::sendPostedEvents();
    }

    struct Buttons
    {
        bool start, stop, pause, resume;
        bool operator==(const Buttons &o) const
        {
            return start == o.start && stop == o.stop && pause == o.pause && resume == o.resume;
        }
    };
    Buttons buttons() const
    {
        return {process->startBtn(), process->stopBtn(), process->pauseBtn(), process->continueBtn()};
    }
    int outputWord() const { return sim->gpOut(1); }
    bool output(int port) const { return (outputWord() >> port) & 1; }
    // Galvo lines the laser was on for, and the X axis positions they were cut at.
    QList<double> litAxisPositions() const
    {
        QList<double> at;
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer == 1 && e.line.startsWith("G01") && e.laserOn && !at.contains(e.axis1))
                at << e.axis1;
        }
        return at;
    }
    // The motor flag sets applied, in order (2 or 3).
    QList<int> motorFlagSets() const
    {
        QList<int> sets;
        for (const QByteArray &r : requests()) {
            if (r == "I124=111")
                sets << 2;
            else if (r == "I124=333")
                sets << 3;
        }
        return sets;
    }
    // The lamps of the output words written, in order: 'R', 'G', 'Y' for
    // each lamp that is on.
    QStringList lampPatterns() const
    {
        QStringList patterns;
        for (int word : outputWrites()) {
            QString p;
            p += (word & redBit) ? QStringLiteral("R") : QString();
            p += (word & greenBit) ? QStringLiteral("G") : QString();
            p += (word & yellowBit) ? QStringLiteral("Y") : QString();
            if (patterns.isEmpty() || patterns.last() != p)
                patterns << p;
        }
        return patterns;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const KInteraction::MessageRequest &r : dialogs.messages())
            texts << r.text;
        return texts;
    }

    CProcessAction *process = CProcessAction::instance();
    FlyingCutStandIn &flyingCut = FlyingCutStandIn::plugged();
    std::unique_ptr<MCC_ORV_SCANSDG> driver;
    RecordingLaser laser;
    HILaser *savedLaser = nullptr;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};
