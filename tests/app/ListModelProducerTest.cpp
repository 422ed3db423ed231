// The models fed through their producers' queued connections, the producers
// emitting from a worker thread as their runs do.

#include "ListModelSupport.h"

#include "vision/CAutoFocus.h"
#include "vision/CGalvoCalib.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/PlatformCalibration.h"

#include "VarnokTest.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs the emissions on a thread of their own and waits for it.
void emitFromWorker(const std::function<void()> &emissions)
{
    // The callable is the thread's whole body. When wait() returns, the emissions have been made,
    // but their queued slots still need the caller's event loop, which was blocked meanwhile.
    std::unique_ptr<QThread> worker(QThread::create(emissions));
    worker->start();
    ASSERT_TRUE(worker->wait(kHangBoundMs));
}

// Spins the event loop until queued slots bring the model to the given row count. If the count
// already matches, the wait ends at once and only the final processEvents() delivers what is
// pending.
void waitForRows(const QAbstractItemModel &model, int rows)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.rowCount() == rows; }, int(kHangBoundMs)))
        << model.rowCount() << " rows instead of " << rows;
    QCoreApplication::processEvents(); // anything queued after that row
}

} // namespace

TEST(ListModelProducers, GalvoCalibFeedsTheMessageListInOrder)
{
    GalvoCalibListModel *model = GalvoCalibListModel::instance();
    model->connectSignals();
    // A leftover row, so that the final count of three also proves the queued clear arrived first.
    model->append("old", "black", "");

    CGalvoCalib *calib = CGalvoCalib::instance();
    emitFromWorker([calib] {
        emit calib->clearStrInfo();
        emit calib->showStrInfo("移动到第1点", "blue");
        emit calib->showStrInfo("识别第1点", "blue", "");
        emit calib->showStrInfo("识别失败", "red", "[NG]");
        // Role 259 addresses the third text, so row 1 changes its empty status to "[OK]" and keeps
        // its text and colour.
        emit calib->setListData(1, "[OK]", 259);
        // Only rows 0 to 2 exist, so index 7 must be ignored and all three rows stay.
        emit calib->removeStrInfo(7);
    });
    waitForRows(*model, 3);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{"移动到第1点", "blue", ""}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{"识别第1点", "blue", "[OK]"}));
    EXPECT_EQ(rowTexts(model, 2), (QStringList{"识别失败", "red", "[NG]"}));

    emitFromWorker([calib] { emit calib->removeStrInfo(0); });
    waitForRows(*model, 2);
    EXPECT_EQ(rowTexts(model, 0).first(), "识别第1点");
}

TEST(ListModelProducers, GalvoCalibFeedsThePointTable)
{
    GalvoCalibTableModel *model = GalvoCalibTableModel::instance();
    model->connectSignals();
    CGalvoCalib *calib = CGalvoCalib::instance();
    emitFromWorker([calib] {
        // The rows filled in here are cleared by the next emission, so only the two shown points
        // remain.
        emit calib->initTableData();
        emit calib->clearTableData();
        emit calib->showTableData("1", "(-5.000,5.000)", "EMPTY", "EMPTY");
        emit calib->showTableData("2", "(0.000,5.000)", "EMPTY", "EMPTY");
        emit calib->setTableData(1, "(0.010,4.990)", 259);
        // Role 261 addresses the fifth text, the colour. Row 0 is not touched and keeps the
        // default "black".
        emit calib->setTableData(1, "red", 261);
    });
    waitForRows(*model, 2);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{"1", "(-5.000,5.000)", "EMPTY", "EMPTY", "black"}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{"2", "(0.000,5.000)", "(0.010,4.990)", "EMPTY", "red"}));

    emitFromWorker([calib] { emit calib->initTableData(); });
    // Six rows in total, not six added to the two already there.
    waitForRows(*model, 6);
}

TEST(ListModelProducers, PlatformCalibrationDropsTheStatusText)
{
    PlatCaliListModel *list = PlatCaliListModel::instance();
    PlatformCaliModel *table = PlatformCaliModel::instance();
    list->connectSignals();
    table->connectSignals();
    PlatformCalibration *calibration = PlatformCalibration::instance();
    emitFromWorker([calibration] {
        emit calibration->clearStrInfo();
        // This list keeps two texts per row, so the "[OK]" passed here appears nowhere in the
        // result.
        emit calibration->showStrInfo("t", "blue", "[OK]");
        emit calibration->showStrInfo("u", "red");
        // Role 257 addresses the first text: "u" becomes "v" while the colour stays "red".
        emit calibration->setListData(1, "v", 257);
        emit calibration->initTableData();
        emit calibration->clearTableData();
        emit calibration->showTableData("1", "(100.000,50.000)", "EMPTY", "EMPTY");
        // Role 260 addresses the fourth text, so the third one stays "EMPTY".
        emit calibration->setTableData(0, "(0.100,0.000)", 260);
    });
    waitForRows(*list, 2);
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"t", "blue"}));
    EXPECT_EQ(rowTexts(list, 1), (QStringList{"v", "red"}));
    waitForRows(*table, 1);
    EXPECT_EQ(rowTexts(table, 0), (QStringList{"1", "(100.000,50.000)", "EMPTY", "(0.100,0.000)", "black"}));

    emitFromWorker([calibration] { emit calibration->initTableData(); });
    waitForRows(*table, 8);
}

TEST(ListModelProducers, AutoFocusAppendsWithAnEmptyStatus)
{
    AutoFocusListModel *model = AutoFocusListModel::instance();
    model->connectSignals();
    CAutoFocus *focus = CAutoFocus::instance();
    // showInfo carries no status, so a row gets an empty one until setData fills it. Only row 0 is
    // given "[OK]" here.
    emitFromWorker([focus] {
        emit focus->clearInfo();
        emit focus->showInfo("t", "blue");
        emit focus->showInfo("标记第2个测试点", "blue");
        emit focus->setData(0, "[OK]", 259);
    });
    waitForRows(*model, 2);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{"t", "blue", "[OK]"}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{"标记第2个测试点", "blue", ""}));
}

TEST(ListModelProducers, EmissionsOnTheGuiThreadWaitForTheEventLoop)
{
    AutoFocusListModel *model = AutoFocusListModel::instance();
    model->connectSignals();
    // A direct call, so the row is there at once, unlike the two emissions below.
    model->append("shown", "blue");
    CAutoFocus *focus = CAutoFocus::instance();

    // The dialog clears when it is shown, then the run appends: the order holds.
    emit focus->clearInfo();
    emit focus->showInfo("first", "blue");
    // Sender and receiver share this thread, where a direct connection would already have replaced
    // the row. The unchanged row shows that the connection is queued even here.
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(rowTexts(model, 0).first(), "shown");
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(rowTexts(model, 0).first(), "first");
}

TEST(ListModelProducers, MarkLocatorFeedsTheLocatingTable)
{
    AutoLocationModel *model = AutoLocationModel::instance();
    model->connectSignals();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    ASSERT_EQ(locator->minModelCount(), 8);
    // A filled row, so that eight blank rows afterwards prove that the refill replaces old content
    // instead of adding to it.
    model->append("9", "t", "a", "1", "default");
    emitFromWorker([locator] { emit locator->initTableData(); });
    waitForRows(*model, 8);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(rowTexts(model, r), (QStringList{"", "", "", "", ""}));

    emitFromWorker([locator] {
        emit locator->clearTableData();
        emit locator->showTableData("1", "(0.000,0.000)", "", "1", "round");
        // Without a fifth argument the last text becomes "default", as the row for the third mark
        // shows below.
        emit locator->showTableData("2", "(100.000,0.000)", "", "1");
        emit locator->showTableData("3", "(0.000,50.000)", "", "2");
        emit locator->setTableData(0, "(0.010,0.020)", 259);
        // Removes the second mark. The third moves up to row 1 and its number changes from "3" to
        // "2", so numbers follow the row position.
        emit locator->deleteMarkData(1);
        // Appends a blank row without a number, which brings the count back from two to three.
        emit locator->addMark();
    });
    waitForRows(*model, 3);
    EXPECT_EQ(rowTexts(model, 0), (QStringList{"1", "(0.000,0.000)", "(0.010,0.020)", "1", "round"}));
    EXPECT_EQ(rowTexts(model, 1), (QStringList{"2", "(0.000,50.000)", "", "2", "default"}));
    EXPECT_EQ(rowTexts(model, 2), (QStringList{"", "", "", "", ""}));

    // Emitted on the GUI thread, the refill waits for the event loop.
    emit locator->initTableData();
    // Still three rows, because the emission has only been posted; the wait below delivers it.
    EXPECT_EQ(model->rowCount(), 3);
    waitForRows(*model, 8);
}
