// The coil task manager's production rows in the log database "data.db":
// the task's fields when its drawing is loaded, the row with its figures and
// use time when it is recorded from the manager's thread.

#include "app/LogClock.h"
#include "app/SQLiteList.h"
#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "automation/KCoilProductionLog.h"

#include "LogTableSupport.h"
#include "VarnokTest.h"

#include <QDateTime>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

TEST(CoilProductionRows, ATaskRowHoldsItsFileFiguresAndUseTime)
{
    const QDateTime start(QDate(2026, 3, 15), QTime(9, 30, 0));
    LogClock::setNow(start);
    SQLiteList *list = SQLiteList::instance();
    list->openDatabase();
    ASSERT_TRUE(list->isOpen());

    KCoilProductionLog::current()->beginTask(QStringLiteral("/jobs/盖板.dxf"), QStringLiteral("300*180"),
                                             QStringLiteral("3"));
    LogClock::setNow(start.addSecs(65));
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    CapPara *para = CapPara::instance();
    para->setWorkMode(0);
    para->usedMarkSpeed = 1200;
    para->usedTurnCnt = 1;
    para->usedRepeatCnt = 2;
    manager->loadedCount = 3;
    manager->remainingCount = 0;
    manager->pieceArea = 0.061;
    manager->appliedPower = 45.9;
    manager->appliedFreq = 30000;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        manager->recordProductionRow();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    thread.join();
    list->flushCapLogRecords();

    const QVector<QStringList> rows = LogTable::rows(QStringLiteral("CapLog"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QStringList{"2026-03-15 09:30:00", "/jobs/盖板.dxf", "00:01:05", "3", "300*180", "0.183", "45",
                                    "30000", "1200", "1*2"}));
    list->closeDatabase();
    LogClock::useSystemClock();
}
