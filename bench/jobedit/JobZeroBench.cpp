// Moving a block job onto the zero point: setZero with the block records
// re-attached (updateBlockModel) beside the plain translation of the same
// entities as one undo step, and updateBlockModel alone.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/JobEditSeams.h"
#include "jobedit/KBlockKeys.h"
#include "jobedit/KBlockSplitter.h"
#include "tests/jobedit/BlockTestSupport.h"

#include <QGuiApplication>
#include <QUndoStack>
#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kHoles = 100000;
constexpr int kGrid = 24; // 576 blocks
constexpr double kBlock = 50;

// 100 000 holes of radius 0.5 over 24 x 24 blocks of 50 mm, with their frames
// and keys, as a split job is opened.
void buildBlockJob()
{
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> place(1, kBlock - 1);
    std::uniform_int_distribution<int> cell(0, kGrid * kGrid - 1);
    QList<KBlockRecordPtr> blocks;
    for (int row = 0; row < kGrid; ++row) {
        for (int col = 0; col < kGrid; ++col) {
            KBlockRecordPtr block(new KBlockRecord(kBlock, kBlock, (col + 0.5) * kBlock, (row + 0.5) * kBlock,
                                                   row + 1, col + 1));
            block->frame = KBlockSplitter::makeBlockFrame(block->centreX, block->centreY, kBlock, kBlock);
            blocks << block;
        }
    }
    for (int i = 0; i < kHoles; ++i) {
        const KBlockRecordPtr &block = blocks[cell(random)];
        block->entities << BlockTest::circle(block->centreX - kBlock / 2 + place(random),
                                             block->centreY - kBlock / 2 + place(random), 0.5, 1 + i % 3);
    }
    for (int i = 0; i < blocks.size(); ++i) {
        KBlockKeys::writeBlockKeys(*blocks[i], i, 1);
        documents->addEntity(blocks[i]->frame);
        for (const KEntityHandle &e : blocks[i]->entities)
            documents->addEntity(e);
    }
    CDataModelManger::instance()->decodeBlockList(false);
}

void clearStack()
{
    if (QUndoStack *stack = KDocumentManager::instance()->currentDocument()->undoStack())
        stack->clear();
}

void BM_setZeroBlockJob(benchmark::State &state)
{
    buildBlockJob();
    for (auto _ : state) {
        CDataModelManger::instance()->setZero(3, true);
        state.PauseTiming();
        clearStack();
        state.ResumeTiming();
    }
}

// The same entities translated and pushed as one step, without the block lists.
void BM_plainTranslation(benchmark::State &state)
{
    buildBlockJob();
    for (auto _ : state) {
        const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
        QList<KEntityHandle> moved;
        moved.reserve(entities.size());
        for (const KEntityHandle &e : entities)
            moved << e->translated(-1, -1);
        KActionDispatch::instance()->push(new KModifyEntityCommand(entities, moved, QStringLiteral("编辑")));
        state.PauseTiming();
        clearStack();
        state.ResumeTiming();
    }
}

void BM_updateBlockModel(benchmark::State &state)
{
    buildBlockJob();
    for (auto _ : state)
        CDataModelManger::instance()->updateBlockModel();
}

} // namespace

BENCHMARK(BM_setZeroBlockJob)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_plainTranslation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_updateBlockModel)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    JobEditSeams::connect(); // the seams below jobedit, as the program connects them
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
