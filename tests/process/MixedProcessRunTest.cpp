// The mixed run of process control: the worker once per layer by the layer's
// process mode, each run waited for, and the run's end.

#include "ProcessRunFixture.h"

#include "common/KWait.h"

#include <QElapsedTimer>

namespace {

// What the cutter was set to when a layer's worker started.
struct LayerRun
{
    int mode;
    int index; // mode 0: blocks in the run list; 1: fly layer; 2: plan index; 3: buffered layer
    // Lets EXPECT_EQ compare whole lists of runs, order included.
    bool operator==(const LayerRun &o) const { return mode == o.mode && index == o.index; }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayerRun. A failed comparison then prints entries such as "(mode 0, 2)".
void PrintTo(const LayerRun &r, std::ostream *os)
{
    *os << "(mode " << r.mode << ", " << r.index << ")";
}

} // namespace

// Records the cutter's state each time the process signal announces a worker, so a test can
// compare the layers run with those expected. Tests set the modes and fill the lists first, then
// call run(), which waits for nothing further because runProcess returns after the layers have
// ended.
class MixedProcessRun : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        CGlobalParameter::instance()->setMixCut(true);
        QObject::connect(process, &CProcessAction::process, process, [this] {
            // Read while the signal is handled, because the cutter is set anew for the next layer.
            KCutter *cutter = KCutter::instance();
            const int mode = cutter->processMode();
            const int index = mode == 0   ? int(model->runBlockGrids[0].blocks.size())
                              : mode == 1 ? cutter->flyLayer()
                              : mode == 2 ? cutter->fly2DPlanIndex()
                                          : cutter->bufferedRunLayer();
            runs << LayerRun{mode, index};
        });
    }
    void TearDown() override
    {
        // The data model is a singleton, and entities left in its lists would give the next test
        // layers to run.
        for (QList<KEntityHandle> &list : model->fly2DLayerLists)
            list.clear();
        for (QList<KEntityHandle> &list : model->contourLayerLists)
            list.clear();
        ProcessRunFixture::TearDown();
    }

    // Process modes of layers 1, 2, ...; the rest galvo.
    static void setModes(const QList<int> &modes)
    {
        // value() returns 0 past the end of the list, so layers not named become galvo and modes
        // of an earlier case do not linger.
        for (int k = 1; k <= 12; ++k)
            setLayer(&LayerParameter::processMode, &LayerParameter::setProcessMode, modes.value(k - 1), k);
    }
    // A block in block list slot centred on (cx, cy) holding a 4 mm square on
    // layer, which the document holds too.
    KEntityHandle addLayerBlock(int slot, double cx, double cy, int layer)
    {
        // The block is 10 mm wide and high, so its frame starts 5 mm from the centre and the
        // square 2 mm from it.
        KBlockRecordPtr block(new KBlockRecord(10, 10, cx, cy, 1, 1));
        block->frame = BlockTest::square(cx - 5, cy - 5, 10, CGlobalParameter::instance()->blockLayer);
        KEntityHandle square = BlockTest::square(cx - 2, cy - 2, 4, layer);
        block->entities << square;
        model->blockGrids[size_t(slot)].blocks << block;
        KDocumentManager::instance()->addEntity(square);
        return square;
    }
    bool run()
    {
        // Only these two start afresh. The finished spy keeps counting over all the runs of a
        // test.
        runs.clear();
        results.clear();
        const bool started = process->runProcess();
        EXPECT_FALSE(process->repeatWorker->isRunning());
        // Delivers events still queued, so that late signals are counted before the caller looks
        // at the spies.
        QCoreApplication::sendPostedEvents();
        return started;
    }
    // The first argument of repeatFinished for each layer, in order: 0 for a layer that was cut, 1
    // for one that failed.
    QList<int> resultList() const
    {
        QList<int> list;
        for (const QList<QVariant> &r : results)
            list << r.first().toInt();
        return list;
    }

    CDataModelManger *model = CDataModelManger::instance();
    QList<LayerRun> runs;
    // Member initialisers run before SetUp, so process and its worker must exist once the base
    // class is constructed.
    QSignalSpy results{process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished};
    QSignalSpy finished{process, &CProcessAction::processFinished};
};

TEST_F(MixedProcessRun, LayersRunByTheirProcessMode)
{
    const KEntityHandle flyEntity = BlockTest::square(0, 0, 1, 6);
    const struct
    {
        const char *name;
        QList<int> modes;
        bool byLayer;
        std::function<void()> arrange;
        QList<LayerRun> expected;
    } cases[] = {
        {"the first galvo layer cuts all blocks once",
         {0, 0, 0},
         false,
         [&] {
             addLayerBlock(0, 100, 50, 1);
             addLayerBlock(0, 150, 50, 2);
         },
         {{0, 2}}},
        {"a flying layer prepares its blocks and ends the all-blocks pass",
         {1, 0},
         false,
         [&] { addLayerBlock(0, 100, 50, 1); },
         {{1, 1}}},
        {"by layer, empty lists skipped",
         {0, 0, 2, 3, 2, 3, 1},
         true,
         [&] {
             // Layer 1 has one block and layer 2 has two, giving {0, 1} and {0, 2}. Of the layers
             // in mode 2, only layer 5 has an entity, at list index 4, giving {2, 4}. Layers 3, 4,
             // 6 and 7 have nothing to cut and start no worker.
             addLayerBlock(0, 100, 50, 1);
             addLayerBlock(1, 150, 50, 2);
             addLayerBlock(1, 200, 50, 2);
             model->fly2DLayerLists[4] << flyEntity;
         },
         {{0, 1}, {0, 2}, {2, 4}}},
        {"a layer not to cut",
         {0, 0},
         true,
         [&] {
             addLayerBlock(0, 100, 50, 1);
             addLayerBlock(1, 150, 50, 2);
             setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, true, 1);
         },
         {{0, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document and one data model, so everything a case may have filled is
        // emptied first.
        KDocumentManager::instance()->clearEntities();
        for (KBlockGrid &grid : model->blockGrids)
            grid.clear();
        for (QList<KEntityHandle> &list : model->fly2DLayerLists)
            list.clear();
        setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, false, 1);
        setModes(c.modes);
        CGlobalParameter::instance()->setUseBlockCutByLayer(c.byLayer);
        // Runs after the resets, since a case may change a layer flag that they would otherwise
        // put back.
        c.arrange();
        EXPECT_TRUE(run());
        EXPECT_EQ(runs, c.expected);
        EXPECT_EQ(results.size(), c.expected.size());
    }
}

TEST_F(MixedProcessRun, EveryLayerFinishedIsAnnounced)
{
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    CGlobalParameter::instance()->setShowMsgOnCutFinished(true);
    setModes({0, 0, 0, 0});
    for (int slot = 0; slot < 4; ++slot)
        addLayerBlock(slot, 100 + 50 * slot, 50, slot + 1);
    EXPECT_TRUE(run());
    EXPECT_EQ(resultList(), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(litAxisPositions().size(), 4);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(output(cutFinishedPort));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    // The run is counted once, at its end.
    EXPECT_EQ(CUserParaConfig::instance()->cutCount(), 1);
}

TEST_F(MixedProcessRun, AFailingLayerLetsTheOthersRunButIsNotFinished)
{
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    setModes({0, 0, 0, 0});
    // The third block stays in layer 3's list but its square lies on layer 0. The worker for layer
    // 3 therefore starts, finds nothing to cut and reports 1, and layer 4 still runs after it.
    for (int slot = 0; slot < 4; ++slot)
        addLayerBlock(slot, 100 + 50 * slot, 50, slot == 2 ? 0 : slot + 1); // layer 3's block: only a mark
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(run());
    EXPECT_EQ(resultList(), (QList<int>{0, 0, 1, 0}));
    EXPECT_EQ(litAxisPositions().size(), 3);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(output(cutFinishedPort));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    // A failed piece is no piece, and the log says so.
    EXPECT_EQ(CUserParaConfig::instance()->cutCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("加工未完成，未计入加工数量")));
}

TEST_F(MixedProcessRun, ALoopThatRanNothingIsNotFinished)
{
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    setModes({0, 2, 3});
    // The document is not empty, but the entity is in no block and no layer list, so the run
    // starts and its loop finds no work.
    KDocumentManager::instance()->addEntity(BlockTest::square(100, 50, 4, 1));
    EXPECT_TRUE(run());
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(output(cutFinishedPort));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_EQ(CUserParaConfig::instance()->cutCount(), 0);
}

TEST_F(MixedProcessRun, AbortLayerLoopEndsTheLoop)
{
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    setModes({0, 0});
    addLayerBlock(0, 100, 50, 1);
    addLayerBlock(1, 150, 50, 2);

    // Set while the first layer runs.
    const QMetaObject::Connection abort =
        QObject::connect(process, &CProcessAction::process, process, [this] { process->setAbortLayerLoop(true); });
    // The flag is set as the worker of layer 1 is announced. That layer is still recorded, and
    // layer 2 is not started.
    EXPECT_TRUE(run());
    EXPECT_EQ(runs.size(), 1);
    // Without this the slot would set the flag in the second run too, and the data check would not
    // be tested by itself.
    QObject::disconnect(abort);

    // Set by the data check: a job that leaves the range.
    KDocumentManager::instance()->addEntity(BlockTest::square(900, 50, 4, 1));
    EXPECT_TRUE(run());
    // One layer is recorded again, so the flag left from the first run did not hold this one back.
    EXPECT_EQ(runs.size(), 1);
    EXPECT_TRUE(process->abortLayerLoop());
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("选择加工的孔超过振镜加工范围")));
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(MixedProcessRun, VacuumWithTheCylinderDelays)
{
    CGlobalParameter::instance()->setUseVacuumAdsorb(true);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    hw->setAxisCtrlMode(5);
    // One delay is negative and the run must still last 500 ms, which is 300 + 200: the sign does
    // not shorten the wait.
    coil.cylinderOn = -300;
    coil.cylinderOff = 200;
    setModes({});
    // The delays must pass in real time to be measured. The scale goes back to 0 right after the
    // run, so that later waits cost no time.
    KWait::setTimeScale(1.0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(run());
    const qint64 elapsed = clock.elapsed();
    KWait::setTimeScale(0.0);
    EXPECT_GE(elapsed, 500);
    const QList<int> words = outputWrites();
    // Two words are written, the first with the vacuum bit set and the second with it cleared,
    // although no layer has a block to cut.
    ASSERT_EQ(words.size(), 2);
    EXPECT_TRUE(words.at(0) & (1 << vacuumPort));
    EXPECT_FALSE(words.at(1) & (1 << vacuumPort));
}

TEST_F(MixedProcessRun, TheLoopHandlesQueuedEventsWhileALayerRuns)
{
    setModes({0});
    addLayerBlock(0, 100, 50, 1);
    bool inside = false;
    bool arrivedInside = false;
    QObject::connect(process, &CProcessAction::process, process, [&] {
        // The queued connection puts the lambda off until the events of process are next handled,
        // so it cannot run within this slot.
        QMetaObject::invokeMethod(process, [&] { arrivedInside = inside; }, Qt::QueuedConnection);
    });
    inside = true;
    EXPECT_TRUE(run());
    inside = false;
    EXPECT_TRUE(arrivedInside);
}
