// "暂停" pressed while the card marks a block of a job of three, marking at
// a pace a person can watch (about 20 galvo lines a second): the block goes
// on with the laser on to its end, the panel's state is "pending" meanwhile
// and the running lamps stay; the paused state and lamps come only when the
// cutter holds, and then nothing more is lit until "继续".

#include "ProcessRunFixture.h"

#include <QElapsedTimer>

namespace {

constexpr int blockCount = 3;

double blockX(int index)
{
    return 100.0 + 20.0 * index;
}

} // namespace

class PendingPauseJob : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        sim->setGalvoDrainRate(0.02); // on the simulator's time scale: 20 lines a second
    }

    int litLines() const
    {
        int n = 0;
        for (const CardSimExecution &e : sim->executionLog())
            n += e.buffer == 1 && e.laserOn && e.line.startsWith("G01") ? 1 : 0;
        return n;
    }
};

TEST_F(PendingPauseJob, PauseHoldsAtTheBlocksEndAndSaysSoMeanwhile)
{
    for (int i = 0; i < blockCount; ++i)
        addBlock(blockX(i), 50, i);
    QSignalSpy pending(process, &CProcessAction::pausePendingChanged);

    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return litLines() >= 1; }));
    const int litAtPause = litLines();
    QElapsedTimer sincePause;
    sincePause.start();
    process->pauseProcess();

    // Pending: the block is still being marked, the lamps still say running.
    EXPECT_TRUE(process->pausePending());
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
    EXPECT_TRUE(output(2)) << "green";
    EXPECT_FALSE(output(1)) << "yellow";

    ASSERT_TRUE(pumpUntil([&] { return !process->pausePending(); }));
    const qint64 heldAfterMs = sincePause.elapsed();
    // The block's remaining lines were marked, with the laser on, before the
    // pause held; all of them at the first block.
    const int litAtHold = litLines();
    EXPECT_GT(litAtHold, litAtPause);
    EXPECT_GT(heldAfterMs, 20) << "held before the block's lines had time to run";
    EXPECT_EQ(litAxisPositions(), QList<double>{blockX(0) * 1000});
    EXPECT_TRUE(KCutter::instance()->isHeld());
    EXPECT_FALSE(output(2)) << "green";
    EXPECT_TRUE(output(1)) << "yellow";
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
    EXPECT_EQ(pending.count(), 2);

    // Held: nothing more is lit, the platform stays at the first block.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 400) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(litLines(), litAtHold);
    EXPECT_FALSE(requests().contains(QByteArray("#1j=") + QByteArray::number(blockX(1) * 1000, 'f', 4)));

    process->resumeProcess();
    EXPECT_FALSE(process->pausePending());
    EXPECT_TRUE(output(2)) << "green";
    waitForWorker();
    EXPECT_TRUE(process->cutSucceeded());
    EXPECT_EQ(litAxisPositions().size(), blockCount);
    EXPECT_EQ(pending.count(), 2);
}

// "继续" while the pause is still pending withdraws it: the job runs on
// without holding and without the paused lamps.
TEST_F(PendingPauseJob, ContinueBeforeTheBlocksEndWithdrawsThePause)
{
    for (int i = 0; i < blockCount; ++i)
        addBlock(blockX(i), 50, i);
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return litLines() >= 1; }));
    sim->clearLog();
    process->pauseProcess();
    ASSERT_TRUE(process->pausePending());
    process->resumeProcess();
    EXPECT_FALSE(process->pausePending());
    EXPECT_EQ(buttons(), (Buttons{false, true, true, false}));
    waitForWorker();
    EXPECT_TRUE(process->cutSucceeded());
    EXPECT_EQ(litAxisPositions().size(), blockCount);
    // Running lamps from the withdrawal to the job's end (written lamp by
    // lamp), never the paused ones before it.
    const QStringList lamps = lampPatterns();
    ASSERT_FALSE(lamps.isEmpty());
    EXPECT_EQ(lamps.first(), QStringLiteral("G"));
    EXPECT_EQ(lamps.indexOf(QStringLiteral("Y")), lamps.size() - 1) << lamps.join(' ').toStdString();
}
