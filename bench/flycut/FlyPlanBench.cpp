// One-axis flying planning of drilling plates: 100 units of 10 000 holes
// each (a row of ten 10 x 40 mm blocks, 1000 random holes of 0.5 mm a
// block), planned whole (segments, zigzag order, the estimate with three
// repeats and the velocities) with the rows' keys computed once per row (what
// the engine does) and per comparison (keys and cut paths anew, as the
// comparators read); and the row sorts alone, of the 3 x 3 mm cells of the
// same blocks, those two ways and by std::sort on precomputed lexicographic
// keys (transitive by construction) as the lower bound.

#include "flycut/CFlyScan.h"
#include "flycut/FlyCutPara.h"
#include "flycut/FlyCutSeams.h"
#include "layers/LayerParameter.h"
#include "tests/jobedit/BlockTestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

constexpr int kUnits = 100;
constexpr int kBlocksPerUnit = 10;
constexpr int kHolesPerBlock = 1000;
constexpr double kBlockWidth = 10;  // the flying distance
constexpr double kBlockHeight = 40; // the cross size
constexpr double kBand = 3;

struct Plate
{
    QList<KBlockRecordPtr> blocks; // row after row
    std::vector<QList<KEntityHandle>> rows; // every 3 x 3 mm cell of every block
};

const Plate &plate()
{
    static Plate p = [] {
        Plate plate;
        std::mt19937 random(170);
        std::uniform_real_distribution<double> x(0.3, kBlockWidth - 0.3), y(0.3, kBlockHeight - 0.3);
        for (int u = 0; u < kUnits; ++u) {
            for (int b = 0; b < kBlocksPerUnit; ++b) {
                const double left = b * kBlockWidth, bottom = u * kBlockHeight;
                KBlockRecordPtr block(new KBlockRecord(kBlockWidth, kBlockHeight, left + kBlockWidth / 2,
                                                       bottom + kBlockHeight / 2, u + 1, b + 1));
                std::map<std::pair<int, int>, QList<KEntityHandle>> cells;
                for (int h = 0; h < kHolesPerBlock; ++h) {
                    const double cx = x(random), cy = y(random);
                    const KEntityHandle hole = BlockTest::circle(left + cx, bottom + cy, 0.25);
                    block->entities << hole;
                    cells[{int(cx / kBand), int(cy / kBand)}] << hole;
                }
                for (auto &cell : cells)
                    plate.rows.push_back(cell.second);
                plate.blocks << block;
            }
        }
        return plate;
    }();
    return p;
}

void setUpSettings()
{
    FlyCutPara *fly = FlyCutPara::instance();
    fly->setFlyDist(kBlockWidth);
    fly->setBlockMoveOrderXOrYPrior(true);
    fly->setUseTurnCnt(false);
    LayerParameter *layers = LayerParameter::instance();
    QList<int> speeds = layers->markSpeed(), repeats = layers->repeatCnt();
    QList<double> jumps = layers->jumpSpeed();
    while (speeds.size() < 2)
        speeds << 0;
    while (repeats.size() < 2)
        repeats << 0;
    while (jumps.size() < 2)
        jumps << 0;
    speeds[1] = 500;
    repeats[1] = 3;
    jumps[1] = 3000;
    layers->setMarkSpeed(speeds);
    layers->setRepeatCnt(repeats);
    layers->setJumpSpeed(jumps);
}

void BM_planUnits(benchmark::State &state)
{
    const Plate &p = plate();
    setUpSettings();
    CFlyScan scan;
    scan.flyAlongX = true;
    scan.layerIndex = 1;
    scan.keysPerComparison = state.range(0) != 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        for (int u = 1; u <= kUnits; ++u) {
            scan.firstUnit = u == 1;
            scan.blockEntities.clear();
            TFlyUnit unit;
            scan.buildUnit(nullptr, p.blocks, u, kBlocksPerUnit, unit);
            scan.planUnit(nullptr, unit);
            segments += unit.segments.size();
        }
    }
    benchmark::DoNotOptimize(segments);
    state.counters["holes"] = double(kUnits) * kBlocksPerUnit * kHolesPerBlock;
}

// Row sorts: the ascending comparator on every cell, as the first row of a strip has it.
void BM_rowSortKeysPerComparison(benchmark::State &state)
{
    const Plate &p = plate();
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const QList<KEntityHandle> &row : p.rows) {
            const std::vector<int> order = CFlyScan::mergeOrder(
                row.size(), [&](int a, int b) { return CFlyScan::startXAscending(row.at(a), row.at(b)); });
            sum += std::size_t(order.front());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(p.rows.size());
}

void BM_rowSortKeysOnce(benchmark::State &state)
{
    const Plate &p = plate();
    std::vector<QPointF> keys;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const QList<KEntityHandle> &row : p.rows) {
            keys.clear();
            for (const KEntityHandle &e : row)
                keys.push_back(CFlyScan::rowKey(e));
            const std::vector<int> order = CFlyScan::mergeOrder(
                row.size(), [&](int a, int b) { return CFlyScan::startXAscending(keys[a], keys[b]); });
            sum += std::size_t(order.front());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(p.rows.size());
}

void BM_rowStdSortPrecomputed(benchmark::State &state)
{
    const Plate &p = plate();
    std::vector<std::vector<QPointF>> allKeys;
    for (const QList<KEntityHandle> &row : p.rows) {
        allKeys.emplace_back();
        for (const KEntityHandle &e : row)
            allKeys.back().push_back(CFlyScan::rowKey(e));
    }
    std::vector<int> order;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const std::vector<QPointF> &keys : allKeys) {
            order.resize(keys.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = int(i);
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return keys[a].x() < keys[b].x() || (keys[a].x() == keys[b].x() && keys[a].y() < keys[b].y());
            });
            sum += std::size_t(order.front());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(p.rows.size());
}

} // namespace

BENCHMARK(BM_planUnits)->ArgName("keysPerComparison")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_rowSortKeysPerComparison)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rowSortKeysOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rowStdSortPrecomputed)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FlyCutSeams::connect(); // the seams below the flying cut, as the program connects them
    plate();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
