// The task dialog's drawing operations on the real coil task table: the
// turn of the queued sizes and the restoring of the last task when the
// dialog first opens, with a last file that no longer reads.

#include "app/CapFileTableModel.h"
#include "automation/CapPara.h"
#include "common/ProgramFolder.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"

#include "tests/automation/CoilDrawingSupport.h"
#include "tests/documents/DxfTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace CoilDrawingTest;

namespace {

// Runs CapPara's rotateFile() and onInitDialog() against the real table, document manager and
// settings, with message boxes answered by a script. A test queues rows directly or writes the
// list file, calls the operation, and then checks the rows, the coil area and the loaded drawing's
// box. These objects are singletons that outlive a test, so the fixture puts them into a known
// state before each one.
KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

// Replaces the whole list file. The file closes when the function returns, so the bytes are on
// disk before onInitDialog() reads them. A failed ASSERT leaves only this helper, not the calling
// test.
void writeList(const QByteArray &bytes)
{
    QDir().mkpath(programFolder());
    QFile file(CapPara::taskListPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class CoilTaskDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents()->clearEntities();
        table->clear();
        table->setAddFileMode(false);
        table->setCurrentIndex(0);
        // Restoring happens once a run, so without this reset only the first test to open the
        // dialog would see its list restored.
        para->resetInitDialog();
        para->setRotate(false);
        // Coil width 500 and two margins of 5 enter the expected areas: count x (length + 10) x
        // 500 / 1e6.
        para->setCoilWidth(500);
        para->setBackMargin(5);
        para->setFrontMargin(5);
        para->setCoilArea(0);
        for (auto *o : {static_cast<QObject *>(CUserParaManager::instance()),
                        static_cast<QObject *>(CUserParaConfig::instance())}) {
            o->setProperty("layerRelation", 0);
            o->setProperty("dataZero", 3);
        }
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
    }
    void TearDown() override
    {
        table->clear();
        QFile::remove(CapPara::taskListPath());
    }

    CapPara *para = CapPara::instance();
    CapFileTableModel *table = CapFileTableModel::instance();
    // A new fixture object is made for each test, so the count of messages starts at zero.
    VarnokTest::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(CoilTaskDrawing, RotateFileSwapsEverySizeAtItsLastStarAndRecomputesTheAreas)
{
    const QString a = DxfTest::rectangleFile("task-a.dxf", 0, 0, 120.5, 80);
    // The counts 6 and 4 differ on purpose: the area of 0.180 comes from the 4, while the 6 would
    // give 0.270.
    table->append("1", a, "6", "4", "120.5*80", "0.260");
    table->append("2", a, "2", "2", "1*2*3", "0.000"); // a size holding two stars
    table->setCurrentIndex(0);
    para->setRotate(true); // as the dialog wrote it

    // The answer has to be queued before the call, because rotateFile() asks its question while it
    // runs.
    dialogs.answerNextMessage(QMessageBox::Yes);
    QSignalSpy mode(table, &CapFileTableModel::addFileModeChanged);
    para->rotateFile();

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("是否旋转图纸并重算尺寸和面积？"));
    EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
    EXPECT_EQ(table->getData(0, 4), QStringLiteral("80*120.5"));
    EXPECT_EQ(table->getData(0, 5), QStringLiteral("0.180")) << "4 x (80 + 5 + 5) x 500 / 1e6";
    // Split at the last star, "1*2*3" is "1*2" and "3", which change places. The new leading 3 is
    // the length in the area: 2 x 13 x 500 / 1e6 = 0.013.
    EXPECT_EQ(table->getData(1, 4), QStringLiteral("3*1*2"));
    EXPECT_EQ(table->getData(1, 5), QStringLiteral("0.013")) << "2 x (3 + 10) x 500 / 1e6";
    // The sum of both rows, 0.180 + 0.013.
    EXPECT_DOUBLE_EQ(para->coilArea(), 0.193);
    EXPECT_FALSE(table->addFileMode());
    // The mode is off before and after, so two signals fit a switch on for the reload and off
    // again.
    EXPECT_EQ(mode.count(), 2);
    // The current row is loaded again, turned.
    EXPECT_NEAR(jobBox().width(), 80, 1e-6);
    EXPECT_NEAR(jobBox().height(), 120.5, 1e-6);

    // "否" switches rotate back, with its signal twice, and changes no row.
    QSignalSpy rotate(para, &CapPara::rotateChanged);
    dialogs.answerNextMessage(QMessageBox::No);
    para->rotateFile();
    EXPECT_FALSE(para->rotate());
    EXPECT_EQ(rotate.count(), 2);
    EXPECT_EQ(table->getData(0, 4), QStringLiteral("80*120.5"));

    // An empty queue asks nothing.
    table->clear();
    para->rotateFile();
    // Still the two questions from the Yes and No calls above.
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST_F(CoilTaskDrawing, FirstOpeningRestoresTheLastTaskOnceARun)
{
    // The two drawings differ in size, so the job's box tells which one was loaded.
    const QString a = DxfTest::rectangleFile("task-first.dxf", 0, 0, 50, 20);
    const QString b = DxfTest::rectangleFile("task-last.dxf", 10, 10, 300, 120);
    writeList(QStringLiteral("FileName=%1,CountAll=4,Pluse=4,WHSize=50*20,Area=0.060,\r\n"
                             "FileName=%2,CountAll=2,Pluse=1,WHSize=300*120,Area=0.155,\r\n")
                  .arg(a, b)
                  .toUtf8());
    // Set before the opening, since the turn is applied while the last drawing loads.
    para->setRotate(true);
    QSignalSpy current(table, &CapFileTableModel::currentIndexChanged);

    para->onInitDialog();

    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->currentIndex(), 1);
    // The index goes from 0 straight to the last row, with no signal for a row in between.
    EXPECT_EQ(current.count(), 1);
    EXPECT_FALSE(table->addFileMode());
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), b);
    EXPECT_FALSE(KActionDispatch::instance()->drawingModified()) << "turned as part of its load";
    EXPECT_NEAR(jobBox().width(), 120, 1e-6) << "the last row's drawing, turned";
    EXPECT_NEAR(jobBox().height(), 300, 1e-6);
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_EQ(e->layer(), 1);
    // The areas from the list file added up: 0.060 + 0.155.
    EXPECT_DOUBLE_EQ(para->coilArea(), 0.215);

    // The second opening does nothing.
    table->clear();
    // Table and job are emptied while the list file is still there, so a second restore would show
    // in both.
    documents()->clearEntities();
    para->onInitDialog();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_TRUE(documents()->allEntities().isEmpty());
}

TEST_F(CoilTaskDrawing, AnEmptyLastFileNameLeavesTheAddModeOff)
{
    // The row itself is valid and stays in the table; only the drawing to load is missing.
    writeList("FileName=,CountAll=4,Pluse=4,WHSize=50*20,Area=0.060,\r\n");
    para->onInitDialog();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_FALSE(table->addFileMode());
    EXPECT_TRUE(documents()->allEntities().isEmpty());
}

TEST_F(CoilTaskDrawing, ALastFileThatDoesNotOpenLeavesTheJobItsTagsAndModules)
{
    // A job with two tagged marks is open beforehand, so there is something a failed load could
    // disturb.
    ASSERT_TRUE(documents()->documentAt(0)->openFile(DxfTest::rectangleFile("task-job.dxf", 0, 0, 200, 100)));
    const QList<KEntityHandle> marks = addTaggedMarks(20, 110);
    ASSERT_EQ(markCount(), 2);
    const QList<KEntityHandle> before = documents()->allEntities();
    const QRectF box = jobBox();

    const QString broken = brokenDrawing(QStringLiteral("task-broken.dxf"));
    writeList(QStringLiteral("FileName=%1,CountAll=2,Pluse=2,WHSize=1*1,Area=0.001,\r\n").arg(broken).toUtf8());
    // With rotate on, a turn applied despite the failed load would change the 200 by 100 job's
    // box.
    para->setRotate(true);
    VarnokTest::MessageCapture log;

    para->onInitDialog();

    // Compares the handles themselves, so a job cleared and rebuilt with equal shapes would not
    // pass as untouched.
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(jobBox(), box) << "neither moved to layer 1 nor turned";
    for (const KEntityHandle &mark : marks) {
        EXPECT_EQ(mark->layer(), 0);
        EXPECT_EQ(mark->usrExt().value(QStringLiteral("MarkAdd")).toInt(), 1);
    }
    EXPECT_EQ(markCount(), 2);
    EXPECT_FALSE(table->addFileMode());
    EXPECT_FALSE(log.texts().isEmpty()) << "the reader's message is logged";
}
