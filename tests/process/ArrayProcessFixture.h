#pragma once

// Array runs over the simulated card with the program's process control. The
// job is one split block, so the start's checks pass. Unless a test lets the
// real process run, a scripted run stands in for CProcessAction::runProcess:
// it notes the relative zero the card holds, then a worker thread holds the
// run marks for the scripted time and records the scripted result, as the
// repeat worker does; process control's stop request ends it early,
// unsuccessfully. Lamps red, yellow, green on ports 0, 1, 2, cut
// finished on port 7.

#include "ProcessRunFixture.h"

#include "layers/CArrayProcess.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointF>

#include <thread>

struct ArrayButtons
{
    bool start, stop, pause, resume;
    bool operator==(const ArrayButtons &o) const
    {
        return start == o.start && stop == o.stop && pause == o.pause && resume == o.resume;
    }
};

inline void PrintTo(const ArrayButtons &b, std::ostream *os)
{
    *os << "{start " << b.start << ", stop " << b.stop << ", pause " << b.pause << ", resume " << b.resume << "}";
}

class ArrayProcessFixture : public ProcessRunFixture
{
protected:
    struct Cell
    {
        int ms = 20;
        bool succeed = true;
        bool refuse = false;
        bool ignoreStop = false; // a run that does not end on a stop request
        int blockMs = 0;         // time the call itself takes before it returns
    };

    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        addBlock(100, 50, 0);
        process->setArrayProcessMode(true);
        manager->setRelZeroByCoord(0, 0);
        array.connectSignals();
        array.setRunHook([this] { return scriptedRun(); });
        sim->clearLog();
    }
    void TearDown() override
    {
        array.stopArrayCut();
        EXPECT_TRUE(waitIdle());
        joinWorker();
        ProcessRunFixture::TearDown();
    }

    // A numberX x numberY array of cells "array".
    void layOut(int nx, int ny, double ox, double oy)
    {
        array.setNumberX(nx);
        array.setNumberY(ny);
        array.setOffsetX(ox);
        array.setOffsetY(oy);
        array.resetArrayList();
    }
    // Until the loop has left its thread (its end steps done), events handled.
    bool waitIdle()
    {
        return pumpUntil([this] { return !array.isRunning(); });
    }
    bool runArray()
    {
        array.startArrayCut();
        return waitIdle();
    }

    bool scriptedRun()
    {
        Cell cell;
        {
            QMutexLocker lock(&mutex);
            zeros << manager->getRelZero();
            editingDuringRun << (LayerParameter::instance()->ctrlEnable() || CGlobalParameter::instance()->ctrlEnable());
            if (!script.isEmpty())
                cell = script.takeFirst();
            ++calls;
        }
        if (cell.refuse)
            return false;
        joinWorker();
        process->setProcessStopRequested(false);
        process->setCutRunning(true);
        process->setCutSucceeded(true);
        worker = std::thread([this, cell] {
            QElapsedTimer clock;
            clock.start();
            bool stopped = false;
            while (clock.elapsed() < cell.ms) {
                if (!cell.ignoreStop && process->processStopRequested()) {
                    stopped = true;
                    break;
                }
                QThread::msleep(2);
            }
            process->setCutSucceeded(cell.succeed && !stopped);
            process->setCutRunning(false);
        });
        if (cell.blockMs > 0)
            QThread::msleep(cell.blockMs);
        return true;
    }
    void joinWorker()
    {
        if (worker.joinable())
            worker.join();
    }
    int runCalls()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }

    // The lamps and the cut-finished output as the card holds them: red, yellow, green, cut finished.
    QString lamps() const
    {
        const int word = outputWord();
        return QStringLiteral("%1%2%3%4")
            .arg(word & redBit ? 'R' : '-')
            .arg(word & yellowBit ? 'Y' : '-')
            .arg(word & greenBit ? 'G' : '-')
            .arg(word & cutFinishedBit ? 'F' : '-');
    }
    ArrayButtons arrayButtons() const
    {
        return {array.startBtn(), array.stopBtn(), array.pauseBtn(), array.continueBtn()};
    }

    CArrayProcess array;
    QMutex mutex;
    QList<Cell> script;
    QList<QPointF> zeros;
    QList<bool> editingDuringRun;
    int calls = 0;
    std::thread worker;
};
