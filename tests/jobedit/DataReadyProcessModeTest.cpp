// Data preparation of a mixed job by the layers' process modes: the block
// splits (together or by layer), the one-axis flying split, two-axis planning
// through a scripted planner, the contour hole order, the one undo step of a
// preparation, and the invalidation that follows later edits.

#include "SplitFixture.h"

#include "documents/MsgEmitter.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityImage.h"
#include "jobedit/KSplitStepCommand.h"
#include "layers/LayerParameter.h"
#include "tests/documents/DxfTestSupport.h"

#include <QCoreApplication>
#include <QSet>
#include <QSignalSpy>

#include <thread>

namespace {

// Brings the shared model, the layer parameters and the flying cut to a known state for each test,
// and puts the saved settings back afterwards. The model's signal connections exist only between
// SetUp and TearDown. In the process mode lists 0 stands for block cutting, 1 for one-axis flying,
// 2 for two-axis flying and 3 for contour cutting.
class DataPreparation : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        LayerParameter *layers = LayerParameter::instance();
        // The six settings are read before they are overwritten, since TearDown writes these
        // copies back to the singletons.
        m_processMode = layers->processMode();
        m_sortIndex = layers->sortIndex();
        m_flyMode = layers->flyScanWorkMode();
        layers->setProcessMode(BlockTest::everyLayer(0));
        layers->setSortIndex(BlockTest::everyLayer(0));
        layers->setFlyScanWorkMode(BlockTest::everyLayer(0));
        CGlobalParameter *global = CGlobalParameter::instance();
        m_byLayer = global->useBlockCutByLayer();
        m_noAll = global->noAllProcess();
        global->setUseBlockCutByLayer(false);
        global->setNoAllProcess(true);
        // Tests that call clearJob turn mixed cutting on again after it, so do the same in a new
        // test.
        CGlobalParameter::instance()->setMixCut(true);
        KActionDispatch::instance()->setCurrentfileName(QString());
        model()->setDataReadySucceed(false);
        model()->prepareOk = true;
        // No planner is plugged in by default. A test with a two-axis layer has to set one before
        // it prepares.
        flyingCut.planLayer = nullptr;
        flyingCut.plannedLayers.clear();
        flyingCut.drawnPaths.clear();
        flyingCut.previewResets = 0;
        flyingCut.notReadyCalls = 0;
        // Connected last, once the state above is in place. From here on document edits reach the
        // model and may queue a check.
        model()->connectSignals();
    }
    // Pending events are handled first, while the job and the connections still exist. Left in the
    // queue, a check would run in the middle of a later test.
    void TearDown() override
    {
        QCoreApplication::processEvents(); // queued checks of the last edits
        // The other tests of the binary edit documents without the program's connections.
        QObject::disconnect(MsgEmitter::instance(), nullptr, model(), nullptr);
        LayerParameter *layers = LayerParameter::instance();
        layers->setProcessMode(m_processMode);
        layers->setSortIndex(m_sortIndex);
        layers->setFlyScanWorkMode(m_flyMode);
        CGlobalParameter *global = CGlobalParameter::instance();
        global->setUseBlockCutByLayer(m_byLayer);
        global->setNoAllProcess(m_noAll);
        KActionDispatch::instance()->setCurrentfileName(QString());
        flyingCut.planLayer = nullptr;
        // The model is a singleton, so handles left in its lists would carry this test's entities
        // into the next one.
        for (auto &list : model()->fly2DLayerLists)
            list.clear();
        for (auto &list : model()->contourLayerLists)
            list.clear();
        model()->commonSplitEntities.clear();
        model()->setDataReadySucceed(false);
        model()->prepareOk = true;
        SplitFixture::TearDown();
    }

    static CDataModelManger *model() { return CDataModelManger::instance(); }

    // The layer parameters are read and written as whole lists. This takes a copy, changes the one
    // entry and sets the list again, leaving the other layers alone. The layer number is the index
    // itself, with layer 0 at the front, so it must lie within the list.
    static void setLayerValue(void (LayerParameter::*setter)(const QList<int> &),
                              QList<int> (LayerParameter::*getter)() const, int layer, int value)
    {
        LayerParameter *layers = LayerParameter::instance();
        QList<int> list = (layers->*getter)();
        list[layer] = value;
        (layers->*setter)(list);
    }
    static void setMode(int layer, int mode)
    {
        setLayerValue(&LayerParameter::setProcessMode, &LayerParameter::processMode, layer, mode);
    }
    static void setSortIndex(int layer, int index)
    {
        setLayerValue(&LayerParameter::setSortIndex, &LayerParameter::sortIndex, layer, index);
    }
    static void setFlyMode(int layer, int mode)
    {
        setLayerValue(&LayerParameter::setFlyScanWorkMode, &LayerParameter::flyScanWorkMode, layer, mode);
    }

    // The canvas's count as its last paint left it.
    static void painted() { KDrawingView::instance()->setEntitiesCount(documents()->topLevelCount()); }

    // Holes of radius 1 from a drawing: per layer, a row of circles at the given x along y = 20 + 30 * (layer - 1).
    static void openHoles(const QMap<int, QList<double>> &rows)
    {
        // The drawing is written by a Python script with ezdxf, so the holes come in through the
        // real import. For layer 3 the row lies at y = 20 + 30 * 2 = 80.
        QByteArray script = "doc = ezdxf.new('R2000')\nm = doc.modelspace()\n";
        // The drawing's layer "n" is the job's layer n.
        QMap<QString, int> names;
        for (int layer = 0; layer <= 12; ++layer)
            names.insert(QString::number(layer), layer);
        // Must be set before the file is opened, because the names decide on which job layer an
        // imported circle ends up.
        documents()->currentDocument()->setFixedLayerNames(names);
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            script += "doc.layers.add('" + QByteArray::number(it.key()) + "')\n";
            for (double x : it.value())
                script += "m.add_circle((" + QByteArray::number(x) + ", " +
                          QByteArray::number(20 + 30 * (it.key() - 1)) + "), 1, dxfattribs={'layer': '" +
                          QByteArray::number(it.key()) + "'})\n";
        }
        script += "doc.saveas('holes.dxf')\n";
        DxfTest::python(script);
        // A failed assertion leaves only this helper, and the calling test goes on with whatever
        // the document holds.
        ASSERT_TRUE(documents()->openFile(VarnokTest::workDir() + QStringLiteral("/holes.dxf")));
        // The tests count undo steps from zero, so nothing from opening the drawing may remain on
        // the stack.
        stack()->clear();
        painted();
    }

    void prepare()
    {
        // Brings the canvas's count into line with the document first, since the tests change
        // entities without any painting.
        painted();
        model()->dataReadyProcessMode();
    }

    // Frames of different groups share the block layer, so the group key on the frame tells them
    // apart.
    static QList<KEntityHandle> framesOfGroup(int group)
    {
        QList<KEntityHandle> out;
        for (const KEntityHandle &e : onLayer(blockLayer))
            if (key(e, KBlockKeys::BlockGroup) == group)
                out << e;
        return out;
    }
    // Collects addresses, so two sets are equal only if they hold the very same objects. An equal
    // copy counts as different, and order does not matter.
    static QSet<const KEntity *> identities(const QList<KEntityHandle> &entities)
    {
        QSet<const KEntity *> out;
        for (const KEntityHandle &e : entities)
            out.insert(e.data());
        return out;
    }
    // Takes the middle of the extent: a hole of radius 1 from 19 to 21 gives 20. The list keeps
    // the order of the entities, which is what the sorting tests compare.
    static QList<double> xs(const QList<KEntityHandle> &entities)
    {
        QList<double> out;
        for (const KEntityHandle &e : entities)
            out << (e->minX() + e->maxX()) / 2;
        return out;
    }
    // What each group's grid holds: per block its frame and the set of its entities.
    using GridContent = QList<QPair<const KEntity *, QSet<const KEntity *>>>;
    // Index g holds group g + 1. The order of the blocks counts in a comparison, the order of the
    // entities within a block does not. The pointers keep nothing alive, so compare them only
    // while the job still holds the entities.
    static std::array<GridContent, 12> gridContents()
    {
        std::array<GridContent, 12> out;
        for (int g = 0; g < 12; ++g)
            for (const KBlockRecordPtr &b : model()->blockGrids[std::size_t(g)].blocks)
                out[std::size_t(g)] << qMakePair(static_cast<const KEntity *>(b->frame.data()), identities(b->entities));
        return out;
    }

    QList<int> m_processMode, m_sortIndex, m_flyMode;
    bool m_byLayer = true, m_noAll = false;
};

} // namespace

// With nothing but layer 0 the preparation has no work, yet it still counts as a success and
// reports it in a box that closes by itself after 1200 ms.
TEST_F(DataPreparation, EverythingOnLayerZeroSucceedsWithoutASplit)
{
    for (double x : {10.0, 30.0, 50.0})
        documents()->addEntity(BlockTest::circle(x, 10, 1, 0));
    stack()->clear();
    QSignalSpy readyed(model(), &CDataModelManger::dataReadyedChanged);
    QList<bool> seen;
    QObject context;
    // The spy only counts the signals. This also reads the state at each one, to show that it goes
    // false at the start and true at the end.
    QObject::connect(model(), &CDataModelManger::dataReadyedChanged, &context,
                     [&] { seen << model()->dataReadyed(); });

    prepare();

    EXPECT_EQ(readyed.count(), 2);
    EXPECT_EQ(seen, (QList<bool>{false, true}));
    EXPECT_TRUE(model()->dataReady());
    EXPECT_FALSE(model()->busy);
    EXPECT_TRUE(onLayer(blockLayer).isEmpty()) << "nothing split";
    EXPECT_EQ(stack()->count(), 0) << "nothing pushed";
    ASSERT_EQ(dialogs->messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs->messages().first();
    EXPECT_EQ(box.text, QStringLiteral("生成数据成功"));
    EXPECT_EQ(box.timeoutMs, 1200);
    EXPECT_FALSE(box.modal);
    EXPECT_EQ(log->count(QStringLiteral("生成数据")), 2) << "the start and the success";
    EXPECT_EQ(log->count(QStringLiteral("生成数据成功")), 1);
}

// Split together, layers 2 and 3 share the frames of group 1. By layer, layer n gets its own group
// n, held in blockGrids[n - 1], and group 1 stays empty.
TEST_F(DataPreparation, BlockCutLayersSplitTogetherOrEachByItself)
{
    for (bool byLayer : {false, true}) {
        SCOPED_TRACE(byLayer ? "by layer" : "together");
        clearJob();
        log->clear();
        CGlobalParameter::instance()->setMixCut(true);
        CGlobalParameter::instance()->setUseBlockCutByLayer(byLayer);
        openHoles({{2, {20, 70, 120}}, {3, {20, 70}}});

        prepare();

        EXPECT_TRUE(model()->dataReady());
        EXPECT_EQ(stack()->count(), 1) << "one step for the preparation";
        if (!byLayer) {
            EXPECT_EQ(log->count(QStringLiteral("普通分块加工模式")), 1);
            EXPECT_FALSE(log->contains(QStringLiteral("分块按层加工模式")));
            EXPECT_FALSE(framesOfGroup(1).isEmpty());
            // No frame belongs to another group.
            EXPECT_EQ(framesOfGroup(1).size(), onLayer(blockLayer).size());
            EXPECT_FALSE(groupOne().blocks.isEmpty());
        } else {
            EXPECT_FALSE(log->contains(QStringLiteral("普通分块加工模式")));
            EXPECT_TRUE(log->texts().contains(QStringLiteral("分块按层加工模式 2")));
            EXPECT_TRUE(log->texts().contains(QStringLiteral("分块按层加工模式 3")));
            EXPECT_TRUE(framesOfGroup(1).isEmpty());
            EXPECT_EQ(model()->blockGrids[1].blocks.size(), framesOfGroup(2).size());
            EXPECT_EQ(model()->blockGrids[2].blocks.size(), framesOfGroup(3).size());
            EXPECT_FALSE(framesOfGroup(2).isEmpty());
            EXPECT_FALSE(framesOfGroup(3).isEmpty());
        }
        // The holes number as many as were drawn, so the split neither dropped nor doubled one.
        EXPECT_EQ(onLayer(2).size(), 3);
        EXPECT_EQ(onLayer(3).size(), 2);
    }
}

// Saves a job in which only layer 2 is split, opens it again and prepares it with layer 4 switched
// to block cutting. Layer 4 must then be split, while the blocks of layer 2 stay the very same
// objects.
TEST_F(DataPreparation, ASavedBlockJobIsTakenWholeAndKeepsItsBlocks)
{
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    setMode(4, 3); // left unsplit this time
    openHoles({{2, {20, 70, 120}}, {4, {20}}});
    prepare();
    ASSERT_FALSE(framesOfGroup(2).isEmpty());
    const QString path = VarnokTest::workDir() + QStringLiteral("/job.vks");
    ASSERT_TRUE(documents()->saveFile(path));
    const int frames = framesOfGroup(2).size();

    clearJob();
    CGlobalParameter::instance()->setMixCut(true);
    CGlobalParameter::instance()->setNoAllProcess(false);
    ASSERT_TRUE(documents()->openFile(path));
    stack()->clear();
    // Rebuilds the grids from the frames in the opened document. Together with the flag and the
    // file name below this gives the model the state of an opened split job.
    model()->decodeBlockList(true);
    model()->splitJobLoaded = true;
    KActionDispatch::instance()->setCurrentfileName(path);
    // Layer 4 was a contour layer when the job was saved. As a block layer it now has something
    // left to split.
    setMode(4, 0);
    const auto grids = gridContents();
    ASSERT_EQ(grids[1].size(), frames);
    log->clear();
    // Counted before preparing, because splitting layer 4 adds frames to the document.
    const int saved = documents()->topLevelCount();

    prepare(); // nothing is selected

    EXPECT_TRUE(model()->dataReady());
    // Processing everything is switched off and nothing is selected, which an ordinary job would
    // be refused for. A loaded split job is taken whole instead.
    EXPECT_EQ(model()->sourceEntities.size(), saved) << "every entity";
    EXPECT_FALSE(log->contains(QStringLiteral("分块按层加工模式 2"))) << "layer 2 came split";
    EXPECT_TRUE(log->texts().contains(QStringLiteral("分块按层加工模式 4")));
    EXPECT_EQ(framesOfGroup(2).size(), frames);
    EXPECT_EQ(gridContents()[1], grids[1]) << "the blocks it was opened with";
    EXPECT_FALSE(framesOfGroup(4).isEmpty());
}

// The flying frames of layer 1 belong to group 1, the group that layers split together use as
// well. Without splitting by layer the preparation is refused and undone; with it, layer 2 moves
// to group 2 and both succeed.
TEST_F(DataPreparation, OneAxisLayerOneNeedsBlockCutByLayerBesideABlockCutLayer)
{
    setMode(1, 1);
    openHoles({{1, {20, 70}}, {2, {20, 70}}});
    const QSet<const KEntity *> before = identities(documents()->allEntities());
    // Starts out as ready, so that the check below shows the failure taking it back.
    model()->setDataReadySucceed(true);

    prepare();

    EXPECT_EQ(boxTexts(), QStringList{"不启用按层分块加工时，图层1不能使用一维飞行模式加工！"});
    EXPECT_TRUE(log->contains(QStringLiteral("生成数据失败")));
    EXPECT_FALSE(model()->dataReady());
    EXPECT_TRUE(model()->dataReadyed());
    // The comparison is by address, so the original entities must be back rather than copies of
    // them.
    EXPECT_EQ(identities(documents()->allEntities()), before) << "the flying split of layer 1 is taken back";
    EXPECT_EQ(stack()->count(), 0) << "no step is left, not even to redo";
    EXPECT_TRUE(groupOne().blocks.isEmpty());

    newDialogs();
    log->clear();
    // The drawing is not opened again: the second run works on the document as the refused one
    // left it.
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    prepare();

    EXPECT_TRUE(model()->dataReady());
    EXPECT_TRUE(log->texts().contains(QStringLiteral("一维飞行模式 1")));
    EXPECT_TRUE(log->texts().contains(QStringLiteral("分块按层加工模式 2")));
    EXPECT_FALSE(framesOfGroup(1).isEmpty()) << "layer 1 split for flying";
    EXPECT_FALSE(framesOfGroup(2).isEmpty());
    // Platform flying: the block side along the flying direction is the flying distance.
    EXPECT_DOUBLE_EQ(framesOfGroup(1).first()->usrExt().value(KBlockKeys::BlockHeight).toDouble(), 30);
}

// Index 2 sorts the holes drawn at 70, 10, 100, 40 to 10, 40, 70, 100 and pushes one step for it.
// Indexes 0 and 12 leave the document order and push nothing.
TEST_F(DataPreparation, ContourLayersFollowTheirSortIndex)
{
    struct Case
    {
        int sortIndex;
        QList<double> order; // x of the contour list
        int steps;
    };
    // Document order is the index's walk: the expected list for "no order" is read from it.
    const Case cases[] = {{0, {}, 0}, {2, {10, 40, 70, 100}, 1}, {12, {}, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sortIndex);
        clearJob();
        CGlobalParameter::instance()->setMixCut(true);
        setMode(3, 3);
        setSortIndex(3, c.sortIndex);
        openHoles({{3, {70, 10, 100, 40}}});
        const QList<KEntityHandle> documentOrder = onLayer(3);

        prepare();

        EXPECT_TRUE(model()->dataReady());
        EXPECT_TRUE(log->texts().contains(QStringLiteral("轨迹加工模式 3")));
        // The lists start with layer 1, so index 2 is layer 3.
        const QList<KEntityHandle> &list = model()->contourLayerLists[2];
        if (c.order.isEmpty())
            EXPECT_EQ(list, documentOrder) << "document order, nothing lost";
        else
            EXPECT_EQ(xs(list), c.order);
        EXPECT_EQ(stack()->count(), c.steps);
        if (c.steps)
            EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
        // Sorting must move the same objects about, without replacing, losing or adding one.
        EXPECT_EQ(identities(onLayer(3)), identities(documentOrder));
    }
}

// Layer 2 is sorted as a contour layer and layer 3 is split into blocks in one preparation. The
// reordering must not throw away the frames and copies that the split has just put into the
// document.
TEST_F(DataPreparation, TheContourOrderKeepsTheBlocksOfTheSamePreparation)
{
    for (bool byLayer : {false, true}) {
        SCOPED_TRACE(byLayer ? "by layer" : "together");
        clearJob();
        CGlobalParameter::instance()->setMixCut(true);
        CGlobalParameter::instance()->setUseBlockCutByLayer(byLayer);
        setMode(2, 3);
        setSortIndex(2, 2);
        openHoles({{2, {100, 10, 55}}, {3, {20, 70, 120}}});
        // Taken before preparing, to recognise the original entities afterwards. The split
        // replaces those of layer 3 with new objects, and the undo must bring them back.
        const QSet<const KEntity *> original = identities(documents()->allEntities());
        const int group = byLayer ? 3 : 1;

        prepare();

        ASSERT_TRUE(model()->dataReady());
        EXPECT_EQ(xs(model()->contourLayerLists[1]), (QList<double>{10, 55, 100}));
        const QList<KEntityHandle> frames = framesOfGroup(group);
        ASSERT_FALSE(frames.isEmpty()) << "the frames stay in the document";
        EXPECT_EQ(onLayer(3).size(), 3) << "the block copies stay";
        for (const KEntityHandle &e : onLayer(3))
            EXPECT_FALSE(original.contains(e.data())) << "no original of a split layer came back";
        EXPECT_EQ(identities(model()->contourLayerLists[1]), identities(onLayer(2)));

        // The grids as the preparation built them are compared with grids decoded afresh from the
        // document. If they differed, a later rebuild would change the blocks to be cut.
        const auto prepared = gridContents();
        model()->decodeBlockList(false);
        EXPECT_EQ(gridContents()[std::size_t(group - 1)], prepared[std::size_t(group - 1)]);

        ASSERT_EQ(stack()->count(), 1) << "splits and order in one step";
        EXPECT_TRUE(KSplitStepCommand::splitStepOnTop(stack()));
        // A single undo has to take back both the splits and the order, down to an empty history
        // position and the original objects.
        EXPECT_TRUE(splitter()->undoSplitBlock(true));
        EXPECT_EQ(identities(documents()->allEntities()), original);
        EXPECT_EQ(stack()->index(), 0);
    }
}

// A later edit lies above the preparation on the stack. Taking the preparation back must remove
// its frames and still leave that edit in the document.
TEST_F(DataPreparation, UndoDataTakesBackThePreparationButNoLaterEdit)
{
    openHoles({{2, {20, 70}}});
    prepare();
    ASSERT_FALSE(onLayer(blockLayer).isEmpty());
    const KEntityHandle later = BlockTest::circle(300, 300, 1, 5);
    // The first list holds the entities taken out and the second those put in, so this command
    // only adds.
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, {later}, QStringLiteral("编辑")));

    EXPECT_TRUE(splitter()->undoSplitBlock(true));

    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_TRUE(documents()->allEntities().contains(later)) << "the later edit stays";
}

// A layer in mode 2 is handed to the planner by its number. The preparation succeeds only if the
// modules match the layer, the planner agrees and prepareOk is still set afterwards.
TEST_F(DataPreparation, TwoAxisLayersGoThroughThePlanner)
{
    setMode(2, 2);
    setFlyMode(2, 2);
    openHoles({{2, {20, 70}}});
    // Acts as a planner that succeeds: it puts the layer's entities into the list for layer n, at
    // index n - 1, from which the path is drawn.
    const auto planFilling = [this](int n) {
        model()->fly2DLayerLists[std::size_t(n - 1)] = model()->collectLayerEntities(n);
        return true;
    };

    // Mark module 3 on layer 2.
    onLayer(2).first()->setModule(3);
    prepare();
    EXPECT_EQ(boxTexts(), QStringList{"二维飞行数据的分组定位模块编号与图层不符，不能生成数据！"});
    EXPECT_FALSE(model()->dataReady());
    // The module number is checked before planning, so the planner was not asked at all.
    EXPECT_TRUE(flyingCut.plannedLayers.isEmpty());
    // The module number has to equal the layer number, so 2 lets the following cases reach the
    // planner.
    onLayer(2).first()->setModule(2);

    struct Case
    {
        const char *what;
        std::function<bool(int)> planner;
        bool succeeds;
    };
    const Case cases[] = {
        {"the planner refuses", [](int) { return false; }, false},
        {"the planning thread fails afterwards",
         [this, planFilling](int n) {
             planFilling(n);
             // The planner itself returns true here, and the failure shows only in prepareOk. The
             // thread is joined at once, so the flag is down before the planner returns.
             std::thread planning([this] { model()->prepareOk = false; });
             planning.join();
             return true;
         },
         false},
        {"planned", planFilling, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newDialogs();
        log->clear();
        flyingCut.plannedLayers.clear();
        flyingCut.drawnPaths.clear();
        // Set by hand, so that a failing case visibly clears it.
        flyingCut.previewShown = true;
        flyingCut.planLayer = c.planner;

        prepare();

        EXPECT_EQ(flyingCut.plannedLayers, QList<int>{2});
        EXPECT_EQ(model()->fly2DLayerIndex, 2);
        EXPECT_EQ(model()->dataReady(), c.succeeds);
        EXPECT_EQ(log->contains(QStringLiteral("生成数据失败")), !c.succeeds);
        if (!c.succeeds) {
            EXPECT_FALSE(flyingCut.previewShown) << "the preview is cleared";
            EXPECT_TRUE(flyingCut.drawnPaths.isEmpty());
        } else {
            EXPECT_TRUE(log->texts().contains(QStringLiteral("二维飞行模式 2")));
            ASSERT_EQ(flyingCut.drawnPaths.size(), 1);
            // What is drawn is the planned list itself, here the two holes of layer 2.
            EXPECT_EQ(flyingCut.drawnPaths.first(), model()->fly2DLayerLists[1]);
            EXPECT_EQ(flyingCut.drawnPaths.first().size(), 2);
        }
    }

    // Work mode 1 ("无限视野2") draws no path.
    setFlyMode(2, 1);
    // The planner of the last case is still plugged in, so the planning succeeds again. Clearing
    // the old path shows that this mode adds none.
    flyingCut.drawnPaths.clear();
    prepare();
    EXPECT_TRUE(model()->dataReady());
    EXPECT_TRUE(flyingCut.drawnPaths.isEmpty());
}

// Goes through an empty document and a job with nothing selected, both refused without touching
// the ready state. The same job is then accepted once processing everything is allowed.
TEST_F(DataPreparation, NothingToProcessLeavesTheStateAsItWas)
{
    // Shared by the two refusals. The model must still say ready, and the log must not even
    // contain the start of a preparation.
    const auto expectRefused = [this](const char *what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(dialogs->messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs->messages().first();
        EXPECT_EQ(box.text, QStringLiteral("没有选择数据，不能生成！"));
        EXPECT_TRUE(box.modal);
        ASSERT_EQ(box.textButtons.size(), 1);
        EXPECT_EQ(box.textButtons.first().text, QStringLiteral("确定"));
        EXPECT_TRUE(model()->dataReady()) << "unchanged";
        EXPECT_TRUE(model()->dataReadyed());
        EXPECT_FALSE(log->contains(QStringLiteral("生成数据")));
    };
    // Ready is set on purpose: starting from not ready, an unwanted reset would go unnoticed.
    model()->setDataReadySucceed(true);
    prepare(); // an empty document
    expectRefused("empty document");

    newDialogs();
    CGlobalParameter::instance()->setNoAllProcess(false);
    openHoles({{2, {20, 70}}});
    prepare();
    expectRefused("nothing selected");
    // The two holes were sorted into the unselected entities, which left nothing to process.
    EXPECT_EQ(model()->otherEntities.size(), 2);

    newDialogs();
    CGlobalParameter::instance()->setNoAllProcess(true);
    prepare();
    EXPECT_EQ(boxTexts(), QStringList{"生成数据成功"});
    EXPECT_EQ(model()->sourceEntities.size(), 2) << "everything selected first";
    EXPECT_TRUE(model()->otherEntities.isEmpty());
}

// An edit after the preparation makes the prepared data invalid, but not at once: the check is
// queued, so many signals from one command lead to a single check.
TEST_F(DataPreparation, LaterEditsInvalidateThePreparedContourData)
{
    setMode(3, 3);
    openHoles({{3, {20, 70}}});
    prepare();
    ASSERT_TRUE(model()->dataReady());
    // The flying cut's flags are set by hand, to see them cleared by the invalidation.
    flyingCut.prepared = true;
    flyingCut.previewShown = true;

    // Signals during a preparation change nothing.
    model()->busy = true;
    // While busy is set the edit is ignored altogether. Events are handled once more after it is
    // cleared, which shows that the check was not merely put off.
    KActionDispatch::instance()->push(
        new KModifyEntityCommand({}, {BlockTest::circle(300, 300, 1, 3)}, QStringLiteral("编辑")));
    QCoreApplication::processEvents();
    model()->busy = false;
    QCoreApplication::processEvents();
    EXPECT_TRUE(model()->dataReady());
    EXPECT_TRUE(flyingCut.prepared);

    // The circle lies on layer 0, not on the contour layer, and still makes the prepared data
    // invalid.
    KActionDispatch::instance()->push(
        new KModifyEntityCommand({}, {BlockTest::circle(320, 300, 1, 0)}, QStringLiteral("编辑")));
    EXPECT_TRUE(model()->dataReady()) << "checked on the next turn of the event loop";
    QCoreApplication::processEvents();
    EXPECT_FALSE(model()->dataReady());
    EXPECT_FALSE(flyingCut.prepared);
    EXPECT_FALSE(flyingCut.previewShown);

    // A redo of 10 000 entities: one check.
    QList<KEntityHandle> many;
    // Lays the circles out in rows of 100, 3 mm apart: number 250 is centred at (550, 406).
    for (int i = 0; i < 10000; ++i)
        many << BlockTest::circle(400 + i % 100 * 3, 400 + i / 100 * 3, 1, 0);
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, many, QStringLiteral("编辑")));
    KActionDispatch::instance()->undo();
    QCoreApplication::processEvents();
    // The push and the undo have had their events handled above, so from here the counter sees the
    // redo alone.
    flyingCut.notReadyCalls = 0;
    KActionDispatch::instance()->redo();
    QCoreApplication::processEvents();
    EXPECT_EQ(flyingCut.notReadyCalls, 1);
    // The one box is from the successful preparation. None of the later checks showed another.
    EXPECT_TRUE(boxTexts() == QStringList{"生成数据成功"}) << boxTexts().join('|').toStdString();
}

// An image on the contour layer makes the preparation fail with a message. Later edits queue
// checks while that image is still in the document, and these must neither repeat the message nor
// clear prepareOk.
TEST_F(DataPreparation, TheInvalidationAfterARefusedImageShowsNothing)
{
    setMode(3, 3);
    openHoles({{3, {20, 70}}});
    KEntityImage::Record record;
    record.width = 5;
    record.height = 5;
    KEntityHandle image(new KEntityImage(record));
    image->setLayer(3);
    documents()->addEntity(image);
    stack()->clear();
    prepare();
    ASSERT_EQ(boxTexts(), QStringList{"不支持切割位图类型数据！"});
    ASSERT_FALSE(model()->dataReady());

    newDialogs();
    // Set back by hand after the refusal, so that a check which cleared it again would show at the
    // end.
    model()->prepareOk = true;
    QList<KEntityHandle> added;
    // Rows of 40, so number 85 is centred at (215, 206). They lie on layer 3, the contour layer
    // that also holds the image.
    for (int i = 0; i < 1000; ++i)
        added << BlockTest::circle(200 + i % 40 * 3, 200 + i / 40 * 3, 1, 3);
    // Adds the circles, removes them and brings them back before the event loop gets a turn, so
    // the signals of three large edits are pending together.
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, added, QStringLiteral("编辑")));
    KActionDispatch::instance()->push(new KModifyEntityCommand(added, {}, QStringLiteral("编辑")));
    KActionDispatch::instance()->undo();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_TRUE(model()->prepareOk);
}
