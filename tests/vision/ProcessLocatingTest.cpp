// Process control's locating before the cut and the cutter's synchronous
// locating of each block, end to end: the split job over the simulated card
// with its camera scene, the program's mark locator and vision view on the
// camera stand-in, boxes answered by script. The scene holds a circle where
// each mark really lies; the cut must land where the marks say the job lies.

#include "LocatingMachine.h"
#include "PropertyKeeper.h"
#include "SceneCameras.h"
#include "SceneView.h"
#include "tests/process/ProcessRunFixture.h"

#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "layers/CArrayProcess.h"
#include "jobedit/CSplitBlock.h"
#include "process/KMarkAction.h"
#include "tests/documents/DxfTestSupport.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>
#include <QMutex>
#include <QTemporaryDir>
#include <QTransform>
#include <QVector>

#include <cmath>
#include <functional>
#include <map>

namespace {

using Points = QList<QPointF>;

// The job's block centre and its module of four marks around it.
const QPointF kCentre(100, 50);
const Points kMarks = {{90, 40}, {110, 40}, {90, 60}, {110, 60}};
// Where the marks really lie: 0.3 mm right and 0.2 mm down of their drawing.
const QPointF kShift(0.3, -0.2);

std::string text(const QPointF &p)
{
    return QString::asprintf("(%.4f, %.4f)", p.x(), p.y()).toStdString();
}

// Boxes answered by the start of their text, in turn; any other box, and a
// text whose answers ran out, gets Ok. A hook runs before a text's answer,
// on the asking thread.
class Boxes
{
public:
    Boxes()
    {
        m_old = KInteraction::setMessageHandler([this](const KInteraction::MessageRequest &r) {
            std::function<void()> hook;
            QMessageBox::StandardButton button = QMessageBox::Ok;
            {
                QMutexLocker lock(&m_mutex);
                m_texts << r.text;
                for (auto &entry : m_answers) {
                    if (!r.text.startsWith(entry.first))
                        continue;
                    if (!entry.second.isEmpty())
                        button = entry.second.takeFirst();
                    break;
                }
                for (auto &entry : m_hooks)
                    if (r.text.startsWith(entry.first))
                        hook = entry.second;
            }
            if (hook)
                hook();
            return button;
        });
    }
    ~Boxes() { KInteraction::setMessageHandler(m_old); }

    void answer(const QString &start, const QList<QMessageBox::StandardButton> &buttons)
    {
        QMutexLocker lock(&m_mutex);
        m_answers[start] = buttons;
    }
    void onBox(const QString &start, const std::function<void()> &hook)
    {
        QMutexLocker lock(&m_mutex);
        m_hooks[start] = hook;
    }
    QStringList texts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_texts;
    }
    int count(const QString &start) const
    {
        int n = 0;
        for (const QString &t : texts())
            n += t.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_texts;
    std::map<QString, QList<QMessageBox::StandardButton>> m_answers;
    std::map<QString, std::function<void()>> m_hooks;
    KInteraction::MessageHandler m_old;
};

const QString kAlarm = QStringLiteral("定位失败暂停加工，请处理！");
const QString kRelocate = QStringLiteral("点击'是'从第一个定位点重新定位，点击'否'则从当前定位点开始定位");
const QString kExpansion = QStringLiteral("第1个模块涨缩达");

} // namespace

class ProcessLocating : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        ProcessRunFixture::SetUp();
        LocatingMachine::setUp(kept);
        kept.keep(global, {"setMajorRcoType", "recogniseFailPullOut", "checkRotate", "rotate", "maxOffsetX",
                           "maxOffsetY", "syncLocatorFailePause"});
        kept.keep(camera, {"powerLight", "powerLight2"});
        kept.keep(PlatformSettingParameter::instance(), {"fetchPosAbsY"});
        global->setSetMajorRcoType(false);
        global->setRecogniseFailPullOut(false);
        global->setCheckRotate(false);
        global->setRotate(1);
        global->setMaxOffsetX(1);
        global->setMaxOffsetY(1);
        CamSimEngine::instance()->setTimeScale(0);
        KWait::setTimeScale(0.05);
        ASSERT_TRUE(sim->setSceneCamera(0, CardSimSceneCamera()));
        handSceneCameras(*sim.operator->());
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        locator->setPause(false);
        addBlock(kCentre.x(), kCentre.y(), 0);
        job(kMarks);
        sim->clearLog();
        sim->clearExecutionLog();
    }
    void TearDown() override
    {
        endRun();
        locator->stopRequested = true;
        KThreadStop::waitHandlingEvents(locator, kHangBoundMs);
        locator->stopRequested = false;
        locator->modules.clear();
        locator->clearLocatedResults();
        locator->setPause(false);
        view->stopLive();
        view->setTypeIndex(0);
        kept.restore();
        unhandSceneCameras();
        ProcessRunFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }

    // One module of the marks at their drawn points.
    void job(const Points &marks)
    {
        MarkModule module;
        module.moduleNo = 1;
        module.status = QStringLiteral("[N]");
        module.markCount = marks.size();
        for (int j = 0; j < module.markCount; ++j)
            module.marks[std::size_t(j)] = {marks.at(j).x(), marks.at(j).y(), 0, 0};
        locator->modules = {module};
        locator->templateNames = QVector<QString>(marks.size()).toList();
        locator->refreshTableData();
    }
    // Circles of the recogniser's size where truth puts the points, all
    // but the one withheld.
    void scene(const Points &points, const QTransform &truth, int withheld = -1)
    {
        sim->clearScene();
        for (int i = 0; i < points.size(); ++i) {
            const QPointF p = truth.map(points.at(i));
            if (i != withheld)
                ASSERT_TRUE(sim->addSceneMark(CardSimSceneMark::circle(p.x(), p.y(), 0.5)));
        }
    }
    static QTransform shifted(const QPointF &by = kShift)
    {
        return QTransform::fromTranslate(by.x(), by.y());
    }

    // The machine points the laser cut to (platform plus galvo, mm).
    Points cutPoints() const
    {
        Points at;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == 1 && e.laserOn && e.line.startsWith("G01"))
                at << QPointF(e.axis1 / 1000.0 + e.galvo.x(), e.axis2 / 1000.0 + e.galvo.y());
        return at;
    }
    // Every cut point lies on a corner of the block's 4 mm square moved by
    // `by`, and each corner is cut.
    void expectSquareCutAt(const QPointF &centre, const QPointF &by)
    {
        const Points cut = cutPoints();
        ASSERT_FALSE(cut.isEmpty()) << "nothing was cut";
        const Points corners = {centre + QPointF(-2, -2) + by, centre + QPointF(2, -2) + by,
                                centre + QPointF(2, 2) + by, centre + QPointF(-2, 2) + by};
        auto near = [](const QPointF &a, const QPointF &b) {
            return std::fabs(a.x() - b.x()) <= 0.02 && std::fabs(a.y() - b.y()) <= 0.02;
        };
        for (const QPointF &p : cut) {
            bool onCorner = false;
            for (const QPointF &c : corners)
                onCorner = onCorner || near(p, c);
            EXPECT_TRUE(onCorner) << text(p) << " is no corner of the square moved by " << text(by);
        }
        for (const QPointF &c : corners) {
            bool hit = false;
            for (const QPointF &p : cut)
                hit = hit || near(p, c);
            EXPECT_TRUE(hit) << "corner " << text(c) << " not cut";
        }
    }
    int workerResult() const { return process->repeatWorker->lastResult(); }
    // Waits for the worker to hold in the pause of a failed locating.
    bool heldInThePause()
    {
        return pumpUntil([&] {
            return process->continueBtn() && KCutter::instance()->isPaused() && !locator->running
                && process->enableMarkLocateBtnCtrl() && process->repeatWorker->isRunning();
        });
    }
    int recognitions() const { return log.count(QStringLiteral("Mark点识别")); }

    KVisionView *view = KVisionView::instance();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    PropertyKeeper kept;
    Boxes boxes;
};

// The marks found 0.3, -0.2 mm from their drawing carry the cut there, with
// the locator adapter and with the point-template search; a second run of
// the same start cuts located without locating again; a new start with
// noAutoLocAsRepeatCut keeps the located result.
TEST_F(ProcessLocating, TheCutLandsWhereTheMarksWereFound)
{
    for (const bool hexsight : {false, true}) {
        SCOPED_TRACE(hexsight ? "locator adapter" : "point-template search");
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        job(kMarks);
        view->setByHexsight(hexsight);
        scene(kMarks, shifted());
        log.clear();
        sim->clearLog();
        sim->clearExecutionLog();
        // What the worker left when the cutter ended.
        bool markButton = true;
        bool needLocate = true;
        const QMetaObject::Connection atTheEnd = QObject::connect(
            KCutter::instance(), &KCutter::finishedCut, process,
            [&] {
                markButton = process->enableMarkLocateBtnCtrl();
                needLocate = process->needLocate();
            },
            Qt::DirectConnection);

        startAndWait();
        QObject::disconnect(atTheEnd);
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(recognitions(), 1);
        EXPECT_EQ(log.count(QStringLiteral("定位成功，准备加工")), 1);
        EXPECT_FALSE(markButton);
        EXPECT_FALSE(needLocate);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
        // Both camera lights were switched.
        EXPECT_TRUE(requests().contains("EPWM 50000," + QByteArray::number(camera->powerLight() * 100 / 255)));
        EXPECT_TRUE(requests().contains("EPWM2 50000," + QByteArray::number(camera->powerLight2() * 100 / 255)));
        expectSquareCutAt(kCentre, kShift);

        // The worker again within the same start: no locating.
        sim->clearExecutionLog();
        process->startRepeatWorker();
        waitForWorker();
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
        EXPECT_EQ(recognitions(), 1);
        expectSquareCutAt(kCentre, kShift);
    }

    global->setNoAutoLocAsRepeatCut(true);
    sim->clearExecutionLog();
    startAndWait();
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_EQ(log.count(QStringLiteral("进入不自动定位模式")), 1);
    EXPECT_EQ(recognitions(), 1);
    expectSquareCutAt(kCentre, kShift);
}

// Mark 3 withheld: the run alarms, pauses and waits. Resumed with the mark
// drawn, the operator's answer decides where locating starts again (是 the
// first mark, 否 the mark that failed), under green alone, and the job is
// then cut located.
TEST_F(ProcessLocating, AFailedRecognitionPausesAndAsksWhereToGoOn)
{
    const struct
    {
        const char *name;
        QMessageBox::StandardButton answer;
        int marksVisited;
    } cases[] = {{"是: from the first mark", QMessageBox::Yes, 4}, {"否: from the current mark", QMessageBox::No, 2}};
    camera->setMaxRecognizeDelay(300);
    // The lamps when the locating run after the question ends.
    int lampsOfTheRun = -1;
    const QMetaObject::Connection ended = QObject::connect(
        locator, &QThread::finished, process, [&] { lampsOfTheRun = outputWord(); }, Qt::DirectConnection);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        job(kMarks);
        scene(kMarks, shifted(), 2);
        log.clear();
        const int alarms = boxes.count(kAlarm);
        const int questions = boxes.count(kRelocate);
        boxes.answer(kRelocate, {c.answer});
        // The alarm's box is open: red alone.
        int atTheAlarm = -1;
        boxes.onBox(kAlarm, [&] { atTheAlarm = outputWord(); });
        sim->clearExecutionLog();
        process->startProcess();
        ASSERT_TRUE(heldInThePause()) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(log.count(QStringLiteral("定位失败")), 1);
        EXPECT_EQ(boxes.count(kAlarm) - alarms, 1);
        EXPECT_EQ(atTheAlarm & (redBit | greenBit | yellowBit), redBit);
        EXPECT_FALSE(locator->isLocated());
        EXPECT_TRUE(cutPoints().isEmpty());

        scene(kMarks, shifted());
        sim->clearLog();
        process->resumeProcess();
        waitForWorker();
        EXPECT_EQ(boxes.count(kRelocate) - questions, 1);
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
        EXPECT_EQ(LocatingMachine::platformTargets(requests()).size() - 1, c.marksVisited)
            << "the visits and the block centre";
        EXPECT_EQ(lampsOfTheRun & (redBit | greenBit | yellowBit), greenBit);
        expectSquareCutAt(kCentre, kShift);
    }
    QObject::disconnect(ended);
}

// Marks located by hand during the pause (the vision dialog's recognition
// of the marks left and its apply) end the loop without the question; with
// recogniseFailPullOut on a one-axis machine only platform 1's Y goes to its
// unload place; with setMajorRcoType the type is 0 while
// locating, 5 while paused and 0 again afterwards.
TEST_F(ProcessLocating, MarksLocatedByHandDuringThePauseAreTaken)
{
    kept.keep(hw, {"axisCtrlMode"});
    hw->setAxisCtrlMode(1);
    global->setRecogniseFailPullOut(true);
    global->setSetMajorRcoType(true);
    PlatformSettingParameter::instance()->setFetchPosAbsY(30);
    camera->setMaxRecognizeDelay(300);
    card.SetZero(0, 2);
    view->setTypeIndex(3);
    QList<int> types;
    const QMetaObject::Connection typed = QObject::connect(
        view, &KVisionView::typeIndexChanged, process, [&] { types << view->typeIndex(); }, Qt::DirectConnection);
    const QPointF atZero = kShift + QPointF(0, 2);
    scene(kMarks, shifted(atZero), 2);
    process->startProcess();
    ASSERT_TRUE(heldInThePause()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("SetMajorRcoType")), 1);
    EXPECT_EQ(types, (QList<int>{0, 5}));
    // The pull-out: Y alone, to 30 mm on the machine (28 mm from the zero).
    QList<QByteArray> moves;
    const QList<QByteArray> sent = requests();
    for (int i = sent.lastIndexOf("#2MS") + 1; i < sent.size(); ++i)
        if (sent.at(i).contains("j="))
            moves << sent.at(i);
    EXPECT_EQ(moves, QList<QByteArray>{"#2j=30000"});

    scene(kMarks, shifted(atZero));
    view->setTypeIndex(0);
    for (int row : {2, 3}) {
        SCOPED_TRACE(row);
        locator->setCurrentIndex(row);
        const MarkPoint *mark = locator->markAt(row);
        ASSERT_TRUE(mark);
        locator->moveToMarkPosition(mark->theoryX, mark->theoryY, true, nullptr, nullptr, row);
        ASSERT_TRUE(locator->recognizeCurrentMark(nullptr, false, false));
    }
    locator->markLocatorApply();
    ASSERT_TRUE(locator->isLocated());
    view->setTypeIndex(5);
    types.clear();
    process->resumeProcess();
    waitForWorker();
    QObject::disconnect(typed);
    EXPECT_EQ(boxes.count(kRelocate), 0);
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_EQ(types, QList<int>{0}) << "restored";
    expectSquareCutAt(kCentre + QPointF(0, 2), kShift);
}

// The marks drawn 1.5 % apart: the expansion box's answer decides.
TEST_F(ProcessLocating, TheExpansionAnswerDecides)
{
    const struct
    {
        const char *name;
        QList<QMessageBox::StandardButton> answers;
        int result;
        int recognitions;
        bool ignored;
    } cases[] = {
        {"取消", {QMessageBox::Cancel}, CAutoRepeatThreadCallback::RunFailed, 1, false},
        {"忽略", {QMessageBox::Ignore}, CAutoRepeatThreadCallback::RunFinished, 1, true},
        {"重试 twice, then 忽略", {QMessageBox::Retry, QMessageBox::Retry, QMessageBox::Ignore},
         CAutoRepeatThreadCallback::RunFinished, 3, true},
    };
    global->setMaxPermitScale(1.0);
    QTransform apart;
    apart.translate(kCentre.x(), kCentre.y());
    apart.scale(1.015, 1.015);
    apart.translate(-kCentre.x(), -kCentre.y());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        job(kMarks);
        scene(kMarks, apart);
        log.clear();
        sim->clearExecutionLog();
        boxes.answer(kExpansion, c.answers);
        const int asked = boxes.count(kExpansion);
        startAndWait();
        EXPECT_EQ(boxes.count(kExpansion) - asked, c.answers.size());
        EXPECT_EQ(workerResult(), c.result);
        EXPECT_EQ(recognitions(), c.recognitions);
        EXPECT_EQ(log.count(QStringLiteral("忽略涨缩过大,继续加工")) > 0, c.ignored);
        EXPECT_EQ(cutPoints().isEmpty(), !c.ignored);
        EXPECT_EQ(log.contains(QStringLiteral("定位成功，准备加工")), c.ignored);
    }
}

// A located rotation or offset beyond its limit stops the run uncut.
TEST_F(ProcessLocating, LimitsStopTheRun)
{
    QTransform turned;
    turned.translate(kCentre.x(), kCentre.y());
    turned.rotate(0.5);
    turned.translate(-kCentre.x(), -kCentre.y());
    Points off = kMarks;
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        QString text;
    } cases[] = {
        {"rotation",
         [&] {
             global->setCheckRotate(true);
             global->setRotate(0.1);
             scene(kMarks, turned);
         },
         QStringLiteral("角度超过设定偏差值，不能加工")},
        {"offset",
         [&] {
             global->setMaxOffsetX(0.05);
             off[1] += QPointF(0.3, 0);
             scene(off, shifted());
         },
         QStringLiteral("定位偏移量超过设定偏差值，不能加工")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        global->setCheckRotate(false);
        global->setMaxOffsetX(1);
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        job(kMarks);
        c.arrange();
        log.clear();
        sim->clearExecutionLog();
        startAndWait();
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFailed);
        EXPECT_EQ(log.count(c.text), 1);
        EXPECT_EQ(boxes.count(c.text), 1);
        EXPECT_TRUE(cutPoints().isEmpty());
        EXPECT_FALSE(log.contains(QStringLiteral("定位成功，准备加工")));
    }
}

// A stop during locating: while the worker waits for the recognition, while
// the failure's alarm is shown, while the question after the pause is open.
// Each ends the run as stopped with the cutter's end reported, leaves no
// pause and no locating run behind, cuts nothing and finishes nothing.
TEST_F(ProcessLocating, AStopDuringLocatingEndsTheRun)
{
    const struct
    {
        const char *name;
        int withheld;
        QString stopAt; // the box the stop comes at, none: during the recognition
    } cases[] = {
        {"during the recognition", -1, QString()},
        {"at the alarm", 2, kAlarm},
        {"at the question", 2, kRelocate},
    };
    camera->setMaxRecognizeDelay(300);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        card.SetZero(0, 0);
        locator->clearLocatedResults();
        job(kMarks);
        scene(kMarks, shifted(), c.withheld);
        // Each mark settles for a second while the recognition is stopped.
        camera->setRecognizeDelay(c.stopAt.isEmpty() ? 20000 : 2000);
        boxes.onBox(kAlarm, [] {});
        boxes.onBox(kRelocate, [] {});
        if (!c.stopAt.isEmpty())
            boxes.onBox(c.stopAt, [this] {
                process->stopProcess();
                sim->clearLog();
            });
        sim->clearExecutionLog();
        QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
        QSignalSpy finished(process, &CProcessAction::processFinished);
        process->startProcess();
        if (c.stopAt.isEmpty()) {
            ASSERT_TRUE(pumpUntil([&] { return locator->running.load(); }));
            process->stopProcess();
        } else if (c.stopAt == kRelocate) {
            ASSERT_TRUE(heldInThePause());
            process->resumeProcess();
        }
        waitForWorker();
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunStopped);
        ASSERT_EQ(cuts.size(), 1);
        EXPECT_EQ(cuts.first().first().toInt(), KCutter::RunStopped);
        EXPECT_TRUE(pumpUntil([&] { return !locator->running && locator->isFinished(); }));
        EXPECT_FALSE(KCutter::instance()->isPaused());
        EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
        EXPECT_EQ(finished.size(), 0);
        EXPECT_FALSE(output(cutFinishedPort));
        EXPECT_TRUE(cutPoints().isEmpty());
        if (!c.stopAt.isEmpty())
            EXPECT_TRUE(LocatingMachine::platformTargets(requests()).isEmpty()) << "nothing moved after the stop";
    }
}

// The galvo run's synchronous locating, the camera 5 mm left of the scanner,
// marks drawn 0.3, -0.2 mm off under blocks 1 and 3 only.
class SyncBlockLocating : public ProcessLocating
{
protected:
    void SetUp() override
    {
        ProcessLocating::SetUp();
        CardSimSceneCamera offset;
        offset.offsetX = 5;
        ASSERT_TRUE(sim->setSceneCamera(0, offset));
        handSceneCameras(*sim.operator->());
        view->reconnect();
        camera->setOBSC_X(5);
        global->setSyncLocatorCut(true);
        second = addBlock(150, 50, 1);
        third = addBlock(200, 50, 2);
        // The job in module 1, as the module editing puts it.
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            if (e->layer() == kLayer)
                e->setModule(1);
        job({{100, 50}, {200, 50}});
        drawUnder({1, 3});
        sim->clearLog();
    }
    void drawUnder(const QList<int> &blocks)
    {
        sim->clearScene();
        for (int n : blocks) {
            const QPointF at = centreOf(n) + kShift;
            ASSERT_TRUE(sim->addSceneMark(CardSimSceneMark::circle(at.x(), at.y(), 0.5)));
        }
    }
    static QPointF centreOf(int n) { return {50.0 + 50 * n, 50}; }
    // The cut points near block n's centre.
    Points cutNear(int n) const
    {
        Points near;
        for (const QPointF &p : cutPoints())
            if (std::fabs(p.x() - centreOf(n).x()) < 10)
                near << p;
        return near;
    }
    void expectBlockCutLocated(int n)
    {
        const Points cut = cutNear(n);
        ASSERT_EQ(cut.size(), 4) << "block " << n;
        for (const QPointF &p : cut) {
            const QPointF d = p - centreOf(n) - kShift;
            EXPECT_NEAR(std::fabs(d.x()), 2.0, 0.02) << "block " << n << ": " << text(p);
            EXPECT_NEAR(std::fabs(d.y()), 2.0, 0.02) << "block " << n << ": " << text(p);
        }
    }
    // The X of each platform target.
    QList<double> targetsX() const
    {
        QList<double> xs;
        for (const QPointF &p : LocatingMachine::platformTargets(requests()))
            xs << p.x();
        return xs;
    }
    KEntityHandle second;
    KEntityHandle third;
    const QString question = QStringLiteral("同步定位切割识别失败,点'是'跳过此次位置切割，点‘否’暂停");
};

// Without the pause a block whose mark is missing is skipped; each block's
// camera move lies between refreshIndex 0 and 1, and the moves come as
// block centre, camera over the block, scanner back.
TEST_F(SyncBlockLocating, ABlockWithoutItsMarkIsSkipped)
{
    QList<int> refresh;
    const QMetaObject::Connection watched = QObject::connect(
        view, &KVisionView::refreshIndexChanged, process, [&] { refresh << view->refreshIndex(); },
        Qt::DirectConnection);
    startAndWait();
    QObject::disconnect(watched);
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_EQ(recognitions(), 0) << "the worker leaves locating to the cutter";
    EXPECT_EQ(log.count(QStringLiteral("同步定位切割识别失败,跳过第2个块切割")), 1);
    EXPECT_EQ(log.count(QStringLiteral("同步定位切割识别失败,跳过第1个块切割")), 0);
    EXPECT_TRUE(third->testFlag(KEntity::CutDone));
    EXPECT_FALSE(second->testFlag(KEntity::CutDone));
    expectBlockCutLocated(1);
    EXPECT_TRUE(cutNear(2).isEmpty());
    expectBlockCutLocated(3);
    EXPECT_EQ(refresh, (QList<int>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(targetsX(), (QList<double>{100, 95, 100, 150, 145, 200, 195, 200}));
}

// With the pause: red alone and the beep while the question is open. "是"
// skips the block; "否" pauses, and after the resume with block 2's mark
// drawn the mark is found where the camera stands.
TEST_F(SyncBlockLocating, TheQuestionSkipsOrPauses)
{
    global->setSyncLocatorFailePause(true);
    int atTheQuestion = -1;
    boxes.onBox(question, [&] { atTheQuestion = outputWord(); });
    QSignalSpy beeps(KCutter::instance(), &KCutter::startTimer);

    boxes.answer(question, {QMessageBox::Yes});
    startAndWait();
    EXPECT_EQ(boxes.count(question), 1);
    EXPECT_EQ(atTheQuestion & (redBit | greenBit | yellowBit), redBit);
    EXPECT_EQ(beeps.size(), 1);
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_FALSE(second->testFlag(KEntity::CutDone));
    EXPECT_TRUE(third->testFlag(KEntity::CutDone));
    EXPECT_TRUE(cutNear(2).isEmpty());

    boxes.answer(question, {QMessageBox::No});
    sim->clearLog();
    sim->clearExecutionLog();
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return process->continueBtn() && KCutter::instance()->isHeld(); }));
    EXPECT_EQ(boxes.count(question), 2);
    drawUnder({1, 2, 3});
    process->resumeProcess();
    waitForWorker();
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_EQ(boxes.count(question), 2);
    EXPECT_TRUE(second->testFlag(KEntity::CutDone));
    expectBlockCutLocated(1);
    expectBlockCutLocated(2);
    expectBlockCutLocated(3);
    EXPECT_EQ(targetsX().count(145), 1) << "the camera went over block 2 once";
}

// In the step-and-repeat process the failure pauses the array, not process
// control; its resume lets the run go on.
TEST_F(ProcessLocating, InTheArrayTheFailurePausesTheArray)
{
    CArrayProcess *array = CArrayProcess::instance();
    camera->setMaxRecognizeDelay(300);
    scene(kMarks, shifted(), 2);
    boxes.answer(kRelocate, {QMessageBox::Yes});
    process->setArrayProcessMode(true);
    process->setNeedLocate(true);
    process->setContinueBtn(false);
    // What the array's start leaves: the job decoded.
    CDataModelManger::instance()->decodeBlockList(false);
    ASSERT_TRUE(process->runProcess());
    ASSERT_TRUE(pumpUntil([&] {
        return array->continueBtn() && KCutter::instance()->isPaused() && process->enableMarkLocateBtnCtrl()
            && !locator->running;
    })) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.count(kAlarm), 1);
    EXPECT_FALSE(process->continueBtn()) << "process control was not paused";
    scene(kMarks, shifted());
    array->resumeArrayCut();
    waitForWorker();
    process->setArrayProcessMode(false);
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    expectSquareCutAt(kCentre, kShift);
}

// The test cut runs the same worker: each of its runs locates and cuts
// located; a mark withheld leaves its run paused with the alarm, and a stop
// then ends the test cut with nothing cut and nothing finished.
TEST_F(ProcessLocating, TheTestCutLocatesEachRun)
{
    CutTest *test = CutTest::instance();
    CutTest::init();
    CDataModelManger::instance()->decodeBlockList(false);
    test->setDelayTime(0);
    auto ended = [&] { return pumpUntil([&] { return !test->isRunning() && !process->repeatWorker->isRunning(); }); };
    QSignalSpy finished(process, &CProcessAction::processFinished);

    scene(kMarks, shifted());
    test->setCutCount(QStringLiteral("2"));
    test->startCut();
    ASSERT_TRUE(ended());
    EXPECT_EQ(recognitions(), 2);
    EXPECT_EQ(cutPoints().size(), 8);
    expectSquareCutAt(kCentre, kShift);
    EXPECT_EQ(finished.size(), 1);

    card.SetZero(0, 0);
    locator->clearLocatedResults();
    job(kMarks);
    scene(kMarks, shifted(), 2);
    camera->setMaxRecognizeDelay(300);
    sim->clearExecutionLog();
    finished.clear();
    sim->setGpOut(1, outputWord() & ~cutFinishedBit);
    test->setCutCount(QStringLiteral("3"));
    test->startCut();
    ASSERT_TRUE(heldInThePause()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.count(kAlarm), 1);
    test->stopCut();
    ASSERT_TRUE(ended());
    EXPECT_TRUE(cutPoints().isEmpty());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(output(cutFinishedPort));
}

// A job opened from a drawing through the back-ends the window calls: its
// small circles put on layer 0 (the marks) and the rest on a cutting layer
// with the layer buttons, split, and the circles added as marks
// ("   添   加").
class DrawnJob : public ProcessLocating
{
protected:
    void SetUp() override
    {
        ProcessLocating::SetUp();
        KDocumentManager::instance()->clearEntities();
        CDataModelManger::instance()->clearBlockLists();
        locator->modules.clear();
        CUserParaConfig::instance()->setAutoSplitBlock(false);
    }
    void TearDown() override
    {
        KActionDispatch::instance()->clear();
        ProcessLocating::TearDown();
    }
    // Opens the drawing that the ezdxf lines put into the modelspace m, all
    // on the DXF layer "0".
    void openDrawing(const QByteArray &lines, int entities)
    {
        const QString file = dir.filePath(QStringLiteral("marked.dxf"));
        DxfTest::python("doc = ezdxf.new('R2000')\nm = doc.modelspace()\n" + lines + "doc.saveas('"
                        + file.toUtf8() + "')\n");
        ASSERT_TRUE(KMarkAction::instance()->openFile(file));
        ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), entities);
    }
    // Selects the entities the test picks (the canvas's clicks).
    static void pick(const std::function<bool(const KEntityHandle &)> &which)
    {
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            e->setFlag(KEntity::Selected, which(e));
    }
    static bool small(const KEntityHandle &e) { return e->boundingRect().width() < 2; }
    // The split forgets the marks it finds: they are added to the split job.
    void layerSplitAndAddMarks(int marks)
    {
        pick(small);
        KActionDispatch::instance()->setLayerIndex(0);
        pick([](const KEntityHandle &e) { return !small(e); });
        KActionDispatch::instance()->setLayerIndex(kLayer);
        ASSERT_TRUE(CUserParaConfig::instance()->dataCheck());
        ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
        pick([](const KEntityHandle &e) { return e->layer() == 0; });
        locator->markLocatorAdd();
        ASSERT_EQ(locator->getMarkCount(), marks);
        CGlobalParameter::instance()->setNoAllProcess(false);
    }

    QTemporaryDir dir;
};

// Four 0.5 mm marks around an 8 x 6 outline; select all, start.
class OperatorMarkedJob : public DrawnJob
{
protected:
    void SetUp() override
    {
        DrawnJob::SetUp();
        CUserParaConfig::instance()->setBlockWidth(10);
        CUserParaConfig::instance()->setBlockHeight(10);
        QByteArray lines = "m.add_lwpolyline([(96, 47), (104, 47), (104, 53), (96, 53)], close=True)\n";
        for (const QPointF &p : kMarks)
            lines += QByteArray("m.add_circle((") + QByteArray::number(p.x()) + ", " + QByteArray::number(p.y())
                     + "), 0.25)\n";
        ASSERT_NO_FATAL_FAILURE(openDrawing(lines, 5));
    }
    void prepareJob()
    {
        // The zero at (100, 100): the split's blocks lie inside the cutting range.
        homeAndSetZero(kZero.x(), kZero.y());
        ASSERT_NO_FATAL_FAILURE(layerSplitAndAddMarks(4));
        KActionDispatch::instance()->selectAll();
        // Where the opened drawing's outline lies in the job.
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            if (e->layer() == kLayer)
                outline = e->boundingRect().center();
    }
    // Where the scene holds the marks: the drawing's place on the machine
    // moved by kShift.
    QTransform onTheMachine() const { return shifted(outline - kCentre + kZero + kShift); }
    // The outline's corners, moved by `by`, are where the laser cut.
    void expectOutlineCutAt(const QPointF &by)
    {
        const Points cut = cutPoints();
        ASSERT_EQ(cut.size(), 4) << "the outline's four sides";
        for (const QPointF &p : cut) {
            const QPointF d = p - kZero - outline - by;
            EXPECT_NEAR(std::fabs(d.x()), 4.0, 0.02) << text(p);
            EXPECT_NEAR(std::fabs(d.y()), 3.0, 0.02) << text(p);
        }
    }

    const QPointF kZero {100, 100};
    QPointF outline;
};

TEST_F(OperatorMarkedJob, TheJobIsCutWhereItsMarksAre)
{
    ASSERT_NO_FATAL_FAILURE(prepareJob());
    scene(kMarks, onTheMachine());
    QSignalSpy finished(process, &CProcessAction::processFinished);
    startAndWait();
    EXPECT_TRUE(log.contains(QStringLiteral("数据准备完成")));
    EXPECT_TRUE(log.contains(QStringLiteral("定位成功，准备加工"))) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("切割完成")));
    EXPECT_EQ(finished.size(), 1);
    expectOutlineCutAt(kShift);
}

TEST_F(OperatorMarkedJob, AMissingMarkPausesTheJobUncut)
{
    ASSERT_NO_FATAL_FAILURE(prepareJob());
    camera->setMaxRecognizeDelay(300);
    scene(kMarks, onTheMachine(), 1);
    process->startProcess();
    ASSERT_TRUE(heldInThePause()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.count(kAlarm), 1);
    EXPECT_TRUE(cutPoints().isEmpty());
    process->stopProcess();
    waitForWorker();
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunStopped);
    EXPECT_TRUE(cutPoints().isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
}

// The README's job with marks as the program meets it on the simulated
// machine: the profile's camera scene (its grain, blur and noise, a ring and
// a cross beside each mark), its pictures drawn by the card simulator's
// camera folder and read from there by the camera stand-in at 25 frames per
// second, the platform moving at a finite speed, the locator kit. The drawing
// has 1 mm circles at (300, 200) and (305, 205) and an outline from (297, 197)
// to (308, 208); the zero stands at (297, 197).
class MarksJob : public DrawnJob
{
protected:
    void SetUp() override
    {
        kept.keep(CUserParaConfig::instance(), {"autoSplitBlock", "adjustData", "blockWidth", "blockHeight"});
        DrawnJob::SetUp();
        CUserParaConfig::instance()->setAdjustData(false);
        kept.keep(CUserParaManager::instance(), {"adjustData"});
        CUserParaManager::instance()->setAdjustData(false);
        CUserParaConfig::instance()->setBlockWidth(40);
        CUserParaConfig::instance()->setBlockHeight(40);
        // The moves take their time, so that pictures of the way are drawn.
        sim->setTimeScale(1.0);
        MotorSettingParameter::instance()->setMotorSpeedX(QStringLiteral("50"));
        MotorSettingParameter::instance()->setMotorSpeedY(QStringLiteral("50"));
        camera->setMaxRecognizeDelay(6000);
        camera->setRecognizeDelay(800);
        ASSERT_TRUE(useScene(sceneText()));
        view->setByHexsight(true);
        view->setGammaValue(2.2);
        view->setCmRadius(0.5);
        view->setTypeIndex(0);
        ASSERT_NO_FATAL_FAILURE(prepareJob());
        // What the preparation showed (the test store takes no settings).
        boxesBefore = boxes.texts().size();
    }
    void TearDown() override
    {
        DrawnJob::TearDown();
        sim->setCameraFolder(QString());
    }
    QStringList newBoxes() const { return boxes.texts().mid(boxesBefore); }

    static QByteArray sceneText()
    {
        QFile file(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The scene, its pictures in the camera folder, and the stand-in reading
    // them as another process would.
    bool useScene(const QByteArray &json)
    {
        QString error;
        if (!sim->scene()->load(json, &error) || !sim->setCameraFolder(pictures.path(), &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        unhandSceneCameras();
        CamSimEngine::instance()->setTimeScale(1.0);
        if (!CamSimEngine::instance()->setConfiguration(pictures.filePath(QStringLiteral("camsim.json")), &error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        view->reconnect();
        return !view->cameraName().isEmpty();
    }
    void prepareJob()
    {
        ASSERT_NO_FATAL_FAILURE(
            openDrawing("m.add_lwpolyline([(297, 197), (308, 197), (308, 208), (297, 208)], close=True)\n"
                        "m.add_circle((300, 200), 0.5)\nm.add_circle((305, 205), 0.5)\n",
                        3));
        homeAndSetZero(297, 197);
        ASSERT_NO_FATAL_FAILURE(layerSplitAndAddMarks(2));
    }
    // "   自动定位" and the end of its run.
    bool autoLocate()
    {
        locator->markLocatorStartauto();
        return pumpUntil([&] { return !locator->running && locator->isFinished(); });
    }
    // Every laser cut lies on the outline, and each of its sides is cut.
    void expectOutlineCut()
    {
        const Points cut = cutPoints();
        ASSERT_FALSE(cut.isEmpty()) << "nothing was cut";
        int sides[4] = {0, 0, 0, 0};
        for (const QPointF &p : cut) {
            const bool left = std::fabs(p.x() - 297) <= 0.02, right = std::fabs(p.x() - 308) <= 0.02;
            const bool bottom = std::fabs(p.y() - 197) <= 0.02, top = std::fabs(p.y() - 208) <= 0.02;
            EXPECT_TRUE(left || right || bottom || top) << text(p) << " is off the outline";
            sides[0] += left;
            sides[1] += right;
            sides[2] += bottom;
            sides[3] += top;
        }
        for (int side : sides)
            EXPECT_GT(side, 0) << "a side of the outline was not cut";
    }
    // The marks' located places (machine mm).
    Points located()
    {
        double zx = 0.0;
        double zy = 0.0;
        card.GetZero(&zx, &zy);
        Points at;
        for (const MarkModule &module : locator->modules)
            for (int j = 0; j < module.markCount; ++j)
                at << QPointF(module.marks[std::size_t(j)].actualX + zx, module.marks[std::size_t(j)].actualY + zy);
        return at;
    }

    QTemporaryDir pictures;
    int boxesBefore = 0;
};

// 自动定位, 全选, 开始, twenty times: every run locates both marks where the
// scene holds them, and every start locates again and cuts the outline.
TEST_F(MarksJob, IsLocatedAndCutTwentyTimesInARow)
{
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        sim->clearExecutionLog();
        ASSERT_TRUE(autoLocate());
        ASSERT_EQ(locator->lastOutcome, CMarkLocatorAction::Located) << newBoxes().join('|').toStdString();
        const Points at = located();
        ASSERT_EQ(at.size(), 2);
        EXPECT_LE(QLineF(at.at(0), QPointF(300, 200)).length(), 0.02) << text(at.at(0));
        EXPECT_LE(QLineF(at.at(1), QPointF(305, 205)).length(), 0.02) << text(at.at(1));
        KActionDispatch::instance()->selectAll();
        startAndWait();
        ASSERT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished) << newBoxes().join('|').toStdString();
        EXPECT_EQ(log.count(QStringLiteral("定位成功，准备加工")), 1);
        EXPECT_EQ(log.count(QStringLiteral("切割完成")), 1);
        expectOutlineCut();
        ASSERT_TRUE(newBoxes().isEmpty()) << newBoxes().join('|').toStdString();
    }
}

// With nothing on the table around (305, 205) the run ends in the one
// time-out box, and the start pauses with its alarm.
TEST_F(MarksJob, AMarkWithoutItsCircleEndsInTheTimeOutBox)
{
    // The circle and its neighbours, which a search would take for it.
    QJsonObject scene = QJsonDocument::fromJson(sceneText()).object();
    QJsonArray marks;
    for (const QJsonValue &m : scene.value(QStringLiteral("marks")).toArray())
        if (QLineF(m[QStringLiteral("x")].toDouble(), m[QStringLiteral("y")].toDouble(), 305, 205).length() > 3)
            marks.append(m);
    scene.insert(QStringLiteral("marks"), marks);
    ASSERT_TRUE(useScene(QJsonDocument(scene).toJson()));
    ASSERT_TRUE(autoLocate());
    EXPECT_EQ(locator->lastOutcome, CMarkLocatorAction::RecognitionFailed);
    EXPECT_EQ(newBoxes(), QStringList{QStringLiteral("识别失败，超时退出！")});

    KActionDispatch::instance()->selectAll();
    process->startProcess();
    ASSERT_TRUE(heldInThePause()) << newBoxes().join('|').toStdString();
    const QString timeOut = QStringLiteral("识别失败，超时退出！");
    EXPECT_EQ(newBoxes(), (QStringList{timeOut, timeOut, kAlarm}));
    process->stopProcess();
    waitForWorker();
    EXPECT_TRUE(cutPoints().isEmpty());
}
