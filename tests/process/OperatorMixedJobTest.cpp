// What an operator does with a mixed job, through the back-ends the window
// calls: a block-cut layer 2, a drawing of holes put on it, the start refused
// until "生成数据", the job cut to its end after it, and "撤销数据" taking the
// blocks back so that the start is refused again.

#include "ProcessRunFixture.h"

#include "editor/KActionDispatch.h"
#include "jobedit/CSplitBlock.h"
#include "layers/CUserParaConfig.h"
#include "process/KMarkAction.h"
#include "tests/documents/DxfTestSupport.h"

#include <QTemporaryDir>

class OperatorMixedJob : public ProcessRunFixture, public ::testing::WithParamInterface<bool>
{
protected:
    static constexpr int kHoleLayer = 2;

    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        CUserParaConfig::instance()->setAutoSplitBlock(false);
        CGlobalParameter::instance()->setMixCut(true);
        CGlobalParameter::instance()->setUseBlockCutByLayer(GetParam());
        for (int layer = 1; layer <= 12; ++layer)
            setLayer(&LayerParameter::processMode, &LayerParameter::setProcessMode, 0, layer);
        CDataModelManger::instance()->setDataReadySucceed(false);
    }
    void TearDown() override
    {
        KActionDispatch::instance()->clear();
        CGlobalParameter::instance()->setMixCut(false);
        CDataModelManger::instance()->setDataReadySucceed(false);
        ProcessRunFixture::TearDown();
    }
    // Three holes 20 mm apart, opened from the file menu, selected ("全选")
    // and put on layer 2 with the layer button.
    void openHoles()
    {
        const QString file = dir.filePath(QStringLiteral("holes.dxf"));
        DxfTest::python("doc = ezdxf.new('R2000')\nm = doc.modelspace()\n"
                        "for x in (3, 23, 43):\n    m.add_circle((x, 3), 2)\n"
                        "doc.saveas('" + file.toUtf8() + "')\n");
        ASSERT_TRUE(KMarkAction::instance()->openFile(file));
        ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 3);
        KActionDispatch::instance()->selectAll();
        KActionDispatch::instance()->setLayerIndex(kHoleLayer);
        KDrawingView::instance()->setEntitiesCount(KDocumentManager::instance()->topLevelCount());
    }
    QList<KEntityHandle> entitiesOnLayer(int layer) const
    {
        QList<KEntityHandle> found;
        for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
            if (e->layer() == layer)
                found << e;
        return found;
    }
    bool startRefused()
    {
        const int before = boxTexts().count(QStringLiteral("混合加工模式下没有生成数据,不能加工!"));
        process->startProcess();
        waitForWorker();
        return boxTexts().count(QStringLiteral("混合加工模式下没有生成数据,不能加工!")) == before + 1;
    }

    QTemporaryDir dir;
    QSignalSpy finished{process, &CProcessAction::processFinished};
};

TEST_P(OperatorMixedJob, TheJobRunsOnlyWithPreparedData)
{
    ASSERT_NO_FATAL_FAILURE(openHoles());
    homeAndSetZero(100, 100);
    CUserParaConfig::instance()->setBlockWidth(10);
    CUserParaConfig::instance()->setBlockHeight(10);
    CGlobalParameter::instance()->setNoAllProcess(true);

    EXPECT_TRUE(startRefused());
    EXPECT_EQ(finished.count(), 0);

    // "生成数据": the layer is split into blocks of its own.
    CDataModelManger::instance()->dataReadyProcessMode();
    ASSERT_TRUE(CDataModelManger::instance()->dataReady()) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("生成数据成功")));
    const QList<KEntityHandle> frames = entitiesOnLayer(CGlobalParameter::instance()->blockLayer);
    EXPECT_GE(frames.size(), 3);
    const int group = GetParam() ? kHoleLayer : 1;
    for (const KEntityHandle &frame : frames)
        EXPECT_EQ(frame->usrExt().value(KBlockKeys::BlockGroup).toInt(), group);

    KActionDispatch::instance()->selectAll();
    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return finished.count() == 1; })) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(process->cutSucceeded()) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("切割完成")));
    int arcs = 0;
    for (const CardSimExecution &e : sim->executionLog())
        if (e.buffer != 0 && e.laserOn && (e.line.startsWith("G02") || e.line.startsWith("G03")))
            ++arcs;
    EXPECT_EQ(arcs, 3) << "every hole cut";

    // "撤销数据": the blocks go in one step, the start is refused again.
    KActionDispatch::instance()->reset();
    EXPECT_TRUE(CSplitBlock::instance()->undoSplitBlock(true));
    CDataModelManger::instance()->setDataReadySucceed(false);
    EXPECT_TRUE(entitiesOnLayer(CGlobalParameter::instance()->blockLayer).isEmpty());
    EXPECT_EQ(entitiesOnLayer(kHoleLayer).size(), 3);
    EXPECT_TRUE(startRefused());
    EXPECT_EQ(finished.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(BlocksByLayer, OperatorMixedJob, ::testing::Values(true));
INSTANTIATE_TEST_SUITE_P(BlocksTogether, OperatorMixedJob, ::testing::Values(false));
