#pragma once

// Process control over the card simulator with the cutter of the program:
// the IO map with the vacuum and cut-finished outputs, a machine whose
// checks all pass (a block frame in the document, every switch off, the
// emergency stop released) and scripted boxes.

#include "CutterFixture.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "tests/jobedit/FlyingCutStandIn.h"
#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>
#include <ostream>


// Output ports beyond the lamps and the buzzer (ports 0..3).
constexpr int vacuumPort = 4;
constexpr int cutFinishedPort = 7;
// Input ports of the light curtain and the safety door.
constexpr int curtainPort = 8;
constexpr int doorPort = 9;

constexpr int redBit = 1 << 0;
constexpr int yellowBit = 1 << 1;
constexpr int greenBit = 1 << 2;
constexpr int buzzerBit = 1 << 3;
constexpr int cutFinishedBit = 1 << cutFinishedPort;

struct Buttons
{
    bool start, stop, pause, resume;
    bool operator==(const Buttons &o) const
    {
        return start == o.start && stop == o.stop && pause == o.pause && resume == o.resume;
    }
};

inline void PrintTo(const Buttons &b, std::ostream *os)
{
    *os << "start " << b.start << ", stop " << b.stop << ", pause " << b.pause << ", continue " << b.resume;
}

class ProcessControl : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        QList<int> outputs = hw->gpioOutput();
        outputs[4] = vacuumPort;
        outputs[19] = cutFinishedPort;
        hw->setGpioOutput(outputs);
        inputs = hw->gpioInput();
        hw->setReturnHomeTimeOut(2);
        KCutter::instance()->init();
        KCutter::instance()->switchPlatform(1);
        process->init();
        baseline();
        freshDialogs();
    }
    void TearDown() override
    {
        dialogs.reset();
        baseline();
        CutterFixture::TearDown();
    }

    // An idle machine whose checks all pass: no switch set, a block frame in
    // the document, the emergency stop released.
    void baseline()
    {
        CGlobalParameter *global = CGlobalParameter::instance();
        global->setSafetyDoorCheck(false);
        global->setOpticalGrating(false);
        global->setMixCut(false);
        global->setNoUseAxisZ(false);
        global->setBeepOnCutFinished(false);
        global->setAutoPullout(false);
        global->setShowMsgOnCutFinished(false);
        CUserParaConfig *user = CUserParaConfig::instance();
        user->setCheckProcessFinishHome(false);
        user->setUseAutoProcess(false);
        user->setCutCount(0);
        FlyingCutStandIn &fly = FlyingCutStandIn::plugged();
        fly.platFly = false;
        fly.cutType = 0;
        fly.planningIdle = true;
        fly.prepared = false;
        CDataModelManger::instance()->setDataReadySucceed(false);
        hw->setHaveAxisZ(false);
        hw->setGpioInput(inputs);
        CutTest::instance()->setTestCut(false);
        CutTest::instance()->setPulloutFinsh(false);
        process->setEmergencyStopCtrl(true);
        process->setArrayProcessMode(false);
        process->setBtnProcessStatus(false);
        process->setStartBtn(true);
        KDocumentManager::instance()->clearEntities();
        KEntityHandle frame(new KEntityCircle(0, 0, 10, 0, false));
        frame->setLayer(CGlobalParameter::instance()->blockLayer);
        KDocumentManager::instance()->addEntity(frame);
        sim->clearFaults();
        sim->setGpIn(1, 0);
        sim->setGpOut(1, 0);
        sim->clearLog();
    }

    Buttons buttons() const
    {
        return {process->startBtn(), process->stopBtn(), process->pauseBtn(), process->continueBtn()};
    }
    void setButtons(const Buttons &b)
    {
        process->setStartBtn(b.start);
        process->setStopBtn(b.stop);
        process->setPauseBtn(b.pause);
        process->setContinueBtn(b.resume);
    }
    // Wires input function to port (active at level) and sets the port's bit.
    void wireInput(int function, int port, int level, bool bit)
    {
        QList<int> wired = inputs;
        wired[function] = port;
        hw->setGpioInput(wired);
        QList<int> levels = hw->gpioInputlevel();
        levels[function] = level;
        hw->setGpioInputlevel(levels);
        sim->setGpIn(1, bit ? 1 << port : 0);
    }
    // The last output word written, or -1.
    int lastOutputWord() const
    {
        const QList<int> words = outputWrites();
        return words.isEmpty() ? -1 : words.last();
    }
    // A new script: the old one goes first, so that it cannot put back the
    // handler it replaced over the new one.
    void freshDialogs()
    {
        dialogs.reset();
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    }
    // Automatic production on a machine type that hands the job to nobody:
    // a start ends where the job would be handed over.
    void stopAtTheHandOff()
    {
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setAxisCtrlMode(4);
    }
    QTimer *timer(const char *name) const { return process->findChild<QTimer *>(QLatin1String(name)); }
    QList<KInteraction::MessageRequest> boxes() const { return dialogs->messages(); }
    // Queued deliveries reach their slots.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    CProcessAction *process = CProcessAction::instance();
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    QList<int> inputs;
};
