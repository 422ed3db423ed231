// The input watcher's handlers with the program's process control, array
// process, test cut and cutter behind them: inputs on the simulated card that
// start, stop, pause and resume real work, and the alarms' lamps and boxes.

#include "tests/motion/InputWatcherFixture.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "layers/CArrayProcess.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"

#include <QSignalSpy>

class InputHandlers : public InputHandling
{
protected:
    // A job runs (as process control shows it).
    void jobRuns() { process->setStartBtn(false); }

    CProcessAction *process = CProcessAction::instance();
    CArrayProcess *array = CArrayProcess::instance();
};

TEST_F(InputHandlers, EmergencyStopTurnsTheControlsOffBeforeItsBox)
{
    inputs[4] = 3;
    inputs[0] = 0;
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    VarnokTest::MessageCapture messages;
    bool controlsAtBox = true;
    const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        if (r.text == QStringLiteral("急停按下，请处理")) {
            controlsAtBox = process->startBtn() || process->enableProcessBtnCtrl() || process->emergencyStopCtrl()
                            || process->enableMarkLocateBtnCtrl() || array->startBtn() || array->enableMainBtnCtrl();
            // The start input pressed while the box shows.
            setInput(0, true);
            waitFor([&] { return messages.contains(QStringLiteral("按钮按下开始")); });
        }
        return QMessageBox::Ok;
    });

    drive(3, true);
    ASSERT_TRUE(waitFor([&] { return messages.contains(QStringLiteral("按钮按下开始")); }));
    KInteraction::setMessageHandler(scripted);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(requests().contains("#" + QByteArray::number(n) + "k")) << n;
    EXPECT_FALSE(controlsAtBox);
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(messages.contains(QStringLiteral("急停按钮按下")));

    sim->clearLog();
    drive(3, false);
    EXPECT_TRUE(requests().contains("a"));
    EXPECT_TRUE(process->startBtn() && process->enableProcessBtnCtrl() && process->emergencyStopCtrl()
                && process->enableMarkLocateBtnCtrl() && array->startBtn() && array->enableMainBtnCtrl());
}

TEST_F(InputHandlers, EmergencyStopSwitchedOffDoesNothing)
{
    global->setHaveEmergencyStop(false);
    inputs[4] = 3;
    start(true);
    drive(3, true);
    drive(3, false);
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.endsWith("k") || r == "a") << r.constData();
    EXPECT_TRUE(process->startBtn());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char(',')).toStdString();
}

TEST_F(InputHandlers, LightCurtain)
{
    inputs[2] = 6;
    start(true);

    // Idle, no motor moving: nothing.
    drive(6, true);
    drive(6, false);
    EXPECT_FALSE(requests().contains("a"));
    EXPECT_TRUE(boxes.messages().isEmpty());

    // A motor moving outside a job: the motion is aborted, nothing paused.
    sim->setIVariable(100, 1);
    manager->card()->SendCommand(QStringLiteral("#1j+"));
    sim->clearLog();
    drive(6, true);
    EXPECT_EQ(requests().count("a"), 2); // "a" and the abort
    EXPECT_FALSE(process->continueBtn());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("光栅打开，暂停加工")});

    // Cleared during a job: the box, then the job resumes.
    jobRuns();
    drive(6, false);
    EXPECT_EQ(boxTexts().last(), QStringLiteral("光栅关闭"));
    EXPECT_TRUE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
}

TEST_F(InputHandlers, LightCurtainStopsHomingFirst)
{
    inputs[2] = 6;
    hw->setHaveAxisZ(false);
    start(true);
    sim->setIVariable(100, 1); // motor 1 active: its move counts
    sim->setLimitFlagDelay(1, -1); // homing goes on until stopped
    ASSERT_TRUE(manager->returnHome(false));
    ASSERT_TRUE(waitFor([this] { return requests().contains("#1j-"); }));
    drive(6, true);
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("光栅打开，停止回零"), QStringLiteral("光栅打开，暂停加工")}));
    EXPECT_TRUE(waitFor([this] { return !manager->isReturningHome(); }));
    EXPECT_EQ(manager->strReturnHome(), QStringLiteral("   回    零"));
}

TEST_F(InputHandlers, ButtonsAndDoor)
{
    inputs[0] = 0;
    inputs[1] = 1;
    inputs[3] = 2;
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    QSignalSpy stopped(process, &CProcessAction::stopTotalTime);
    VarnokTest::MessageCapture messages;

    drive(1, true); // stop while idle: logged only
    EXPECT_TRUE(messages.contains(QStringLiteral("按钮按下停止")));
    EXPECT_EQ(stopped.count(), 0);

    jobRuns();
    drive(0, true); // start while a job runs: logged only
    EXPECT_TRUE(messages.contains(QStringLiteral("按钮按下开始")));
    EXPECT_EQ(started.count(), 0);

    // The door during an array run stops it with its alarm; closed again it
    // restarts nothing.
    process->setArrayProcessMode(true);
    array->setStartBtn(false);
    drive(2, true);
    EXPECT_TRUE(array->startBtn());
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("安全门打开，停止加工")));
    drive(2, false);
    EXPECT_TRUE(array->startBtn());
    EXPECT_FALSE(array->pauseBtn());
    EXPECT_FALSE(messages.contains(QStringLiteral("继续加工")));

    global->setSafetyDoorCheck(false);
    array->pauseArrayCut();
    drive(2, true);
    drive(2, false);
    EXPECT_TRUE(array->continueBtn()); // untouched
}

TEST_F(InputHandlers, StartStartsTheJobWhenIdle)
{
    inputs[0] = 0;
    for (int motor = 1; motor <= 3; ++motor)
        sim->setMVariable(motor * 100 + 3, 1); // homed, as the start checks
    // A block job, which the start checks ask for.
    KEntityHandle frame(new KEntityCircle(0, 0, 10, 0, false));
    frame->setLayer(CGlobalParameter::instance()->blockLayer);
    KDocumentManager::instance()->addEntity(frame);
    start(true);
    QSignalSpy started(process, &CProcessAction::startTotalTime);
    drive(0, true);
    EXPECT_EQ(started.count(), 1) << boxTexts().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(sim->gpOut(1) & (1 << 14)); // green
    EXPECT_FALSE(sim->gpOut(1) & (1 << 13));
    // The run it started ends before the test does.
    EXPECT_TRUE(process->repeatWorker->waitHandlingEvents(kHangBoundMs));
    KDocumentManager::instance()->clearEntities();
}

TEST_F(InputHandlers, AlarmsStopTheJobAndShowTheirBoxes)
{
    const struct
    {
        int function;
        const char *text;
    } cases[] = {{7, "激光器报警，停止加工"}, {9, "水箱报警，停止加工"}, {10, "气压报警，停止加工"}};
    for (int i = 0; i < 3; ++i)
        inputs[cases[i].function] = i;
    start(true);
    for (int i = 0; i < 3; ++i) {
        jobRuns();
        QSignalSpy stopped(process, &CProcessAction::stopTotalTime);
        int redDuringBox = -1;
        const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &) {
            redDuringBox = sim->gpOut(1) & (1 << 12) ? 1 : 0;
            return QMessageBox::Ok;
        });
        drive(i, true);
        EXPECT_EQ(stopped.count(), 1) << cases[i].text;
        EXPECT_TRUE(process->startBtn());
        EXPECT_EQ(redDuringBox, 1) << cases[i].text;
        // After the box: idle lamps, buzzer off.
        EXPECT_EQ(sim->gpOut(1) & 0xF000, 1 << 13) << cases[i].text;
        KInteraction::setMessageHandler(scripted);
        drive(i, false); // clearing does nothing
        EXPECT_EQ(stopped.count(), 1);
    }
}

TEST_F(InputHandlers, MotorAlarmDuringATestCutStopsIt)
{
    sim->setIVariable(102, 1);
    start(true);
    jobRuns();
    CutTest::instance()->setTestCut(true);
    VarnokTest::MessageCapture messages;
    bool loggedBeforeBox = false;
    const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        if (r.text == QStringLiteral("电机异常停止加工"))
            loggedBeforeBox = messages.contains(QStringLiteral("1轴掉使能，请检查电机"));
        return QMessageBox::Ok;
    });
    manager->card()->SendCommand(QStringLiteral("#1k"));
    ASSERT_TRUE(waitEntries(1));
    ASSERT_TRUE(waitFor([&] { return !CutTest::instance()->testCut(); }));
    QCoreApplication::processEvents();
    KInteraction::setMessageHandler(scripted);
    EXPECT_TRUE(loggedBeforeBox);
    EXPECT_TRUE(process->startBtn());
}
