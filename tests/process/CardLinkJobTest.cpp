// A job of eight blocks (one 4 mm square each, all selected) on a card whose
// link fails in the middle of it, from the third block's platform move on:
// a packet lost on a reset, a hung card, one that answers later than the
// client waits, a link killed, killed and back. The job never reports
// "切割完成" unless the card marked every block, flags as cut only blocks the
// card marked, and a lost link ends the run with one "板卡通讯中断" in time.

#include "ProcessRunFixture.h"

#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/KCardLink.h"

#include <QElapsedTimer>
#include <QSet>
#include <atomic>
#include <ostream>

namespace {

constexpr int receiveBoundMs = 1000;
constexpr double timeScale = 0.05;
constexpr int blockCount = 8;
constexpr int failingBlock = 3;

enum class Failure { None, PacketLostOnReset, Hung, Slow, Killed, KilledAndBack };

struct LinkCase
{
    const char *name;
    Failure failure;
    bool linkLost;
};

void PrintTo(const LinkCase &c, std::ostream *out)
{
    *out << c.name;
}

double blockX(int index)
{
    return 100.0 + 20.0 * index;
}

} // namespace

class CardLinkJob : public ProcessRunFixture, public ::testing::WithParamInterface<LinkCase>
{
protected:
    void SetUp() override
    {
        qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(receiveBoundMs));
        ProcessRunFixture::SetUp();
        // The program's waits shortened, not skipped: the lost link's probes
        // come 50 ms apart.
        KWait::setTimeScale(timeScale);
    }
    void TearDown() override
    {
        sim->clearFaults();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        KCardLink::instance()->reset();
        ProcessRunFixture::TearDown();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    }

    // The link fails as the card takes the platform move to the failing
    // block: the fault applies to every request after it. The moves of X
    // go through this handler and arrive at once.
    void failAtTheFailingBlock(const CardSimFault &fault)
    {
        sim->setPrefixHandler("#1j=", [this, fault](CardSimEngine &engine, const QByteArray &request,
                                                    CardSimSession &) {
            engine.setMotorPosition(1, request.mid(4).toDouble());
            if (++moves == failingBlock) {
                engine.addFault(fault);
                failedAt.start();
            }
            return CardSimReply::text("OK");
        });
    }
    // The platform X of the blocks the card marked lines with the laser on.
    QSet<double> markedBlocks() const
    {
        QSet<double> xs;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == 1 && e.laserOn && e.line.startsWith("G01"))
                xs.insert(e.axis1 / 1000.0);
        return xs;
    }

    std::atomic<int> moves{0};
    QElapsedTimer failedAt;
};

TEST_P(CardLinkJob, NeverFinishesUnlessEveryBlockWasMarked)
{
    const LinkCase c = GetParam();
    QList<KEntityHandle> squares;
    for (int i = 0; i < blockCount; ++i)
        squares << addBlock(blockX(i), 50, i);

    CardSimFault f;
    f.times = -1;
    switch (c.failure) {
    case Failure::None:
        break;
    case Failure::PacketLostOnReset:
        // The third galvo packet is lost as the connection resets.
        f.kind = CardSimFault::Lose;
        f.match = "$0";
        f.skip = failingBlock - 1;
        f.times = 1;
        sim->addFault(f);
        break;
    case Failure::Hung:
        f.kind = CardSimFault::Silence;
        failAtTheFailingBlock(f);
        break;
    case Failure::Slow:
        f.kind = CardSimFault::Delay;
        f.delayMs = receiveBoundMs * 6 / 5 * 1000; // the simulator's delays are on its time scale
        failAtTheFailingBlock(f);
        break;
    case Failure::Killed:
    case Failure::KilledAndBack:
        f.kind = CardSimFault::Drop;
        failAtTheFailingBlock(f);
        break;
    }

    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return !process->cutRunning(); }));
    const qint64 endedMs = failedAt.isValid() ? failedAt.elapsed() : 0;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    const QSet<double> marked = markedBlocks();
    int cutDone = 0;
    for (int i = 0; i < blockCount; ++i) {
        if (!squares.at(i)->testFlag(KEntity::CutDone))
            continue;
        ++cutDone;
        EXPECT_TRUE(marked.contains(blockX(i))) << "block " << i << " flagged cut but not marked";
    }
    const bool allMarked = marked.size() == blockCount;
    EXPECT_EQ(log.count(QStringLiteral("切割完成")), allMarked ? 1 : 0);
    EXPECT_EQ(process->cutSucceeded(), allMarked);
    if (c.failure == Failure::None) {
        EXPECT_TRUE(allMarked);
        EXPECT_EQ(cutDone, blockCount);
    } else {
        EXPECT_FALSE(allMarked);
        EXPECT_LT(cutDone, blockCount);
        EXPECT_GE(cutDone, failingBlock - 1);
    }
    if (c.failure == Failure::PacketLostOnReset) {
        EXPECT_FALSE(marked.contains(blockX(failingBlock - 1)));
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("振镜数据未全部送达板卡，加工中止")));
    }

    EXPECT_EQ(KCardLink::instance()->isLost(), c.linkLost);
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯中断")), c.linkLost ? 1 : 0);
    EXPECT_EQ(boxTexts().count(QStringLiteral("板卡通讯中断")), c.linkLost ? 1 : 0);
    // No motor faults for a card that does not answer.
    EXPECT_FALSE(log.contains(QStringLiteral("电机异常停止加工")));
    if (c.linkLost) {
        EXPECT_LT(endedMs, kHangBoundMs) << "the run ended " << endedMs << " ms after the link failed";
        // While the link is lost a pause cannot hold the run: it ends it, as
        // a stop does, without waiting on the card (before the next probe is
        // due, a second after the loss's last one).
        KWait::setTimeScale(1.0);
        QElapsedTimer clock;
        clock.start();
        process->pauseProcess();
        EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
        process->stopProcess();
        EXPECT_LT(clock.elapsed(), receiveBoundMs);
        KWait::setTimeScale(timeScale);
    }

    if (c.failure != Failure::KilledAndBack)
        return;
    // The card answers again: the poll says so, and a job wants a new homing.
    sim->clearFaults();
    ASSERT_TRUE(pumpUntil([] {
        CMotionControlManager::instance()->pollCycle(); // a cycle of the status poll
        return !KCardLink::instance()->isLost();
    }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯恢复，请重新回零")), 1);
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return boxTexts().contains(QStringLiteral("回零没有完成，不能加工！")); }));
}

INSTANTIATE_TEST_SUITE_P(Table, CardLinkJob,
                         ::testing::Values(LinkCase{"LinkSound", Failure::None, false},
                                           LinkCase{"PacketLostOnReset", Failure::PacketLostOnReset, false},
                                           LinkCase{"HungCard", Failure::Hung, true},
                                           LinkCase{"RepliesLaterThanTheClientWaits", Failure::Slow, true},
                                           LinkCase{"LinkKilled", Failure::Killed, true},
                                           LinkCase{"LinkKilledAndBack", Failure::KilledAndBack, true}),
                         [](const ::testing::TestParamInfo<LinkCase> &info) { return info.param.name; });
