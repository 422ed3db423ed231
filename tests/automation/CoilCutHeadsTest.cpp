// The coil cut-head workers on the simulated card: pulls of the lanes, knife
// cycles and their checks, the cuts that fall due within the pieces, the end
// of all tasks, stops, and pulls that do not arrive. The test plays the task
// manager: it seeds the piece and head lists as the planning would, clears a
// head's done flag for each piece and waits for the worker to set it again.

#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "common/KInteraction.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/MarkModule.h"

#include "CoilIoMap.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>

namespace {

CCapTaskMgr *mgr()
{
    return CCapTaskMgr::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

// The output word after each write of the simulator's command log.
QList<int> outputWrites(const QList<QByteArray> &requests)
{
    QList<int> words;
    for (const QByteArray &r : requests)
        if (r.startsWith("M39="))
            words << r.mid(4).toInt();
    return words;
}

int count(const QList<QByteArray> &requests, const QByteArray &prefix)
{
    int n = 0;
    for (const QByteArray &r : requests)
        n += r.startsWith(prefix) ? 1 : 0;
    return n;
}

// Boxes answered on the GUI thread, each first handed to a hook.
class Boxes
{
public:
    explicit Boxes(std::function<void(const QString &)> hook = {})
        : m_hook(std::move(hook))
    {
        m_previous = KInteraction::setMessageHandler([this](const KInteraction::MessageRequest &request) {
            m_texts << request.text;
            if (m_hook)
                m_hook(request.text);
            return request.defaultButton;
        });
    }
    ~Boxes() { KInteraction::setMessageHandler(std::move(m_previous)); }
    QStringList texts() const { return m_texts; }

private:
    std::function<void(const QString &)> m_hook;
    KInteraction::MessageHandler m_previous;
    QStringList m_texts;
};

// The coil machine with the task manager on the simulator: the lanes on
// motors 3 and 4 at 1000 counts per mm, the IO map of the test (outputs by
// their function numbers, the cut detection inputs on bits 3 and 4), all
// waits at a twentieth.
class CoilHeads : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        KWait::setTimeScale(0.05);
        sim->setTimeScale(0.05);
        ASSERT_TRUE(open(record(0)));
        for (int motor = 3; motor <= 4; ++motor)
            sim->setIVariable(motor * 100 + 24, 2000); // mm/s
        motion->setCard(&card);
        CHardwareConfig *hardware = CHardwareConfig::instance();
        hardware->setAxisCtrlMode(2);
        wireCoilIo({{19, 3}, {20, 4}});
        para()->setDistance(200);
        para()->setDistance2(200);
        para()->setDetectKnife(false);
        para()->setCoilToCoil(false);
        para()->setKnifeLast(false);
        para()->setKnifeLastMatrialMode(false);
        para()->setMultSectionCut(0);
        reset();
        sim->clearLog();
    }
    void TearDown() override
    {
        for (CCoilCutHeadWorker *worker : workers()) {
            worker->stopFlag = true;
            worker->wait(10000);
        }
        motion->setCard(nullptr);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        sim->setTimeScale(1.0);
        CardFixture::TearDown();
    }
    static QList<CCoilCutHeadWorker *> workers()
    {
        return {CLaserCutPullMatrialCallback1::instance(), CLaserCutPullMatrialCallback2::instance()};
    }
    // Pieces of these lengths, the heads seeded with their knife distances.
    static void reset(const QList<double> &pieces = {})
    {
        CCapTaskMgr *m = mgr();
        m->pieceLengths = pieces;
        m->pullList1 = m->cutList1 = QList<double>{para()->distance()} + pieces;
        m->pullList2 = m->cutList2 = QList<double>{para()->distance2()} + pieces;
        m->tailList1.clear();
        m->tailList2.clear();
        m->pieceIndex1 = m->pullIndex1 = m->cutIndex1 = 0;
        m->pieceIndex2 = m->pullIndex2 = m->cutIndex2 = 0;
        m->head1Done = true;
        m->head2Done = true;
        m->taskRow = -1; // tasks still to come
        m->sectionIndex = 0;
        m->stopped = false;
        m->stopRequested = false;
        m->tailsValid = false;
        for (CCoilCutHeadWorker *worker : workers())
            worker->stopFlag = false;
    }
    // One processed piece handed to head 1 (or 2); true once it is done.
    static bool hand(std::atomic<bool> &done)
    {
        done = false;
        return QTest::qWaitFor([&done] { return done.load(); }, 20000);
    }
    static bool finished(QThread *worker) { return QTest::qWaitFor([worker] { return worker->isFinished(); }, 20000); }

    CMotionControlManager *motion = CMotionControlManager::instance();
};

} // namespace

TEST_F(CoilHeads, PiecesArePulledUntilACutFallsDueAndTheRestIsRemembered)
{
    reset({80, 80, 80});
    VarnokTest::MessageCapture log;
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    ASSERT_TRUE(hand(mgr()->head1Done));
    EXPECT_EQ(mgr()->pullList1.at(0), 120.0);
    ASSERT_TRUE(hand(mgr()->head1Done));
    EXPECT_EQ(mgr()->pullList1.at(0), 40.0);
    const QList<QByteArray> uncut = requests();
    EXPECT_EQ(count(uncut, "#3hmz"), 2) << uncut.join(' ').toStdString();
    EXPECT_EQ(count(uncut, "#3j=80000"), 2) << uncut.join(' ').toStdString();
    EXPECT_TRUE(outputWrites(uncut).isEmpty());

    sim->clearLog();
    ASSERT_TRUE(hand(mgr()->head1Done));
    const QList<QByteArray> cut = requests();
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第1刀裁切长度200.000"))) << log.texts().join('\n').toStdString();
    // Blow air, suction cup, knife down and up, suction off; the air stays on.
    EXPECT_EQ(outputWrites(cut), (QList<int>{1 << 5, 1 << 5 | 1 << 6, 1 << 5 | 1 << 6 | 1 << 8, 1 << 5 | 1 << 6,
                                             1 << 5}))
        << cut.join(' ').toStdString();
    EXPECT_EQ(count(cut, "#3j=40000"), 2) << "40 to the knife, then the rest of the piece";
    EXPECT_EQ(mgr()->pullIndex1, 1);
    EXPECT_EQ(mgr()->pullList1.at(1), 40.0);
    EXPECT_EQ(mgr()->pieceIndex1, 3);

    // All tasks loaded, no tail cutting: what lies before the knife is remembered.
    mgr()->taskRow = 0;
    ASSERT_TRUE(finished(worker));
    EXPECT_EQ(mgr()->tailList1, (QList<double>{40, 80, 80}));
    EXPECT_TRUE(mgr()->tailsValid);
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1尾料第1 长度40.000")));
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1尾料第3 长度80.000")));
}

TEST_F(CoilHeads, ALongPieceIsCutTwiceWithTheKnifeCheckedBeforeEachCut)
{
    para()->setDistance(50);
    reset({20, 20, 45});
    para()->setDetectKnife(true);
    // The knife check reads the input with the knife output's number (8);
    // off at first: the head waits at the knife until the operator clears it.
    sim->setGpIn(1, 0);
    VarnokTest::MessageCapture log;
    Boxes boxes([this, &log](const QString &) {
        EXPECT_FALSE(log.contains(QStringLiteral("切割头1第1刀"))) << "no cut before the check passed";
        sim->setGpIn(1, 1 << 8);
    });
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    ASSERT_TRUE(hand(mgr()->head1Done)); // 50 - 20 to go
    ASSERT_TRUE(hand(mgr()->head1Done)); // 10 to go
    EXPECT_TRUE(boxes.texts().isEmpty());
    sim->clearLog();
    ASSERT_TRUE(hand(mgr()->head1Done)); // 10, cut, 20, cut, 15
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("切割头1已经裁切还检测到有料信号")});
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第1刀裁切长度50.000")));
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第2刀裁切长度20.000")));
    EXPECT_FALSE(log.contains(QStringLiteral("切割头1第3刀")));
    const QList<QByteArray> r = requests();
    EXPECT_EQ(count(r, "#3j=10000"), 1) << r.join(' ').toStdString();
    EXPECT_EQ(count(r, "#3j=20000"), 1);
    EXPECT_EQ(count(r, "#3j=15000"), 1);
    EXPECT_EQ(mgr()->pullIndex1, 2);
    EXPECT_EQ(mgr()->pullList1.at(2), 5.0);
    mgr()->taskRow = 0;
    ASSERT_TRUE(finished(worker));
}

TEST_F(CoilHeads, PullsCountWithinSixTenthsAndTakeTheLaneOfTheMachineType)
{
    const std::atomic<bool> go{false};
    // Axis 3 stops 0.6 mm short: in place; 0.61 mm short is not.
    sim->setMotorTravel(3, -1e9, 49400);
    EXPECT_TRUE(mgr()->pullHead1(50, go));
    {
        Boxes boxes;
        sim->setMotorTravel(3, -1e9, 49390);
        VarnokTest::MessageCapture log;
        EXPECT_FALSE(mgr()->pullHead1(50, go));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("拉料轴1同步到位超时报警，请检查拉料轴刚性")});
        EXPECT_TRUE(log.contains(QStringLiteral("Len:ZPos:50.000,acw:49.390")));
    }
    // The simple coil machine has one lane, the W axis.
    CHardwareConfig::instance()->setAxisCtrlMode(3);
    sim->clearLog();
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(mgr()->pullHead1(12.5, go));
    EXPECT_EQ(count(requests(), "#4hmz"), 1) << requests().join(' ').toStdString();
    EXPECT_EQ(count(requests(), "#4j=12500"), 1);
    EXPECT_EQ(count(requests(), "#3"), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Len:W:12.500")));
}

TEST_F(CoilHeads, MaterialLeftAfterACutIsAlarmedAfterTwelveSecondsThenEveryThree)
{
    para()->setDetectKnife(true);
    sim->setGpIn(1, 1 << 3); // cut detection of head 1 held on
    std::atomic<bool> stop{false};
    QList<int> readsAtAlarm;
    Boxes boxes([&](const QString &) {
        readsAtAlarm << count(requests(), "M69");
        if (readsAtAlarm.size() == 2)
            stop = true;
    });
    std::thread worker([&] { mgr()->cutHead1(stop); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stop.load(); }, 30000));
    worker.join();
    ASSERT_EQ(boxes.texts().size(), 2);
    EXPECT_EQ(boxes.texts().at(0), QStringLiteral("切割头1裁切之后检测到料还在，请处理"));
    // Each wait follows one read: the first alarm after 241, the next 61 later.
    EXPECT_EQ(readsAtAlarm.at(0), 241);
    EXPECT_EQ(readsAtAlarm.at(1) - readsAtAlarm.at(0), 61);

    // Without the cut detection nothing is waited for, nor checked; a stop
    // does not cut a knife cycle short.
    para()->setDetectKnife(false);
    sim->setGpOut(1, 0); // the alarms' lamps off
    sim->clearLog();
    stop = true;
    mgr()->cutHead2(stop);
    EXPECT_EQ(count(requests(), "M69"), 0);
    EXPECT_EQ(outputWrites(requests()), (QList<int>{1 << 5, 1 << 5 | 1 << 7, 1 << 5 | 1 << 7 | 1 << 9, 1 << 5 | 1 << 7,
                                                    1 << 5}));
}

TEST_F(CoilHeads, RollToRollPullsEachPieceAndNeverCuts)
{
    para()->setCoilToCoil(true);
    para()->setDetectKnife(true);
    reset({80, 150, 80});
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback2::instance();
    worker->start();
    for (int piece = 0; piece < 3; ++piece)
        ASSERT_TRUE(hand(mgr()->head2Done)) << piece;
    mgr()->taskRow = 0;
    ASSERT_TRUE(finished(worker));
    const QList<QByteArray> r = requests();
    EXPECT_EQ(count(r, "#4j=80000"), 2) << r.join(' ').toStdString();
    EXPECT_EQ(count(r, "#4j=150000"), 1);
    EXPECT_TRUE(outputWrites(r).isEmpty());
    EXPECT_TRUE(mgr()->tailList2.isEmpty()) << "nothing is done at the end";
}

TEST_F(CoilHeads, AtTheEndTheRestIsCutUpToTheKnife)
{
    para()->setKnifeLast(true);
    reset({80, 80, 80});
    VarnokTest::MessageCapture log;
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    for (int piece = 0; piece < 3; ++piece)
        ASSERT_TRUE(hand(mgr()->head1Done));
    mgr()->tailsValid = true;
    sim->clearLog();
    mgr()->taskRow = 0;
    ASSERT_TRUE(finished(worker));
    // 40, 80, 80 lie before the knife: each is pulled and cut; the fourth
    // entry would pass the knife distance.
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第2刀裁切长度80.000")));
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第4刀裁切长度80.000")));
    EXPECT_FALSE(log.contains(QStringLiteral("切割头1第5刀")));
    EXPECT_EQ(count(requests(), "#3j=40000"), 1) << requests().join(' ').toStdString();
    EXPECT_EQ(count(requests(), "#3j=80000"), 2);
    EXPECT_EQ(outputWrites(requests()).size(), 3 * 5);
    EXPECT_FALSE(mgr()->tailsValid);

    // The knife-last-material mode cuts the remembered tails and keeps them.
    para()->setKnifeLast(false);
    para()->setKnifeLastMatrialMode(true);
    mgr()->tailList1 = {60, 70, 80};
    mgr()->tailsValid = true;
    sim->clearLog();
    worker->start();
    ASSERT_TRUE(finished(worker));
    EXPECT_EQ(count(requests(), "#3j=60000"), 1);
    EXPECT_EQ(count(requests(), "#3j=70000"), 1);
    EXPECT_EQ(count(requests(), "#3j=80000"), 0) << "210 would pass the knife";
    EXPECT_EQ(outputWrites(requests()).size(), 2 * 5);
    EXPECT_EQ(mgr()->tailList1, (QList<double>{60, 70, 80}));
    EXPECT_TRUE(mgr()->tailsValid);
}

TEST_F(CoilHeads, AStopEndsThePullAtTheNextPollAndTheTailsAreRemembered)
{
    sim->setIVariable(324, 1); // 1 mm/s: the pull takes long
    reset({80, 80});
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    mgr()->head1Done = false;
    ASSERT_TRUE(QTest::qWaitFor([this] { return count(requests(), "#3j=") > 0; }, 10000));
    mgr()->stopped = true;
    worker->stopFlag = true;
    ASSERT_TRUE(finished(worker));
    EXPECT_FALSE(mgr()->head1Done);
    EXPECT_EQ(mgr()->tailList1, (QList<double>{200}));
    EXPECT_TRUE(mgr()->tailsValid);
    EXPECT_TRUE(outputWrites(requests()).isEmpty());
}

TEST_F(CoilHeads, APullThatNeverArrivesStopsTheRunInsteadOfCutting)
{
    reset({80, 80, 80});
    mgr()->pullList1[0] = 40; // the first piece brings the material to the knife
    sim->setIVariable(324, 0); // axis 3 never moves
    Boxes boxes;
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    mgr()->head1Done = false;
    ASSERT_TRUE(finished(worker));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("拉料轴1同步到位超时报警，请检查拉料轴刚性")});
    EXPECT_TRUE(outputWrites(requests()).isEmpty()) << "no knife where the material stands";
    EXPECT_TRUE(mgr()->stopped);
    EXPECT_TRUE(mgr()->stopRequested);
    EXPECT_TRUE(CLaserCutPullMatrialCallback1::instance()->stopFlag);
    EXPECT_TRUE(CLaserCutPullMatrialCallback2::instance()->stopFlag);
    EXPECT_TRUE(KCutter::instance()->stopRequested());
    EXPECT_FALSE(mgr()->head1Done);
}

TEST_F(CoilHeads, AnAxisArrivingWhileTheTimeOutBoxIsOpenGoesOnToItsCut)
{
    reset({80});
    mgr()->pullList1[0] = mgr()->cutList1[0] = 40;
    sim->setIVariable(324, 0);
    Boxes boxes([this](const QString &) {
        sim->setMotorPosition(3, 40000);
        sim->setIVariable(324, 2000);
    });
    VarnokTest::MessageCapture log;
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    ASSERT_TRUE(hand(mgr()->head1Done));
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第1刀裁切长度40.000")));
    EXPECT_EQ(outputWrites(requests()).size(), 5);
    EXPECT_FALSE(mgr()->stopped);
    mgr()->taskRow = 0;
    ASSERT_TRUE(finished(worker));
}

// The last section's cut needs a list entry a zero knife distance never
// planned: the head stops the run as a failed pull does.
TEST_F(CoilHeads, SectionsWithAKnifeDistanceOfZeroNeverReadPastAList)
{
    para()->setDistance(0);
    para()->setMultSectionCut(2);
    para()->setSectionLen(100);
    reset({250});
    CCoilCutHeadWorker *worker = CLaserCutPullMatrialCallback1::instance();
    worker->start();
    for (int section = 0; section <= 2 && !worker->isFinished(); ++section) {
        mgr()->sectionIndex = section;
        mgr()->head1Done = false;
        ASSERT_TRUE(QTest::qWaitFor([&] { return mgr()->head1Done.load() || worker->isFinished(); }, 20000));
    }
    ASSERT_TRUE(finished(worker));
    EXPECT_TRUE(mgr()->stopped);
    EXPECT_FALSE(mgr()->head1Done);
    EXPECT_EQ(mgr()->pullList1, (QList<double>{0, 50})) << "100 and 100 of the 250 pulled, the last 50 waiting";
    EXPECT_EQ(mgr()->pullIndex1, 2);
    para()->setMultSectionCut(0);
    para()->setSectionLen(0);
}

// Marks present, no sections, mark offset (2, 3): the correction pull before
// each cut of the piece loop and of the end of all tasks, by head and by the
// material's direction.
TEST_F(CoilHeads, MarkCorrectionPullsTakeTheSignOfHeadDirectionAndPlace)
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    locator->modules = {MarkModule{}};
    locator->markOffset = QPointF(2, 3);
    const struct
    {
        int head;
        bool rightInLeftOut;
        const char *pieceLoop, *endOfTasks;
    } cases[] = {
        {1, false, "#3j=2000", "#3j=-2000"},
        {1, true, "#3j=-2000", "#3j=2000"},
        {2, false, "#4j=-2000", "#4j=-2000"},
        {2, true, "#4j=2000", "#4j=2000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << (c.rightInLeftOut ? ", right in left out" : ""));
        CHardwareConfig::instance()->setRightInLeftOut(c.rightInLeftOut);
        para()->setKnifeLast(false);
        reset({80, 80, 80});
        CCoilCutHeadWorker *worker = workers().at(c.head - 1);
        std::atomic<bool> &done = c.head == 1 ? mgr()->head1Done : mgr()->head2Done;
        worker->start();
        sim->clearLog();
        for (int piece = 0; piece < 3; ++piece)
            ASSERT_TRUE(hand(done));
        EXPECT_EQ(requests().count(c.pieceLoop), 1) << requests().join(' ').toStdString();
        para()->setKnifeLast(true);
        sim->clearLog();
        mgr()->taskRow = 0;
        ASSERT_TRUE(finished(worker));
        EXPECT_EQ(requests().count(c.endOfTasks), 3) << requests().join(' ').toStdString();
    }

    // Roll to roll the correction rides on each piece's pull: head 1 always
    // by the signed dx, head 2 along Y by dy when the sections run along Y.
    CHardwareConfig::instance()->setRightInLeftOut(false);
    para()->setKnifeLast(false);
    para()->setCoilToCoil(true);
    para()->setUseOrdinateCut(true);
    const struct
    {
        int head;
        const char *pull;
    } rolls[] = {{1, "#3j=78000"}, {2, "#4j=83000"}};
    for (const auto &c : rolls) {
        SCOPED_TRACE(testing::Message() << "roll to roll, head " << c.head);
        reset({80});
        CCoilCutHeadWorker *worker = workers().at(c.head - 1);
        worker->start();
        sim->clearLog();
        ASSERT_TRUE(hand(c.head == 1 ? mgr()->head1Done : mgr()->head2Done));
        EXPECT_EQ(requests().count(c.pull), 1) << requests().join(' ').toStdString();
        mgr()->taskRow = 0;
        ASSERT_TRUE(finished(worker));
    }
    para()->setCoilToCoil(false);
    para()->setUseOrdinateCut(false);
    locator->modules.clear();
    locator->markOffset = QPointF();
}

// The dual-head mode: both workers at once, each on its own lists, done flag
// and knife distance; their pulls interleave on the card.
TEST_F(CoilHeads, BothHeadsWorkAtOnceOnTheirOwnLists)
{
    para()->setDistance2(150);
    reset({80, 80, 80});
    VarnokTest::MessageCapture log;
    for (CCoilCutHeadWorker *worker : workers())
        worker->start();
    for (int piece = 0; piece < 3; ++piece) {
        mgr()->head1Done = false;
        mgr()->head2Done = false;
        ASSERT_TRUE(QTest::qWaitFor([] { return mgr()->head1Done && mgr()->head2Done; }, 20000)) << piece;
    }
    mgr()->taskRow = 0;
    for (CCoilCutHeadWorker *worker : workers())
        ASSERT_TRUE(finished(worker));
    EXPECT_TRUE(log.contains(QStringLiteral("切割头1第1刀裁切长度200.000")));
    EXPECT_TRUE(log.contains(QStringLiteral("切割头2第1刀裁切长度150.000")));
    EXPECT_EQ(mgr()->pullList1.at(1), 40.0);  // 240 pulled, cut at 200
    EXPECT_EQ(mgr()->pullList2.at(1), 70.0);  // 240 pulled, cut at 150 (80 + 80 - 150 = 10 into the 2nd)
    const QList<QByteArray> r = requests();
    int first4 = -1, last3 = -1;
    for (int i = 0; i < r.size(); ++i) {
        if (first4 < 0 && r.at(i).startsWith("#4j="))
            first4 = i;
        if (r.at(i).startsWith("#3j="))
            last3 = i;
    }
    EXPECT_GE(first4, 0);
    EXPECT_LT(first4, last3) << "head 2 pulled before head 1 was through";
    // Knife 1 is output 8, knife 2 output 9.
    bool knife1 = false, knife2 = false;
    for (const int word : outputWrites(r)) {
        knife1 = knife1 || (word & (1 << 8));
        knife2 = knife2 || (word & (1 << 9));
    }
    EXPECT_TRUE(knife1);
    EXPECT_TRUE(knife2);
}
