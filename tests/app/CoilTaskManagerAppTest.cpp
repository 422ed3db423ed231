// The coil task manager against the program's services: its production
// rows in the log database "data.db" (the task's fields when its drawing is
// loaded, the row with its figures and use time when it is recorded from the
// manager's thread), and the queue model read and written from the
// manager's side.

#include "app/CapFileTableModel.h"
#include "app/LogClock.h"
#include "app/SQLiteList.h"
#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "automation/KCoilProductionLog.h"

#include "LogTableSupport.h"
#include "LogWindow.h"
#include "VarnokTest.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

// Drives CCapTaskMgr from a worker thread while the test's own thread keeps its event loop
// turning, once to record a production row and once to plan pieces and write the queue model. The
// worker raises an atomic flag when finished; the test waits on it, joins, and only then compares
// results. Both tests work on process-wide singletons, so the first ends by closing the database
// and restoring the system clock, the second by emptying the model and leaving add-file mode.
TEST(CoilProductionRows, ATaskRowHoldsItsFileFiguresAndUseTime)
{
    const QDateTime start(QDate(2026, 3, 15), QTime(9, 30, 0));
    LogClock::setNow(start);
    SQLiteList *list = SQLiteList::instance();
    list->openDatabase();
    ASSERT_TRUE(list->isOpen());

    KCoilProductionLog::current()->beginTask(QStringLiteral("/jobs/盖板.dxf"), QStringLiteral("300*180"),
                                             QStringLiteral("3"));
    // The row's start stays at the 09:30:00 of beginTask, while this later time gives its use
    // time: 65 seconds become 00:01:05.
    LogClock::setNow(start.addSecs(65));
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    CapPara *para = CapPara::instance();
    para->setWorkMode(0);
    para->usedMarkSpeed = 1200;
    para->usedTurnCnt = 1;
    para->usedRepeatCnt = 2;
    manager->loadedCount = 3;
    manager->remainingCount = 0;
    // Three pieces of 0.061 give the row's 0.183, and the power of 45.9 below appears as 45, cut
    // rather than rounded.
    manager->pieceArea = 0.061;
    manager->appliedPower = 45.9;
    manager->appliedFreq = 30000;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        manager->recordProductionRow();
        done = true;
    });
    // qWaitFor processes this thread's events while it polls, so work the recording thread posts
    // here can run. Joining first would stop the event loop for as long as the worker runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    thread.join();
    list->flushCapLogRecords();

    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("CapLog"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"2026-03-15 09:30:00", "/jobs/盖板.dxf", "00:01:05", "3", "300*180", "0.183", "45",
                                    "30000", "1200", "1*2"}));

    // The operator finds it in the production window's day.
    {
        LogWindow window(QStringLiteral("CapLogDialog.qml"), list);
        ASSERT_TRUE(window.ready()) << window.errors().toStdString();
        window.setSpanEnd(QStringLiteral("startPicker"), QDate(2026, 3, 15), QStringLiteral("00:00:00"));
        window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2026, 3, 15), QStringLiteral("23:59:59"));
        window.click(QStringLiteral("queryButton"));
        EXPECT_EQ(window.item(QStringLiteral("capLogTable"))->property("rowCount").toInt(), 1);
        EXPECT_EQ(window.item(QStringLiteral("processCountText"))->property("text").toString(), QStringLiteral("3"));
        EXPECT_EQ(window.item(QStringLiteral("processAreaText"))->property("text").toString(), QStringLiteral("0.183"));
    }
    list->closeDatabase();
    LogClock::useSystemClock();
}

TEST(CoilTaskManagerRows, TheQueueModelIsReadAndWrittenOnItsOwnThread)
{
    CapFileTableModel *model = CapFileTableModel::instance();
    const auto tester =
        std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setAddFileMode(true); // rows without loading their drawings
    model->clearTasks();
    model->appendTask("1", "/jobs/a.dxf", "5", "3", "300*200", "0.1");
    model->appendTask("2", "/jobs/b.dxf", "4", "2", "150*80", "0.1");
    CapPara::instance()->setWorkMode(0);
    CapPara::instance()->setBackMargin(2);
    CapPara::instance()->setFrontMargin(3);
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    manager->taskRow = 0;
    // Emptied so that the five lengths counted later can only come from this planPieces call, one
    // for each of the five pieces in row 0.
    manager->pieceLengths.clear();
    std::atomic<bool> done{false};
    // A plain bool is enough: the worker writes it before it sets the flag, and it is read only
    // after the join.
    bool planned = false;
    std::thread thread([&] {
        planned = manager->planPieces();
        // Even numbers go to row 0 and odd ones to row 1, so the last values written are 18 and
        // 19.
        for (int i = 0; i < 20; ++i)
            CCapTaskMgr::writeResidue(i % 2, QString::number(i));
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    thread.join();
    EXPECT_TRUE(planned);
    EXPECT_EQ(manager->pieceLengths.size(), 5);
    // The cell may change after the worker has ended, hence the wait. 19 is the last write of all,
    // so once it shows, row 0 must already hold its 18 and needs no wait.
    EXPECT_TRUE(QTest::qWaitFor([model] { return model->taskText(1, 3) == QStringLiteral("19"); }, 5000));
    EXPECT_EQ(model->taskText(0, 3), QStringLiteral("18"));
    model->clearTasks();
    model->setAddFileMode(false);
}
