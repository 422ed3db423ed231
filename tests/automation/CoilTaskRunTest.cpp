// The coil task manager's production run on the simulated card: the laser
// passes scripted in place of process control's run, the cut-head workers
// pulling and cutting on the simulated lanes, the queue and its list file
// counted down piece by piece, the pauses, sections, tails, refusals and
// failures, and the machine back to idle after every end. Drawings are
// written by ezdxf; boxes are answered on the test's (GUI) thread.

#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "automation/KCoilProductionLog.h"
#include "common/KInteraction.h"
#include "documents/KDocumentManager.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CPowerCheckNew.h"

#include "CoilIoMap.h"
#include "GuiTaskTable.h"
#include "tests/automation/CoilDrawingSupport.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>

using namespace CoilDrawingTest;

namespace {

constexpr int kMaterialBit = 1 << 5; // input function 11 on port 5
constexpr int kBuzzer = 3;
constexpr int kCutFinished = 19;

CCapTaskMgr *mgr()
{
    return CCapTaskMgr::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

CProcessAction *process()
{
    return CProcessAction::instance();
}

QList<CCoilCutHeadWorker *> workers()
{
    return {CLaserCutPullMatrialCallback1::instance(), CLaserCutPullMatrialCallback2::instance()};
}

// The production rows handed to the log database, and its clock.
class RecordingProductionLog : public KCoilProductionLog
{
public:
    void beginTask(const QString &fileName, const QString &, const QString &) override
    {
        QMutexLocker lock(&m_lock);
        m_begun << fileName;
    }
    void recordRow(const QString &processCount, const QString &, const QString &, const QString &,
                   const QString &, const QString &) override
    {
        QMutexLocker lock(&m_lock);
        m_rows << processCount;
    }
    void restartStamp() override
    {
        QMutexLocker lock(&m_lock);
        ++m_restarts;
    }
    QDateTime now() const override
    {
        QMutexLocker lock(&m_lock);
        return m_clock;
    }
    void setClock(int hour, int minute)
    {
        QMutexLocker lock(&m_lock);
        m_clock = QDateTime(QDate(2026, 3, 16), QTime(hour, minute));
    }
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_begun.clear();
        m_rows.clear();
        m_restarts = 0;
        m_clock = QDateTime(QDate(2026, 3, 16), QTime(10, 0));
    }
    QStringList begun() const
    {
        QMutexLocker lock(&m_lock);
        return m_begun;
    }
    QStringList rows() const
    {
        QMutexLocker lock(&m_lock);
        return m_rows;
    }
    int restarts() const
    {
        QMutexLocker lock(&m_lock);
        return m_restarts;
    }

private:
    mutable QMutex m_lock;
    QStringList m_begun, m_rows;
    int m_restarts = 0;
    QDateTime m_clock;
};

RecordingProductionLog &productionLog()
{
    static RecordingProductionLog log;
    return log;
}

// The residue column of each row as the task list file holds it.
QStringList residuesInFile()
{
    QFile file(CapPara::taskListPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList residues;
    const QRegularExpression pluse(QStringLiteral(",Pluse=([^,]*),"));
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        residues << pluse.match(line).captured(1);
    return residues;
}

// Laser passes scripted in place of process control's run: each start
// counts, is first handed to onStart (on the manager's thread), takes the
// next result of the script (succeeded when the script is out) and lasts
// while held is set. The declineAt-th start is declined.
struct ScriptedPasses
{
    QMutex lock;
    QList<bool> results;
    int declineAt = 0;
    std::atomic<int> started{0};
    std::atomic<bool> held{false};
    std::function<void(int)> onStart;
    // The list file's residues and the section number when each pass began.
    QList<QStringList> filesAtStart;
    QList<double> sectionsAtStart;

    void install()
    {
        CCapTaskMgr::setRunHook(
            [this] {
                QMutexLocker guard(&lock);
                const int n = ++started;
                filesAtStart << residuesInFile();
                sectionsAtStart << para()->currentSectionNo.load();
                if (onStart)
                    onStart(n);
                if (n == declineAt)
                    return false;
                process()->setCutSucceeded(results.isEmpty() ? true : results.takeFirst());
                return true;
            },
            [this] { return held.load(); });
    }
};

// Boxes answered on the GUI thread; each is seen with the passes started by
// then and whether the buzzer was sounding.
struct Box
{
    QString text;
    int passes;
    bool buzzer;
};

class CoilTaskRun : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        KWait::setTimeScale(0.05);
        sim->setTimeScale(0.05);
        ParamTest::createStore();
        ASSERT_TRUE(open(record(0)));
        MotorSettingParameter *motor = MotorSettingParameter::instance();
        for (const char *axis : {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"}) {
            motor->setProperty(QByteArray("motorSpeed").append(axis).constData(), QStringLiteral("2000"));
            motor->setProperty(QByteArray("motorManualSpeed").append(axis).constData(), QStringLiteral("1999"));
        }
        for (int m = 1; m <= 8; ++m)
            sim->setIVariable(m * 100 + 24, 2000);
        motion->setCard(&card);
        CHardwareConfig *hardware = CHardwareConfig::instance();
        hardware->setAxisCtrlMode(2);
        hardware->setRightInLeftOut(false);
        wireCoilIo({{11, 5}, {12, 6}});
        setUser("blockWidth", 400);
        setUser("blockHeight", 400);
        setUser("dataZero", 3);
        setUser("layerRelation", 1);
        para()->setWorkMode(0);
        para()->setCoilWidth(200);
        para()->setBackMargin(2);
        para()->setFrontMargin(3);
        para()->setRotate(false);
        para()->setUseOffset(false);
        para()->setUseOrdinateCut(false);
        para()->setFirstZeroX(0);
        para()->setFirstZeroY(0);
        para()->setMultSectionCut(0);
        para()->setSectionLen(30);
        para()->setDistance(200);
        para()->setDistance2(200);
        para()->setDetectKnife(false);
        para()->setCoilToCoil(false);
        para()->setKnifeLast(false);
        para()->setKnifeLastMatrialMode(false);
        para()->setPullOutMatrial(false);
        para()->setUseFinishCountPause(false);
        para()->setFinishFilePause(false);
        para()->setCapCutOnePause(false);
        CPowerCheckNew::instance()->setProcessPowerCheck(false);
        KCoilProductionLog::setProvider([]() -> KCoilProductionLog * { return &productionLog(); });
        productionLog().clear();
        CCapTaskMgr::connectSignals();
        KDocumentManager::instance()->clearEntities();
        CMarkLocatorAction::instance()->modules.clear();
        LayerParameter::instance()->setCtrlEnable(true);
        CGlobalParameter::instance()->setCtrlEnable(true);
        mgr()->tailsValid = false;
        mgr()->tailList1.clear();
        mgr()->tailList2.clear();
        QFile::remove(CapPara::taskListPath());
        m_previous = KInteraction::setMessageHandler([this](const KInteraction::MessageRequest &request) {
            const QList<quint32> words = outputWords();
            m_boxes << Box{request.text, passes.started.load(),
                           !words.isEmpty() && (words.last() & (1u << kBuzzer)) != 0};
            if (onBox)
                onBox(request.text);
            return request.defaultButton;
        });
        passes.install();
        sim->clearLog();
    }
    void TearDown() override
    {
        passes.held = false;
        if (mgr()->isRunning())
            mgr()->stopTask();
        EXPECT_TRUE(ended());
        CCapTaskMgr::setRunHook({}, {});
        KInteraction::setMessageHandler(std::move(m_previous));
        KCutter::instance()->setPause(false);
        process()->setProcessStopRequested(false);
        CMarkLocatorAction::instance()->stopRequested = false;
        KCoilProductionLog::setProvider(nullptr);
        CMarkLocatorAction::instance()->modules.clear();
        motion->setCard(nullptr);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        sim->setTimeScale(1.0);
        CardFixture::TearDown();
    }

    static void setUser(const char *name, const QVariant &value)
    {
        CUserParaManager::instance()->setProperty(name, value);
        CUserParaConfig::instance()->setProperty(name, value);
    }
    // A rectangle of w x h mm.
    static QString drawing(const QString &name, double w, double h = 80) { return rectangleDrawing(name, w, h); }
    // The power check every freq pieces (0: at the start only), against a
    // meter that reads nothing and a compensation of a single try.
    void failingPowerCheck(int freq)
    {
        CPowerCheckNew *meter = CPowerCheckNew::instance();
        meter->setProcessPowerCheck(true);
        meter->setPowerCheckFreq(freq);
        meter->setRefPower(50);
        meter->setPowerMaxOffset(1);
        meter->setPowerAutoOffset(5);
        meter->setUsePowerAutoOffset(false);
        meter->setPlatform1DetectorX(0);
        meter->setPlatform1DetectorY(0);
        sim->setHandler("*EAI1", [](CardSimEngine &, const QByteArray &, CardSimSession &) {
            return CardSimReply::text("0.0000");
        });
    }
    // The manager and its workers have ended.
    static bool ended(int ms = 60000)
    {
        return QTest::qWaitFor(
            [] {
                if (mgr()->isRunning())
                    return false;
                for (QThread *worker : workers())
                    if (worker->isRunning())
                        return false;
                return true;
            },
            ms);
    }
    bool runToEnd()
    {
        mgr()->startTask();
        return ended();
    }
    QList<quint32> outputWords() const
    {
        QList<quint32> words;
        for (const QByteArray &r : sim->requests())
            if (r.startsWith("M39="))
                words << quint32(r.mid(4).toLongLong());
        return words;
    }
    // Switched on by any write of the log (the simulator reads back only
    // the low output word).
    bool everOn(int function) const
    {
        for (quint32 word : outputWords())
            if (word & (1u << function))
                return true;
        return false;
    }
    int pulls(const QByteArray &axis = "#3j=") const
    {
        int n = 0;
        for (const QByteArray &r : sim->requests())
            n += r.startsWith(axis) ? 1 : 0;
        return n;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box &b : m_boxes)
            texts << b.text;
        return texts;
    }
    QList<Box> boxesWith(const QString &text) const
    {
        QList<Box> found;
        for (const Box &b : m_boxes)
            if (b.text == text)
                found << b;
        return found;
    }
    // The machine after any end: idle lamps, suction off, the buttons of an
    // idle machine, editing as before the run, motor set 3 last.
    void expectIdle(bool editing)
    {
        const QList<quint32> words = outputWords();
        ASSERT_FALSE(words.isEmpty());
        const quint32 last = words.last();
        EXPECT_EQ(last & 0b111u, 0b010u) << "red and green off, yellow on";
        EXPECT_EQ(last & (1u << 6 | 1u << 7), 0u) << "suction cups off";
        EXPECT_EQ(last & (1u << kBuzzer), 0u);
        EXPECT_TRUE(process()->startBtn());
        EXPECT_FALSE(process()->stopBtn());
        EXPECT_FALSE(process()->pauseBtn());
        EXPECT_FALSE(process()->continueBtn());
        EXPECT_TRUE(process()->enableProcessBtnCtrl());
        EXPECT_TRUE(process()->enableMarkLocateBtnCtrl());
        EXPECT_EQ(LayerParameter::instance()->ctrlEnable(), editing);
        EXPECT_EQ(CGlobalParameter::instance()->ctrlEnable(), editing);
        QByteArray speed;
        for (const QByteArray &r : sim->requests())
            if (r.startsWith("I324="))
                speed = r;
        EXPECT_EQ(speed, QByteArray("I324=1999")) << "the manual speeds last";
    }

    CMotionControlManager *motion = CMotionControlManager::instance();
    GuiTaskTablePlug plug;
    ScriptedPasses passes;
    VarnokTest::MessageCapture log;
    QList<Box> m_boxes;
    std::function<void(const QString &)> onBox;

private:
    KInteraction::MessageHandler m_previous;
};

const QString kFinished = QStringLiteral("加工完成");

} // namespace

// One task of three 100 mm pieces: three passes, the queue and its file
// counted down after each, head 1 pulling and cutting, one row, the finish.
TEST_F(CoilTaskRun, OneTaskIsCutPieceByPieceAndFinished)
{
    table().rows = {taskRow(drawing("piece95.dxf", 95), "3", "95*80")};
    QSignalSpy totalTime(process(), &CProcessAction::stopTotalTime);
    passes.onStart = [](int) {
        EXPECT_FALSE(LayerParameter::instance()->ctrlEnable()) << "editing locked while the run goes";
        EXPECT_FALSE(process()->enableProcessBtnCtrl());
    };
    mgr()->startTask();
    EXPECT_FALSE(process()->startBtn());
    EXPECT_TRUE(process()->stopBtn());
    EXPECT_TRUE(process()->pauseBtn());
    EXPECT_FALSE(process()->continueBtn());
    ASSERT_TRUE(ended());

    EXPECT_EQ(passes.started.load(), 3);
    ASSERT_EQ(passes.filesAtStart.size(), 3);
    EXPECT_EQ(passes.filesAtStart.at(1), QStringList{"2"});
    EXPECT_EQ(passes.filesAtStart.at(2), QStringList{"1"});
    EXPECT_EQ(residuesInFile(), QStringList{"0"});
    EXPECT_EQ(table().rows.at(0).at(3), QStringLiteral("0"));
    EXPECT_EQ(table().offThread.load(), 0);
    // Head 1 took three pieces of 100 mm against a knife 200 mm away: two cuts.
    EXPECT_GE(pulls(), 3);
    EXPECT_EQ(pulls("#4j="), 0) << "head 2 is not in use";
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第1刀裁切长度200.000"))) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("本次加工完成，准备下一张")));
    ASSERT_EQ(boxesWith(kFinished).size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxesWith(kFinished).at(0).buzzer);
    EXPECT_TRUE(everOn(kCutFinished));
    EXPECT_EQ(productionLog().rows(), QStringList{"3"});
    EXPECT_EQ(totalTime.count(), 1);
    EXPECT_FALSE(mgr()->stopped);
    expectIdle(true);
}

// Two tasks loaded one after the other on the GUI thread; the file pause at
// the second task's first piece only; the shift's row and time restart at
// 08:15, nothing more at 08:20.
TEST_F(CoilTaskRun, TasksLoadInTurnWithTheFilePauseAndTheShiftRow)
{
    const QString first = drawing("first95.dxf", 95);
    const QString second = drawing("second145.dxf", 145);
    table().rows = {taskRow(first, "2", "95*80"), taskRow(second, "2", "145*80")};
    para()->setFinishFilePause(true);
    productionLog().setClock(7, 59);
    passes.onStart = [](int n) {
        if (n == 2)
            productionLog().setClock(8, 15); // the boundary to the second task
        if (n == 4)
            productionLog().setClock(8, 20); // the end of all tasks
    };
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 4);
    EXPECT_EQ(table().offThread.load(), 0);
    EXPECT_EQ(productionLog().begun(), (QStringList{first, second}));
    const QList<Box> filePauses = boxesWith(QStringLiteral("完成一个文件暂停提示"));
    ASSERT_EQ(filePauses.size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(filePauses.at(0).passes, 2) << "before the third pass: the second task's first piece";
    EXPECT_TRUE(filePauses.at(0).buzzer);
    EXPECT_EQ(residuesInFile(), (QStringList{"0", "0"}));
    // At 08:15 the first task's row is the shift's, written once; the second
    // task's at the end.
    EXPECT_EQ(productionLog().rows(), (QStringList{"2", "2"}));
    EXPECT_EQ(productionLog().restarts(), 1);
    ASSERT_EQ(boxesWith(kFinished).size(), 1);
}

// Work mode 2 counts pairs: residue 9 shows 7, 5, 3 and keeps the odd piece;
// the count pause 3 comes at 4; the one-time pause shows once and clears.
TEST_F(CoilTaskRun, PairsCountDownWithTheCountPauseAndTheOneTimePause)
{
    table().rows = {taskRow(drawing("pair95.dxf", 95), "9", "95*80")};
    para()->setWorkMode(2);
    para()->setUseFinishCountPause(true);
    para()->setFinishCountPause(3);
    passes.onStart = [](int n) {
        if (n == 1)
            para()->setCapCutOnePause(true);
    };
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 4);
    EXPECT_EQ(passes.filesAtStart.at(1), QStringList{"7"});
    EXPECT_EQ(passes.filesAtStart.at(2), QStringList{"5"});
    EXPECT_EQ(passes.filesAtStart.at(3), QStringList{"3"});
    EXPECT_EQ(residuesInFile(), QStringList{"1"}) << "the odd piece was not cut";
    const QList<Box> countPauses = boxesWith(QStringLiteral("完成指定加工数量提示"));
    ASSERT_EQ(countPauses.size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_EQ(countPauses.at(0).passes, 2);
    const QList<Box> once = boxesWith(QStringLiteral("加工一次暂停"));
    ASSERT_EQ(once.size(), 1);
    EXPECT_EQ(once.at(0).passes, 1);
    EXPECT_TRUE(once.at(0).buzzer);
    EXPECT_FALSE(para()->capCutOnePause());
    EXPECT_GE(pulls("#3j="), 4);
    EXPECT_GE(pulls("#4j="), 4);
    EXPECT_EQ(productionLog().rows(), QStringList{"8"});
}

// Residue 5 in pairs: two pairs cut, the odd piece stays in the queue.
TEST_F(CoilTaskRun, TheOddPieceOfPairsStaysInTheQueue)
{
    table().rows = {taskRow(drawing("odd95.dxf", 95), "5", "95*80")};
    para()->setWorkMode(2);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 2);
    EXPECT_EQ(passes.filesAtStart.at(1), QStringList{"3"});
    EXPECT_EQ(residuesInFile(), QStringList{"1"});
    EXPECT_EQ(table().rows.at(0).at(3), QStringLiteral("1"));
    EXPECT_EQ(productionLog().rows(), QStringList{"4"});
}

// Sections: each piece three passes, the job moved by the section's offset
// for each and back after it; the residue drops after the third.
TEST_F(CoilTaskRun, EachPieceIsCutInItsSections)
{
    for (const int dataZero : {3, 4}) {
        SCOPED_TRACE(dataZero);
        setUser("dataZero", dataZero);
        table().rows = {taskRow(drawing("section95.dxf", 95), "2", "95*80")};
        para()->setMultSectionCut(2);
        passes.started = 0;
        passes.filesAtStart.clear();
        passes.sectionsAtStart.clear();
        QList<double> lefts;
        passes.onStart = [&lefts](int) {
            double left = 0.0;
            QMetaObject::invokeMethod(
                qApp, [&left] { left = jobBox().left(); }, Qt::BlockingQueuedConnection);
            lefts << left;
        };
        m_boxes.clear();
        ASSERT_TRUE(runToEnd());
        ASSERT_EQ(passes.started.load(), 6);
        EXPECT_EQ(passes.sectionsAtStart, (QList<double>{0, 1, 2, 0, 1, 2}));
        const double base = jobBox().left();
        const double sign = dataZero == 4 ? -1 : 1;
        ASSERT_EQ(lefts.size(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(lefts.at(i) - base, sign * 30 * (i % 3), 1e-6) << i;
        EXPECT_EQ(passes.filesAtStart.at(2), QStringList{"2"});
        EXPECT_EQ(passes.filesAtStart.at(3), QStringList{"1"});
        EXPECT_EQ(passes.filesAtStart.at(5), QStringList{"1"});
        EXPECT_EQ(residuesInFile(), QStringList{"0"});
        EXPECT_EQ(boxesWith(kFinished).size(), 1);
    }

    // A section job takes exactly one task.
    const QString path = drawing("section95.dxf", 95);
    table().rows = {taskRow(path, "2", "95*80"), taskRow(path, "2", "95*80")};
    passes.started = 0;
    m_boxes.clear();
    sim->clearLog();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 0);
    EXPECT_TRUE(boxesWith(kFinished).isEmpty());
    EXPECT_FALSE(everOn(kCutFinished));
    expectIdle(true);
}

// A stopped run remembers the tails; the next run pulls them first, with the
// stop and the workers' flags cleared by its start.
TEST_F(CoilTaskRun, AStoppedRunLeavesTailsThatTheNextRunPullsFirst)
{
    table().rows = {taskRow(drawing("tails95.dxf", 95), "3", "95*80")};
    passes.held = true;
    mgr()->startTask();
    ASSERT_TRUE(QTest::qWaitFor([this] { return passes.started.load() == 1; }, 20000));
    passes.held = false;
    ASSERT_TRUE(QTest::qWaitFor([this] { return passes.started.load() == 2; }, 20000));
    passes.held = true;
    mgr()->stopTask();
    EXPECT_TRUE(process()->startBtn());
    EXPECT_FALSE(process()->stopBtn());
    EXPECT_FALSE(process()->pauseBtn());
    ASSERT_TRUE(ended());
    passes.held = false;
    EXPECT_TRUE(mgr()->stopped);
    EXPECT_TRUE(boxesWith(kFinished).isEmpty());
    EXPECT_EQ(productionLog().rows(), QStringList{"1"}) << "the interrupted task's row";
    EXPECT_TRUE(mgr()->tailsValid);
    const QList<double> tails = mgr()->tailList1;
    ASSERT_FALSE(tails.isEmpty());
    EXPECT_EQ(residuesInFile(), QStringList{"2"});
    expectIdle(true);

    // The table as the operator leaves it: two pieces still to cut.
    mgr()->startTask();
    EXPECT_FALSE(mgr()->stopped);
    for (CCoilCutHeadWorker *worker : workers())
        EXPECT_FALSE(worker->stopFlag);
    ASSERT_TRUE(ended());
    EXPECT_EQ(mgr()->cutList1.mid(0, tails.size()), tails) << "the tails first";
    EXPECT_FALSE(log.contains(QStringLiteral("上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工")));
    EXPECT_EQ(passes.started.load(), 4);
    EXPECT_EQ(boxesWith(kFinished).size(), 1);
}

// Starts that cut nothing end without the finish, its output or a row, and
// leave the remembered tails for the next run.
TEST_F(CoilTaskRun, RefusedStartsKeepTheTailsAndFinishNothing)
{
    const QString path = drawing("refused95.dxf", 95);
    CPowerCheckNew *meter = CPowerCheckNew::instance();
    const struct {
        const char *name;
        std::function<void()> arrange;
        const char *alarm;
        QList<double> tails; // as a stopped run left them
    } cases[] = {
        {"empty table", [] { table().rows.clear(); }, nullptr, {100, 100}},
        {"power at start",
         [&] {
             table().rows = {taskRow(path, "3", "95*80")};
             failingPowerCheck(0);
         },
         "功率设置失败",
         {100, 100}},
        // One tail the length of the knife distance and no piece planned.
        {"nothing to pull", [&] { table().rows = {taskRow(path, "0", "95*80")}; }, nullptr, {200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        meter->setProcessPowerCheck(false);
        c.arrange();
        mgr()->tailList1 = c.tails;
        mgr()->tailsValid = true;
        m_boxes.clear();
        sim->clearLog();
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(passes.started.load(), 0);
        EXPECT_TRUE(boxesWith(kFinished).isEmpty()) << boxTexts().join('|').toStdString();
        if (c.alarm) {
            EXPECT_EQ(boxesWith(QString::fromUtf8(c.alarm)).size(), 1) << boxTexts().join('|').toStdString();
        }
        EXPECT_FALSE(everOn(kCutFinished));
        EXPECT_TRUE(productionLog().rows().isEmpty());
        EXPECT_TRUE(mgr()->tailsValid);
        EXPECT_EQ(mgr()->tailList1, c.tails);
        expectIdle(true);
    }
    meter->setProcessPowerCheck(false);

    // The next run that cuts pulls those tails first.
    table().rows = {taskRow(path, "1", "95*80")};
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 1);
    EXPECT_EQ(mgr()->cutList1.value(0), 200.0);
    EXPECT_EQ(boxesWith(kFinished).size(), 1);
}

// A pass that failed, or one the run declined, is no cut piece: the run
// stops with the residue as it was and nothing pulled for it.
TEST_F(CoilTaskRun, AFailedOrDeclinedPassStopsTheRunUncounted)
{
    const QString path = drawing("failed95.dxf", 95);
    for (const bool declined : {false, true}) {
        SCOPED_TRACE(declined);
        table().rows = {taskRow(path, "3", "95*80")};
        passes.started = 0;
        passes.results = declined ? QList<bool>{} : QList<bool>{true, false};
        passes.declineAt = declined ? 2 : 0;
        int pullsAtSecond = -1;
        passes.onStart = [this, &pullsAtSecond](int n) {
            if (n == 2)
                pullsAtSecond = pulls();
        };
        productionLog().clear();
        m_boxes.clear();
        sim->clearLog();
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(passes.started.load(), 2);
        EXPECT_TRUE(mgr()->stopped);
        EXPECT_EQ(residuesInFile(), QStringList{"2"});
        EXPECT_EQ(table().rows.at(0).at(3), QStringLiteral("2"));
        EXPECT_EQ(pulls(), pullsAtSecond) << "the failed piece is not pulled";
        EXPECT_EQ(productionLog().rows(), QStringList{"1"});
        EXPECT_TRUE(boxesWith(kFinished).isEmpty());
        EXPECT_FALSE(everOn(kCutFinished));
        EXPECT_TRUE(mgr()->tailsValid);
        expectIdle(true);
    }
}

TEST_F(CoilTaskRun, AMissingFileIsAlarmedAndTheRunWaitsForTheStop)
{
    const QString missing = VarnokTest::workDir() + QStringLiteral("/no-such-task.dxf");
    table().rows = {taskRow(missing, "3", "95*80")};
    const QString text = QStringLiteral("检查到当前文件不存在，请检查文件和路径的有效性");
    mgr()->startTask();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxesWith(text).isEmpty(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains(text); }, 20000));
    QTest::qWait(300);
    EXPECT_TRUE(mgr()->isRunning()) << "the workers wait for the operator";
    mgr()->stopTask();
    ASSERT_TRUE(ended());
    EXPECT_EQ(passes.started.load(), 0);
    EXPECT_TRUE(boxesWith(kFinished).isEmpty());
}

TEST_F(CoilTaskRun, APlanThatDisagreesWithTheDrawingStops)
{
    // The drawing is 95 mm long, the table says 90.
    table().rows = {taskRow(drawing("disagree95.dxf", 95), "3", "90*80")};
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(passes.started.load(), 0);
    EXPECT_EQ(boxesWith(QStringLiteral("切割，图纸，列表上的数据三者不一致，直接退出")).size(), 1)
        << boxTexts().join('|').toStdString();
    EXPECT_TRUE(mgr()->stopped);
    EXPECT_TRUE(boxesWith(kFinished).isEmpty());
    EXPECT_EQ(table().rows.at(0).at(3), QStringLiteral("3"));
}

TEST_F(CoilTaskRun, AFailedCompensationDuringTheRunStopsTheWorkers)
{
    table().rows = {taskRow(drawing("power95.dxf", 95), "3", "95*80")};
    CPowerCheckNew *meter = CPowerCheckNew::instance();
    failingPowerCheck(1);
    ASSERT_TRUE(runToEnd());
    meter->setProcessPowerCheck(false);
    EXPECT_EQ(passes.started.load(), 1);
    EXPECT_EQ(boxesWith(QStringLiteral("功率自动补偿失败，退出加工")).size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(mgr()->stopped);
    for (CCoilCutHeadWorker *worker : workers())
        EXPECT_TRUE(worker->stopFlag);
    EXPECT_TRUE(boxesWith(kFinished).isEmpty());
    EXPECT_EQ(productionLog().rows(), QStringList{"1"});
}

// Without material the operator is told every 3.6 s until input 11 comes on.
TEST_F(CoilTaskRun, TheRunWaitsForMaterial)
{
    table().rows = {taskRow(drawing("material95.dxf", 95), "1", "95*80")};
    para()->setPullOutMatrial(true);
    const QString text = QStringLiteral("检测到没有料，将暂停加工，请处理");
    onBox = [this, &text](const QString &shown) {
        if (shown == text && boxesWith(text).size() == 2)
            sim->setGpIn(1, kMaterialBit);
    };
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(boxesWith(text).size(), 2);
    EXPECT_EQ(boxesWith(text).at(0).passes, 0);
    EXPECT_EQ(passes.started.load(), 1);
    EXPECT_EQ(boxesWith(kFinished).size(), 1);
}

// The pause holds the workers at their next pause check; the resume lets
// them go. An operator's login stays without parameter editing.
TEST_F(CoilTaskRun, PauseHoldsTheHeadsUntilTheResume)
{
    LayerParameter::instance()->setCtrlEnable(false);
    CGlobalParameter::instance()->setCtrlEnable(false);
    table().rows = {taskRow(drawing("pause95.dxf", 95), "2", "95*80")};
    passes.held = true;
    mgr()->startTask();
    ASSERT_TRUE(QTest::qWaitFor([this] { return passes.started.load() == 1; }, 20000));
    mgr()->pauseTask();
    EXPECT_FALSE(process()->pauseBtn());
    EXPECT_TRUE(process()->continueBtn());
    EXPECT_TRUE(KCutter::instance()->isPaused());
    passes.held = false;
    // Head 1 pulls the piece, then holds before reporting it done.
    ASSERT_TRUE(QTest::qWaitFor([this] { return pulls() >= 1; }, 20000));
    QTest::qWait(1000);
    EXPECT_FALSE(mgr()->head1Done);
    EXPECT_EQ(passes.started.load(), 1);
    mgr()->resumeTask();
    EXPECT_TRUE(process()->pauseBtn());
    EXPECT_FALSE(process()->continueBtn());
    ASSERT_TRUE(ended());
    EXPECT_EQ(passes.started.load(), 2);
    EXPECT_EQ(boxesWith(kFinished).size(), 1);
    expectIdle(false);
}

// The program ends during a task's laser pass: the shutdown stops the
// manager and its worker within their bound and the program exits cleanly.
TEST(CoilTaskExit, AStopAtExitEndsTheTaskWithinItsBound)
{
    const QString path = rectangleDrawing(QStringLiteral("exit45.dxf"), 45, 40);
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(COIL_TASK_EXIT_PROBE_PATH), QStringList{path});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nworker 0\nmissed 0\n")) << err.constData();
    EXPECT_FALSE(err.contains("线程退出超时")) << err.constData();
    EXPECT_FALSE(err.contains("QThread: Destroyed"));
}
