// Decoding of the block keys of a split job (the block model rebuilt when a
// job is opened or a run starts) beside a reference that groups the records
// by a hash map on the keys and sorts each block once.
//
// The job: 5 000 blocks of 10 x 10 mm in group 1 (100 columns, 50 rows), the
// frames in shuffled document order, and n holes on layer 1 spread evenly over
// the blocks, also shuffled; holes ordered left to right.

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "layers/CUserParaConfig.h"
#include "process/ProcessSeams.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kBlocks = 5000;
constexpr int kCols = 100;
constexpr double kSize = 10;
constexpr int kBlockLayer = 13;

// Builds the job of `holes` holes in the current document (once per size).
void buildJob(int holes)
{
    static int built = -1;
    if (built == holes)
        return;
    built = holes;
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    std::mt19937 random(42);
    std::vector<KEntityHandle> entities;
    entities.reserve(std::size_t(kBlocks + holes));
    for (int b = 0; b < kBlocks; ++b) {
        const double x = (b % kCols) * kSize;
        const double y = (b / kCols) * kSize;
        QList<KPolylineVertex> v{{x, y, 0}, {x + kSize, y, 0}, {x + kSize, y + kSize, 0}, {x, y + kSize, 0}, {x, y, 0}};
        KEntityHandle frame(new KEntityPolyline(v));
        frame->setLayer(kBlockLayer);
        frame->setUsrExt({{KBlockKeys::EntType, KBlockKeys::BlockEnt},
                          {KBlockKeys::BlockWidth, kSize},
                          {KBlockKeys::BlockHeight, kSize},
                          {KBlockKeys::RowIndex, b / kCols + 1},
                          {KBlockKeys::ColIndex, b % kCols + 1},
                          {KBlockKeys::BlockIndex, b},
                          {KBlockKeys::BlockGroup, 1}});
        entities.push_back(frame);
    }
    std::uniform_real_distribution<double> inside(0.5, kSize - 0.5);
    for (int h = 0; h < holes; ++h) {
        const int b = h % kBlocks;
        KEntityHandle hole(new KEntityCircle((b % kCols) * kSize + inside(random), (b / kCols) * kSize + inside(random),
                                             0.2, 0, false));
        hole->setLayer(1);
        hole->setUsrExt({{KBlockKeys::EntType, KBlockKeys::CutEnt},
                         {KBlockKeys::EntInblockPosIndex, b},
                         {KBlockKeys::BlockGroupIndex, 1}});
        entities.push_back(hole);
    }
    std::shuffle(entities.begin(), entities.end(), random);
    for (const KEntityHandle &e : entities)
        documents->addEntity(e);
}

// The reference: frames into a hash map on (group, blockIndex), cut entities
// looked up in it, each block's entities sorted once by layer and x.
QList<KBlockRecordPtr> hashDecode(const QList<KEntityHandle> &entities)
{
    QHash<quint64, KBlockRecordPtr> frames;
    const auto key = [](int group, int index) { return (quint64(quint32(group)) << 32) | quint32(index); };
    int count = 0;
    for (const KEntityHandle &e : entities) {
        if (!KBlockKeys::isBlockFrame(*e))
            continue;
        const QVariantMap keys = e->usrExt();
        const QRectF box = e->boundingRect();
        KBlockRecordPtr r(new KBlockRecord(keys.value(KBlockKeys::BlockWidth).toDouble(),
                                           keys.value(KBlockKeys::BlockHeight).toDouble(), box.center().x(),
                                           box.center().y(), keys.value(KBlockKeys::RowIndex).toInt(),
                                           keys.value(KBlockKeys::ColIndex).toInt()));
        r->frame = e;
        frames.insert(key(keys.value(KBlockKeys::BlockGroup).toInt(), keys.value(KBlockKeys::BlockIndex).toInt()), r);
        ++count;
    }
    for (const KEntityHandle &e : entities) {
        if (!KBlockKeys::isCutEntity(*e) || e->layer() == 0)
            continue;
        const QVariantMap keys = e->usrExt();
        const KBlockRecordPtr r = frames.value(
            key(keys.value(KBlockKeys::BlockGroupIndex).toInt(), keys.value(KBlockKeys::EntInblockPosIndex).toInt()));
        if (r)
            r->entities.append(e);
    }
    QList<KBlockRecordPtr> blocks;
    blocks.reserve(count);
    for (int i = 0; i < count; ++i) {
        const KBlockRecordPtr r = frames.value(key(1, i));
        if (!r)
            continue;
        std::stable_sort(r->entities.begin(), r->entities.end(), [](const KEntityHandle &a, const KEntityHandle &b) {
            return a->layer() != b->layer() ? a->layer() < b->layer() : a->minX() < b->minX();
        });
        blocks.append(r);
    }
    return blocks;
}

// Both decodings give the same blocks in the same order with the same holes
// (the hole order inside a block is the editor's sort, not the reference's).
void checkSameBlocks()
{
    CDataModelManger::instance()->decodeBlockList(false);
    const QList<KBlockRecordPtr> ours = CDataModelManger::instance()->blockGrids[0].blocks;
    const QList<KBlockRecordPtr> reference = hashDecode(KDocumentManager::instance()->allEntities());
    bool same = ours.size() == reference.size() && ours.size() == kBlocks;
    for (int i = 0; same && i < ours.size(); ++i) {
        QList<KEntityHandle> a = ours[i]->entities;
        QList<KEntityHandle> b = reference[i]->entities;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        same = ours[i]->frame == reference[i]->frame && a == b;
    }
    if (!same) {
        std::fprintf(stderr, "the decodings differ\n");
        std::exit(1);
    }
}

void BM_decodeBlockList(benchmark::State &state)
{
    buildJob(int(state.range(0)));
    checkSameBlocks();
    for (auto _ : state)
        CDataModelManger::instance()->decodeBlockList(false);
    state.SetComplexityN(state.range(0));
}

void BM_hashMapReference(benchmark::State &state)
{
    buildJob(int(state.range(0)));
    for (auto _ : state) {
        QList<KBlockRecordPtr> blocks = hashDecode(KDocumentManager::instance()->allEntities());
        benchmark::DoNotOptimize(blocks);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_decodeBlockList)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_hashMapReference)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

int main(int argc, char **argv)
{
    // The decoding repaints the block view over the canvas: a GUI without a screen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ProcessSeams::connect(); // the seams below process, as the program connects them
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {}); // one log line per decode
    CUserParaConfig::instance()->setLayerSortType(1); // left to right
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
