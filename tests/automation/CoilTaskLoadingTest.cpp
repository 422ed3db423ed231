// The coil task manager's loading of a task's drawing on the GUI thread,
// asked for from the manager's side through its signal, and the production
// row of a task. Drawings are written by ezdxf; the relative zero lives on
// the simulated card.

#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "automation/KCoilProductionLog.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "motion/CMotionControlManager.h"
#include "vision/CMarkLocatorAction.h"

#include "GuiTaskTable.h"
#include "ManagerThread.h"
#include "tests/automation/CoilDrawingSupport.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QFile>

#include <gtest/gtest.h>
#include <memory>

using namespace CoilDrawingTest;

namespace {

CCapTaskMgr *mgr()
{
    return CCapTaskMgr::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

// What the manager handed to the log database.
class RecordingProductionLog : public KCoilProductionLog
{
public:
    QStringList begun, rows;
    void beginTask(const QString &fileName, const QString &size, const QString &cutCount) override
    {
        begun = QStringList{fileName, size, cutCount};
    }
    void recordRow(const QString &processCount, const QString &area, const QString &power, const QString &freq,
                   const QString &speed, const QString &cutCount) override
    {
        rows = QStringList{processCount, area, power, freq, speed, cutCount};
    }
    void restartStamp() override {}
};

RecordingProductionLog &productionLog()
{
    static RecordingProductionLog log;
    return log;
}

void setUser(const char *name, const QVariant &value)
{
    CUserParaManager::instance()->setProperty(name, value);
    CUserParaConfig::instance()->setProperty(name, value);
}

class CoilTaskLoading : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ParamTest::createStore();
        ASSERT_TRUE(open(record(0)));
        CMotionControlManager::instance()->setCard(&card);
        KCoilProductionLog::setProvider([]() -> KCoilProductionLog * { return &productionLog(); });
        productionLog().begun.clear();
        productionLog().rows.clear();
        CCapTaskMgr::connectSignals();
        CCapTaskMgr::connectSignals(); // a second start-up wiring loads nothing twice
        KDocumentManager::instance()->clearEntities();
        CMarkLocatorAction::instance()->modules.clear();
        CHardwareConfig::instance()->setAxisCtrlMode(2);
        setUser("blockWidth", 400);
        setUser("blockHeight", 400);
        setUser("dataZero", 3);
        setUser("layerRelation", 1);
        para()->setWorkMode(0);
        para()->setCoilWidth(200);
        para()->setBackMargin(2);
        para()->setFrontMargin(3);
        para()->setRotate(false);
        para()->setUseOffset(true);
        para()->setUseOrdinateCut(false);
        para()->setFirstZeroX(5);
        para()->setFirstZeroY(7);
        para()->setMultSectionCut(0);
        mgr()->taskRow = 0;
        mgr()->taskState = 2;
        mgr()->fileLoaded = false;
        mgr()->remainingCount = 0;
        mgr()->loadedCount = 0;
    }
    void TearDown() override
    {
        KCoilProductionLog::setProvider(nullptr);
        CMarkLocatorAction::instance()->modules.clear();
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        CMotionControlManager::instance()->setCard(nullptr);
        CardFixture::TearDown();
    }

    // The manager's side asks for the load and goes on once it was done;
    // true when the members were written by then.
    static bool loadFromManagerThread()
    {
        return onManagerThread<bool>([] {
            mgr()->filePath = QStringLiteral("?");
            emit mgr()->loadCutFileSignal();
            return mgr()->filePath != QStringLiteral("?");
        });
    }

    GuiTaskTablePlug plug;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
};

} // namespace

TEST_F(CoilTaskLoading, TheTasksDrawingIsOpenedMeasuredAndCentredOnTheCoil)
{
    const QString path = rectangleDrawing("coil300x180.dxf", 300, 180);
    table().rows = {taskRow(path, "3", "300*180")};
    QUndoStack *steps = KDocumentManager::instance()->currentDocument()->undoStack();
    steps->push(new QUndoCommand(QStringLiteral("earlier job")));
    ASSERT_TRUE(loadFromManagerThread()) << "the emitter went on before the slot had run";
    EXPECT_EQ(table().offThread, 0);
    EXPECT_TRUE(mgr()->fileLoaded);
    EXPECT_EQ(mgr()->filePath, path);
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), path) << "a save names the drawing on screen";
    // The steps of the job before would act on entities that are gone.
    for (int i = 0; i < steps->count(); ++i)
        EXPECT_NE(steps->text(i), QStringLiteral("earlier job"));
    EXPECT_FALSE(KActionDispatch::instance()->drawingModified()) << "the task's preparation is part of its load";
    EXPECT_EQ(mgr()->taskState, 0);
    EXPECT_EQ(mgr()->remainingCount, 3);
    EXPECT_EQ(mgr()->loadedCount, 3);
    EXPECT_NEAR(mgr()->drawingPieceLength, 305, 1e-6);
    // (300 + 2 + 3) mm by the 200 mm coil.
    EXPECT_NEAR(mgr()->pieceArea, 0.061, 1e-12);
    EXPECT_TRUE(log.contains(QStringLiteral("File name：") + path + QStringLiteral("   one area：0.0610")));
    // 180 mm across a 200 mm coil: centred by 10 mm.
    EXPECT_TRUE(log.contains(QStringLiteral("居中偏移量为10.000"))) << log.texts().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(mgr()->savedRelZeroX, 5);
    EXPECT_DOUBLE_EQ(mgr()->savedRelZeroY, 17);
    const QPointF zero = CMotionControlManager::instance()->getRelZero();
    EXPECT_DOUBLE_EQ(zero.x(), 5);
    EXPECT_DOUBLE_EQ(zero.y(), 17);
    EXPECT_EQ(productionLog().begun, (QStringList{path, QStringLiteral("300*180"), QStringLiteral("3")}));
    EXPECT_FALSE(KDocumentManager::instance()->allEntities().isEmpty());
    EXPECT_NEAR(jobBox().width(), 300, 1e-6);

    // Without centring the zero is the coil's first zero.
    para()->setUseOffset(false);
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_DOUBLE_EQ(mgr()->savedRelZeroY, 7);
}

// A job file is taken as it was saved: neither turned nor put on the zero.
TEST_F(CoilTaskLoading, AJobFileIsMeasuredAsSaved)
{
    KDocumentManager *documents = KDocumentManager::instance();
    ASSERT_TRUE(documents->documentAt(0)->openFile(rectangleDrawing("job-source.dxf", 300, 180)));
    const QString job = VarnokTest::workDir() + QStringLiteral("/coil-task.vks");
    ASSERT_TRUE(saveJobFile(job));
    documents->clearEntities();
    para()->setRotate(true);
    table().rows = {taskRow(job, "2", "300*180")};
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_TRUE(mgr()->fileLoaded);
    const QRectF box = jobBox();
    EXPECT_NEAR(box.width(), 300, 1e-6) << "not turned";
    EXPECT_NEAR(box.left(), 20, 1e-6) << "not put on the zero";
    EXPECT_NEAR(box.top(), 30, 1e-6);
    EXPECT_NEAR(mgr()->drawingPieceLength, 305, 1e-6);

    // The same drawing as a plain file is turned and put on the zero.
    table().rows = {taskRow(rectangleDrawing("turned.dxf", 300, 180), "2", "180*300")};
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_NEAR(jobBox().width(), 180, 1e-6);
    EXPECT_NEAR(mgr()->drawingPieceLength, 185, 1e-6);
}

TEST_F(CoilTaskLoading, ATaskWithoutPiecesOrWithoutItsFileIsNotOpened)
{
    const QString path = rectangleDrawing("coil100x80.dxf", 100, 80);
    // Work mode 2 with one piece left: no pair to cut.
    para()->setWorkMode(2);
    table().rows = {taskRow(path, "1", "100*80")};
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_TRUE(mgr()->fileLoaded);
    EXPECT_EQ(mgr()->remainingCount, 0);
    EXPECT_EQ(mgr()->loadedCount, 1);
    EXPECT_EQ(mgr()->taskState, 2);
    EXPECT_TRUE(KDocumentManager::instance()->allEntities().isEmpty()) << "nothing was opened";

    const QString missing = VarnokTest::workDir() + QStringLiteral("/gone.dxf");
    table().rows = {taskRow(missing, "3", "100*80")};
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_FALSE(mgr()->fileLoaded);
    EXPECT_TRUE(log.contains(missing + QStringLiteral("文件不存在")));
}

// A drawing that is there but does not read leaves the job on screen with
// its marks, and the task is not taken for loaded.
TEST_F(CoilTaskLoading, AFailedOpenKeepsTheJobOnScreenAndItsMarks)
{
    const QList<KEntityHandle> marks = addTaggedMarks(50, 60);
    ASSERT_EQ(markCount(), 2);
    const int entities = KDocumentManager::instance()->allEntities().size();
    table().rows = {taskRow(brokenDrawing(QStringLiteral("broken.dxf")), "3", "100*80")};
    ASSERT_TRUE(loadFromManagerThread());
    EXPECT_FALSE(mgr()->fileLoaded);
    EXPECT_EQ(KDocumentManager::instance()->allEntities().size(), entities);
    for (const KEntityHandle &mark : marks)
        EXPECT_EQ(mark->usrExt().value(QStringLiteral("MarkAdd")).toInt(), 1);
    EXPECT_EQ(markCount(), 2);
}

TEST_F(CoilTaskLoading, TheProductionRowCountsThePiecesDone)
{
    mgr()->pieceArea = 0.061;
    mgr()->appliedPower = 40.7;
    mgr()->appliedFreq = 50000;
    para()->usedMarkSpeed = 800;
    para()->usedTurnCnt = 2;
    para()->usedRepeatCnt = 3;
    const struct {
        int workMode, loaded, remaining;
        const char *done, *area;
    } cases[] = {
        {0, 3, 0, "3", "0.183"},
        {0, 5, 2, "3", "0.183"},
        {1, 4, 4, "0", "0.000"},
        // Pairs: the odd fifth piece is never cut.
        {2, 5, 0, "4", "0.244"},
        {2, 5, 1, "2", "0.122"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.workMode << " " << c.loaded << " " << c.remaining);
        para()->setWorkMode(c.workMode);
        mgr()->loadedCount = c.loaded;
        mgr()->remainingCount = c.remaining;
        onManagerThread([] { mgr()->recordProductionRow(); });
        EXPECT_EQ(productionLog().rows, (QStringList{c.done, c.area, "40", "50000", "800", "2*3"}));
    }
}
