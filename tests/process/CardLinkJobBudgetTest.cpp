// A job cutting on the process road, with the status poll and the input
// watcher running and the program's default time-outs, on a card that stops
// answering after a galvo packet: hung (takes every request, answers none) or
// answering every request 6 s late. The loss is reported once ("板卡通讯中断")
// and the run ends within 10 s of the fault, whichever exchange met it first:
// the cutter's wait for the card's buffer (one square a block), a galvo
// packet in the middle of a block (blocks of many squares) or the opening of
// a block's galvo buffer, while the other threads' exchanges queue on the
// card's locks.

#include "ProcessRunFixture.h"

#include "common/KWait.h"
#include "motion/CInputCheckCallback.h"
#include "motion/CMotionControlManager.h"
#include "motion/KCardLink.h"

#include <QElapsedTimer>
#include <QMutex>
#include <memory>
#include <ostream>

namespace {

constexpr int blockCount = 12;
constexpr qint64 budgetMs = 10000;

struct BudgetCase
{
    const char *name;
    CardSimFault::Kind kind;
    int squaresPerBlock;
    // The card answers this many requests beginning with armedBy, then fails.
    const char *armedBy;
    int armedAfter;
};

void PrintTo(const BudgetCase &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

class CardLinkJobBudget : public ProcessRunFixture, public ::testing::WithParamInterface<BudgetCase>
{
protected:
    void SetUp() override
    {
        // The program's own bounds and waits.
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        qunsetenv("VARNOK_MCC_LOCK_WAIT_MS");
        ProcessRunFixture::SetUp();
        KWait::setTimeScale(1.0);
        manager->start();
        watcher = std::make_unique<CInputCheckCallback>();
        watcher->start();
    }
    void TearDown() override
    {
        sim->clearFaults();
        if (watcher) {
            EXPECT_TRUE(watcher->stopWatching());
        }
        watcher.reset();
        EXPECT_TRUE(manager->stopPoll());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        KCardLink::instance()->reset();
        ProcessRunFixture::TearDown();
    }

    // Block i with its square and squares - 1 small ones beside it, all selected.
    void addJobBlock(int i, int squares)
    {
        const double cx = 100.0 + 20.0 * i;
        addBlock(cx, 50, i);
        for (int k = 1; k < squares; ++k) {
            KEntityHandle s = BlockTest::square(cx - 4.5 + 0.5 * (k % 16), 46 + 0.5 * (k / 16), 0.3, kLayer);
            s->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                          {KBlockKeys::EntInblockPosIndex, i},
                          {KBlockKeys::BlockGroupIndex, 1}});
            s->setFlag(KEntity::Selected, true);
            KDocumentManager::instance()->addEntity(s);
        }
    }

    std::unique_ptr<CInputCheckCallback> watcher;
};

TEST_P(CardLinkJobBudget, TheRunEndsWithinTenSecondsOfTheFault)
{
    const BudgetCase c = GetParam();
    for (int i = 0; i < blockCount; ++i)
        addJobBlock(i, c.squaresPerBlock);

    // The fault's clock starts as the last packet the card answers comes in.
    QMutex clockLock;
    QElapsedTimer faultClock;
    auto sinceFault = [&]() -> qint64 {
        QMutexLocker lock(&clockLock);
        return faultClock.isValid() ? faultClock.elapsed() : -1;
    };
    CardSimFault f;
    f.kind = c.kind;
    f.delayMs = int(6000 / simTimeScale);
    f.times = -1;
    f.armedBy = c.armedBy;
    f.armedAfter = c.armedAfter;
    f.onArmed = [&] {
        QMutexLocker lock(&clockLock);
        faultClock.start();
    };
    sim->addFault(f);

    process->startProcess();
    qint64 lostAt = -1;
    qint64 endedAt = -1;
    QElapsedTimer bound;
    bound.start();
    while (bound.elapsed() < 3 * budgetMs && (lostAt < 0 || endedAt < 0)) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const qint64 now = sinceFault();
        if (lostAt < 0 && KCardLink::instance()->isLost())
            lostAt = now;
        if (endedAt < 0 && now >= 0 && !process->cutRunning())
            endedAt = now;
        QThread::msleep(1);
    }
    ASSERT_GE(sinceFault(), 0) << "the job never reached the fault";
    ASSERT_GE(endedAt, 0) << "the run still goes " << sinceFault() << " ms after the fault";
    ASSERT_GE(lostAt, 0) << "never reported lost";
    EXPECT_LT(lostAt, budgetMs) << "reported lost " << lostAt << " ms after the fault";
    EXPECT_LT(endedAt, budgetMs) << "the run ended " << endedAt << " ms after the fault";

    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯中断")), 1);
    // The one box; none of its consequences holds the run (a real box waits
    // for the operator).
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("板卡通讯中断")});
    EXPECT_EQ(log.count(QStringLiteral("切割完成")), 0);
    EXPECT_FALSE(process->cutSucceeded());
    EXPECT_FALSE(log.contains(QStringLiteral("电机异常停止加工")));
}

// The fault after the third galvo packet, or as the third block opens its
// galvo buffer (its request "open gmbuf" right after the head set-up).
INSTANTIATE_TEST_SUITE_P(
    Table, CardLinkJobBudget,
    ::testing::Values(BudgetCase{"HungWhileWaitingForTheBuffer", CardSimFault::Silence, 1, "$", 3},
                      BudgetCase{"HungOnAPacket", CardSimFault::Silence, 16, "$", 3},
                      BudgetCase{"HungOnALaterPacket", CardSimFault::Silence, 16, "$", 5},
                      BudgetCase{"HungAsABlockOpensItsBuffer", CardSimFault::Silence, 1, "#12->", 3},
                      BudgetCase{"LateWhileWaitingForTheBuffer", CardSimFault::Delay, 1, "$", 3},
                      BudgetCase{"LateOnAPacket", CardSimFault::Delay, 16, "$", 3},
                      BudgetCase{"LateOnALaterPacket", CardSimFault::Delay, 16, "$", 5},
                      BudgetCase{"LateAsABlockOpensItsBuffer", CardSimFault::Delay, 1, "#12->", 3}),
    [](const ::testing::TestParamInfo<BudgetCase> &info) { return info.param.name; });
