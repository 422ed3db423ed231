// What an operator does with a new drawing, through the back-ends the window
// calls: open it from the file menu, put it on a layer with a layer button,
// split it into blocks, start it. The job must run to its end on the
// simulated card, whichever of the layer change and the split comes first.

#include "ProcessRunFixture.h"

#include "editor/KActionDispatch.h"
#include "jobedit/CSplitBlock.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "process/KMarkAction.h"
#include "tests/documents/DxfTestSupport.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

class OperatorJob : public ProcessRunFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        CUserParaConfig::instance()->setAutoSplitBlock(false);
    }
    void TearDown() override
    {
        KActionDispatch::instance()->clear();
        ProcessRunFixture::TearDown();
    }
    // The layer button: the selection goes to the layer; a split job's block
    // model follows it.
    void layerButton(int layer)
    {
        KActionDispatch::instance()->selectAll();
        KActionDispatch::instance()->setLayerIndex(layer);
        if (CDataModelManger::instance()->splitBlockModel())
            CDataModelManger::instance()->updateBlockModel();
    }
    // The split dialog's "分块".
    void splitButton()
    {
        ASSERT_TRUE(CUserParaConfig::instance()->dataCheck());
        ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
    }
    // A drawing of one rectangle and one circle on the DXF layer "0", opened
    // from the file menu.
    void openDrawing()
    {
        const QString file = dir.filePath(QStringLiteral("job.dxf"));
        DxfTest::python("doc = ezdxf.new('R2000')\nm = doc.modelspace()\n"
                        "m.add_lwpolyline([(0, 0), (8, 0), (8, 6), (0, 6)], close=True)\n"
                        "m.add_circle((20, 3), 3)\n"
                        "doc.saveas('" + file.toUtf8() + "')\n");
        ASSERT_TRUE(KMarkAction::instance()->openFile(file));
        ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 2);
    }
    QList<KEntityHandle> entitiesOnLayer(int layer) const
    {
        QList<KEntityHandle> found;
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            if (e->layer() == layer)
                found << e;
        return found;
    }

    QTemporaryDir dir;
    QSignalSpy finished{process, &CProcessAction::processFinished};
};

TEST_P(OperatorJob, ADrawingOpenedPutOnALayerSplitAndStartedIsMarkedToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    // The zero at (100, 100): the job lies inside the cutting range.
    homeAndSetZero(100, 100);

    // Blocks that fit the fixture's galvo field: the rectangle and the circle
    // land in blocks of their own.
    CUserParaConfig::instance()->setBlockWidth(10);
    CUserParaConfig::instance()->setBlockHeight(10);
    const bool layerFirst = GetParam();
    if (layerFirst) {
        layerButton(kLayer);
        splitButton();
    } else {
        splitButton();
        layerButton(kLayer);
    }
    const QList<KEntityHandle> work = entitiesOnLayer(kLayer);
    ASSERT_EQ(work.size(), 2);

    // The program's default: only what is selected is cut, so the operator
    // selects everything ("全选") before the start.
    CGlobalParameter::instance()->setNoAllProcess(false);
    KActionDispatch::instance()->selectAll();
    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return finished.count() == 1; })) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(process->cutSucceeded());
    for (const KEntityHandle &e : entitiesOnLayer(kLayer))
        EXPECT_TRUE(e->testFlag(KEntity::CutDone));
    // The card marked both shapes, each block at its own platform position:
    // the rectangle as four lines around its block's centre, the circle as one arc.
    QList<QByteArray> marked;
    QSet<QPair<double, double>> stops;
    for (const CardSimExecution &e : sim->executionLog()) {
        if (e.buffer == 0 || !e.laserOn || !e.line.startsWith('G'))
            continue;
        marked << e.line;
        stops.insert({e.axis1, e.axis2});
    }
    EXPECT_EQ(marked, (QList<QByteArray>{"G01X6.5000Y-3.0000", "G01X6.5000Y3.0000", "G01X-1.5000Y3.0000",
                                         "G01X-1.5000Y-3.0000", "G03X-1.5000Y3.0000I0.0000J-3.0000"}));
    EXPECT_EQ(stops.size(), 2);
}

// Rectangles whose edges run along block borders, and beside them, split
// with the program's own split settings: every block's pieces stay within the
// scanner field around its centre, so the cutter's range check lets the whole
// job through, and the card marks the whole outline.
TEST_F(OperatorJob, EdgesOnBlockBordersAreCutToTheEnd)
{
    const CUserParaManager defaults;
    CUserParaManager *manager = CUserParaManager::instance();
    CUserParaConfig *config = CUserParaConfig::instance();
    for (const char *name : {"blockWidth", "blockHeight", "blockOverlap", "topMargin", "bottomMargin", "leftMargin",
                             "rightMargin", "leftAndRightOffset", "topAndBottomOffset", "dataJoinOffset", "dataZero"}) {
        manager->setProperty(name, defaults.property(name));
        config->setProperty(name, defaults.property(name));
    }
    ASSERT_EQ(config->blockWidth(), 40);
    ASSERT_EQ(config->leftAndRightOffset(), 2.48);
    homeAndSetZero(100, 100);
    CGlobalParameter::instance()->setNoAllProcess(false);

    struct Case
    {
        double width, height;
        bool centred;
    };
    // Without centring the borders lie at 38, 78, 118 and 158 in x and in y.
    const Case cases[] = {{118, 88, false}, {38, 118, false}, {158, 78, false}, {117, 88, false}, {118, 88, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.centred ? " centred" : ""));
        KDocumentManager::instance()->clearEntities();
        KDocumentManager::instance()->currentDocument()->undoStack()->clear();
        CDataModelManger::instance()->clearBlockLists();
        for (KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            grid.clear();
        sim->clearExecutionLog();
        log.clear();
        const int boxes = boxTexts().size();
        manager->setAdjustData(c.centred);
        config->setAdjustData(c.centred);
        const double w = c.width, h = c.height;
        KDocumentManager::instance()->addEntity(
            BlockTest::polyline({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}, kLayer));
        splitButton();
        KActionDispatch::instance()->selectAll();
        const int runs = finished.count();
        startAndWait();
        ASSERT_TRUE(pumpUntil([&] { return finished.count() == runs + 1; }))
            << boxTexts().mid(boxes).join('\n').toStdString();
        EXPECT_TRUE(process->cutSucceeded());
        EXPECT_FALSE(boxTexts().mid(boxes).join('\n').contains(QStringLiteral("超出振镜范围")));
        EXPECT_TRUE(log.contains(QStringLiteral("切割完成")));
        for (const KEntityHandle &e : entitiesOnLayer(kLayer))
            EXPECT_TRUE(e->testFlag(KEntity::CutDone));
        // Every lit line stays within a block and its offsets of the
        // platform's stop and runs along the outline; together the lines
        // cover the whole outline.
        const std::vector<QPointF> outline{{100, 100}, {100 + w, 100}, {100 + w, 100 + h}, {100, 100 + h}, {100, 100}};
        auto offOutline = [&](const QPointF &p) { return DxfTest::distanceToPolyline(p, outline); };
        std::vector<QLineF> lit;
        QPointF at;
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer == 0)
                continue;
            const QPointF to(e.axis1 / 1000 + e.galvo.x(), e.axis2 / 1000 + e.galvo.y());
            if (e.laserOn && e.line.startsWith("G01")) {
                EXPECT_LE(std::fabs(e.galvo.x()), 20 + 2.5 + 1e-6) << e.line.constData();
                EXPECT_LE(std::fabs(e.galvo.y()), 20 + 2.5 + 1e-6) << e.line.constData();
                EXPECT_LT(offOutline(at), 1e-6) << at.x() << ", " << at.y();
                EXPECT_LT(offOutline(to), 1e-6) << to.x() << ", " << to.y();
                lit.emplace_back(at, to);
            }
            at = to;
        }
        for (std::size_t i = 1; i < outline.size(); ++i) {
            for (double t = 0; t <= 1; t += 1 / 256.0) {
                const QPointF p = QLineF(outline[i - 1], outline[i]).pointAt(t);
                const bool cut = std::any_of(lit.begin(), lit.end(), [&](const QLineF &l) {
                    return DxfTest::distanceToSegment(p, l.p1(), l.p2()) < 1e-6;
                });
                EXPECT_TRUE(cut) << p.x() << ", " << p.y() << " was not cut";
            }
        }
    }
}

// A start refused once the run began (nothing selected to cut) leaves the
// run's clock standing.
TEST_F(OperatorJob, ARefusedStartStopsTheRunClock)
{
    ASSERT_NO_FATAL_FAILURE(openDrawing());
    layerButton(kLayer);
    splitButton();
    for (int motor = 1; motor <= 3; ++motor)
        sim->setMVariable(motor * 100 + 3, 1);
    CGlobalParameter::instance()->setNoAllProcess(false);
    KActionDispatch::instance()->reset();

    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return boxTexts().contains(QStringLiteral("选择加工的孔为0，请重新选择！")); }));
    QCoreApplication::processEvents();
    const auto *clock = process->findChild<QTimer *>(QStringLiteral("processTimer"));
    ASSERT_TRUE(clock);
    EXPECT_FALSE(clock->isActive());
    EXPECT_EQ(finished.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(LayerThenSplit, OperatorJob, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(SplitThenLayer, OperatorJob, ::testing::Values(false));
