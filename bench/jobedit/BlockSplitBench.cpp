// Block splitting of drilling plates: the whole split, its whole-entity step
// beside the plain walk and a binning baseline, its cutting step beside
// Boost.Geometry's clipping of the same outlines, and the chaining of cut
// pieces beside a naive nearest-end search.

#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/JobEditSeams.h"
#include "jobedit/KBlockSplitter.h"
#include "tests/jobedit/BlockTestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;
using BBox = bg::model::box<BPoint>;

constexpr double kPlate = 1200;
constexpr double kBlock = 50;
constexpr double kBand = 2.48;
constexpr double kOverlap = 0.02;
constexpr double kJoinTol = 0.02;
constexpr double kSampleTol = 0.0005;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this in kilobytes. It is the peak of the whole process and never falls, so a
    // later benchmark also shows what an earlier one used.
    return double(usage.ru_maxrss) / 1024.0;
}

// Used by all the splitting benchmarks, so that their grids and results fit together.
KBlockSplitter makeSplitter()
{
    KBlockSplitter splitter(kBlock, kBlock, kOverlap);
    splitter.setBandX(kBand);
    splitter.setBandY(kBand);
    return splitter;
}

// One open polyline of 2000 points, 0.1 mm apart, turning slowly: about
// 200 mm long, so it crosses several block borders.
KEntityHandle wanderingPath(std::mt19937 &random)
{
    // The start keeps 100 from the plate's border but the path can run almost 200, so it may leave
    // the plate; emptyGrid therefore measures the real extent.
    std::uniform_real_distribution<double> place(100, kPlate - 100), turn(-0.05, 0.05), heading(0, 2 * M_PI);
    QList<KPolylineVertex> v;
    double x = place(random), y = place(random), a = heading(random);
    for (int i = 0; i < 2000; ++i) {
        v.append({x, y, 0});
        a += turn(random);
        x += 0.1 * std::cos(a);
        y += 0.1 * std::sin(a);
    }
    return KEntityHandle(new KEntityPolyline(v));
}

// holes circles of radius 0.5 over the plate and 1000 wandering paths.
const QList<KEntityHandle> &plate(int holes)
{
    // One plate per hole count, built at first use and kept for the run. Inserting into a std::map
    // leaves its other elements in place, so references handed out earlier stay valid.
    static std::map<int, QList<KEntityHandle>> plates;
    QList<KEntityHandle> &p = plates[holes];
    if (p.isEmpty()) {
        // The hole count is the seed, so the same plate comes back in every run.
        std::mt19937 random{unsigned(holes)};
        std::uniform_real_distribution<double> centre(1, kPlate - 1);
        p.reserve(holes + 1000);
        for (int i = 0; i < holes; ++i)
            p.append(KEntityHandle(new KEntityCircle(centre(random), centre(random), 0.5, 0, false)));
        // The paths must follow the circles: the cutting benchmarks reach them with mid(10000).
        for (int i = 0; i < 1000; ++i)
            p.append(wanderingPath(random));
    }
    return p;
}

// The grid the split lays over the plate, without entities.
KBlockGrid emptyGrid(int holes)
{
    // A diagonal over the plate's box gets the same grid as the whole plate.
    KBlockGrid full;
    const KBlockSplitter splitter = makeSplitter();
    QList<KEntityHandle> corners;
    // Starts inverted, so that the first entity sets all four bounds.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const KEntityHandle &e : plate(holes)) {
        x0 = std::min(x0, e->minX());
        y0 = std::min(y0, e->minY());
        x1 = std::max(x1, e->maxX());
        y1 = std::max(y1, e->maxY());
    }
    // This one line has the same bounding box as all the entities together, which spares splitting
    // the whole plate.
    corners << KEntityHandle(new KEntityPolyline({{x0, y0, 0}, {x1, y1, 0}}));
    splitter.splitIntoBlocks(full, corners, kSampleTol, kJoinTol);
    // Removes the pieces of the diagonal and leaves just the blocks.
    for (const KBlockRecordPtr &b : full.blocks)
        b->entities.clear();
    return full;
}

// Entities per block in grid order, so that two fillings of the same grid can be compared with one
// test.
std::vector<int> counts(const KBlockGrid &g)
{
    std::vector<int> c;
    for (const KBlockRecordPtr &b : g.blocks)
        c.push_back(b->entities.size());
    return c;
}

void BM_splitPlate(benchmark::State &state)
{
    const QList<KEntityHandle> &entities = plate(int(state.range(0)));
    const KBlockSplitter splitter = makeSplitter();
    std::size_t blocks = 0, pieces = 0;
    for (auto _ : state) {
        KBlockGrid g;
        splitter.splitIntoBlocks(g, entities, kSampleTol, kJoinTol);
        // Counting the result and freeing the grid are kept out of the time; without the clear
        // inside the pause, the grid would be destroyed on the clock at the end of the iteration.
        state.PauseTiming();
        blocks = std::size_t(g.blocks.size());
        pieces = std::size_t(g.allEntities().size());
        g.clear();
        state.ResumeTiming();
    }
    state.counters["blocks"] = double(blocks);
    state.counters["entities out"] = double(pieces);
    state.counters["peak MB"] = peakMegabytes();
}

// The whole-entity step as the split runs it.
void BM_wholeIndexed(benchmark::State &state)
{
    const int holes = int(state.range(0));
    const KBlockGrid grid = emptyGrid(holes);
    const KBlockSplitter splitter = makeSplitter();
    for (auto _ : state) {
        state.PauseTiming();
        // The step fills the blocks and takes entities out of the list, so each iteration needs a
        // fresh pair of both.
        KBlockGrid g = BlockTest::emptyCopy(grid);
        // The copy shares its data with the cached plate until the first write, which Qt then
        // answers with a real copy; the cached plate itself stays unchanged.
        QList<KEntityHandle> remaining = plate(holes);
        state.ResumeTiming();
        splitter.distributeWholeEntities(g, remaining);
        benchmark::DoNotOptimize(remaining);
    }
}

// Every block walks the remaining list (reference).
void BM_wholeLiteralWalk(benchmark::State &state)
{
    const int holes = int(state.range(0));
    const KBlockGrid grid = emptyGrid(holes);
    const KBlockSplitter splitter = makeSplitter();
    {
        // One untimed run of both ways on copies of the same grid. They must agree in the number
        // per block and in the entities left over, including their order.
        KBlockGrid a = BlockTest::emptyCopy(grid), b = BlockTest::emptyCopy(grid);
        QList<KEntityHandle> ra = plate(holes), rb = plate(holes);
        // A block sees only what the earlier ones left in ra, so the order of the blocks decides
        // who gets an entity that several would take.
        for (const KBlockRecordPtr &block : a.blocks)
            splitter.takeWholeEntities(*block, ra);
        splitter.distributeWholeEntities(b, rb);
        if (counts(a) != counts(b) || ra != rb) {
            state.SkipWithError("the walk and the indexed step disagree");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        KBlockGrid g = BlockTest::emptyCopy(grid);
        QList<KEntityHandle> remaining = plate(holes);
        state.ResumeTiming();
        // Same walk as in the check above: the whole remaining list is offered once per block,
        // which makes the cost grow with blocks times entities.
        for (const KBlockRecordPtr &block : g.blocks)
            splitter.takeWholeEntities(*block, remaining);
        benchmark::DoNotOptimize(remaining);
    }
}

// Each entity to the block of its centre's bin, tested once (baseline).
void BM_wholeBinning(benchmark::State &state)
{
    const int holes = int(state.range(0));
    const KBlockGrid grid = emptyGrid(holes);
    const KBlockSplitter splitter = makeSplitter();
    // The first block's corner is the origin of the bins.
    const QRectF first = grid.blocks.first()->rect();
    for (auto _ : state) {
        state.PauseTiming();
        KBlockGrid g = BlockTest::emptyCopy(grid);
        const QList<KEntityHandle> &entities = plate(holes);
        QList<KEntityHandle> remaining;
        state.ResumeTiming();
        for (const KEntityHandle &e : entities) {
            const QRectF box = e->boundingRect();
            const QPointF c = box.center();
            // A centre 130 to the right of the origin gives floor(130 / 50) = column 2. floor
            // keeps a centre left of the origin at -1, where a plain cast would round it up to
            // column 0.
            const int col = int(std::floor((c.x() - first.left()) / kBlock));
            const int row = int(std::floor((c.y() - first.top()) / kBlock));
            if (col >= 0 && col < g.cols && row >= 0 && row < g.rows) {
                // Blocks are addressed row by row, so row 1, column 2 of a grid with 24 columns is
                // block 26.
                KBlockRecord &b = *g.blocks[row * g.cols + col];
                // Just this one block is tried. An entity that crosses its border goes to
                // remaining, even if a neighbour with overlap would have taken it.
                if (splitter.takesWholeEntity(b.rect(), box)) {
                    b.entities.append(e->clone());
                    continue;
                }
            }
            remaining.append(e);
        }
        benchmark::DoNotOptimize(remaining);
    }
}

// The 1000 paths cut across the blocks and joined.
void BM_cutAcrossBlocks(benchmark::State &state)
{
    const KBlockGrid grid = emptyGrid(10000);
    // Skips the 10000 circles and leaves the 1000 paths.
    const QList<KEntityHandle> paths = plate(10000).mid(10000);
    // Sampling is done once before the loop, so the time covers the cutting and joining alone.
    const QList<KEntityHandle> pieces = KBlockSplitter::toSampledPolylines(paths, kSampleTol);
    const KBlockSplitter splitter = makeSplitter();
    for (auto _ : state) {
        state.PauseTiming();
        // Only the grid is renewed, since the pieces are the same input in each iteration.
        KBlockGrid g = BlockTest::emptyCopy(grid);
        state.ResumeTiming();
        splitter.cutAcrossBlocks(g, pieces, kJoinTol);
        benchmark::DoNotOptimize(g);
    }
}

// Boost.Geometry clipping each path to each block its box meets (reference).
void BM_boostIntersection(benchmark::State &state)
{
    const KBlockGrid grid = emptyGrid(10000);
    std::vector<BLine> lines;
    for (const KEntityHandle &e : plate(10000).mid(10000)) {
        BLine l;
        // Sampled with the same tolerance as the paths in BM_cutAcrossBlocks, to give both sides
        // comparable input.
        for (const QPointF &p : e->toPoints(kSampleTol))
            l.push_back(BPoint(p.x(), p.y()));
        lines.push_back(l);
    }
    for (auto _ : state) {
        double total = 0;
        for (const BLine &l : lines) {
            BBox lb;
            bg::envelope(l, lb);
            for (const KBlockRecordPtr &b : grid.blocks) {
                const QRectF r = b->rect();
                // Skips blocks whose rectangle lies wholly beside the path's box, which spares the
                // costly clipping. Boxes that merely touch go on.
                if (r.left() > lb.max_corner().x() || r.right() < lb.min_corner().x() || r.top() > lb.max_corner().y()
                    || r.bottom() < lb.min_corner().y())
                    continue;
                BLines out;
                // In a QRectF top is the smaller y, so left and top form the minimum corner that
                // Boost expects. Pieces are only counted, neither joined nor stored in a block.
                bg::intersection(l, BBox(BPoint(r.left(), r.top()), BPoint(r.right(), r.bottom())), out);
                total += double(out.size());
            }
        }
        benchmark::DoNotOptimize(total);
    }
}

// n segments of 100 random walks, shuffled, every other one reversed.
const QList<KEntityHandle> &segments(int n)
{
    // Cached like the plates, and with a fixed seed, so both chaining benchmarks get the same
    // segments.
    static std::map<int, QList<KEntityHandle>> cache;
    QList<KEntityHandle> &s = cache[n];
    if (s.isEmpty()) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> place(0, 1000), heading(0, 2 * M_PI);
        // n should be a multiple of 100, otherwise the list comes out shorter: 10000 gives 100
        // walks of 100 segments, 10050 gives the same.
        const int perWalk = n / 100;
        for (int w = 0; w < 100; ++w) {
            double x = place(random), y = place(random);
            for (int i = 0; i < perWalk; ++i) {
                const double a = heading(random);
                // Steps have length 1, far above the join tolerance of 0.02, while consecutive
                // segments share exactly the same point.
                const double nx = x + std::cos(a), ny = y + std::sin(a);
                QList<KPolylineVertex> v{{x, y, 0}, {nx, ny, 0}};
                // Odd segments run backwards, so the chaining has to match first and last points
                // in any combination.
                if (i % 2)
                    std::reverse(v.begin(), v.end());
                s.append(KEntityHandle(new KEntityPolyline(v)));
                x = nx;
                y = ny;
            }
        }
        // Without the shuffle the next segment of a walk would simply be the next in the list.
        std::shuffle(s.begin(), s.end(), random);
    }
    return s;
}

// Only the number of chains is kept; building them is still part of the time, as the whole result
// list is made before size() is read.
void BM_chainOpenPieces(benchmark::State &state)
{
    const QList<KEntityHandle> &open = segments(int(state.range(0)));
    std::size_t chains = 0;
    for (auto _ : state)
        chains = std::size_t(KBlockSplitter::chainOpenPieces(open, kJoinTol).size());
    state.counters["chains"] = double(chains);
}

// The same chaining with the nearest free end found by comparing every end
// (reference).
std::size_t naiveChains(const QList<KEntityHandle> &open)
{
    const std::size_t n = std::size_t(open.size());
    // Segment i owns ends 2i and 2i + 1, so e / 2 is the segment of an end and e ^ 1 its other
    // end: end 7 belongs to segment 3, whose other end is 6.
    std::vector<QPointF> ends(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // The cast is unchecked and holds because segments() creates nothing but polylines with
        // two vertices.
        const auto &v = static_cast<const KEntityPolyline &>(*open[int(i)]).vertexList();
        ends[2 * i] = QPointF(v.first().x, v.first().y);
        ends[2 * i + 1] = QPointF(v.last().x, v.last().y);
    }
    std::vector<char> used(n, 0);
    // The free end nearest to p, when closer than the join tolerance.
    auto nearest = [&](const QPointF &p) {
        std::size_t best = SIZE_MAX;
        double bestDistance = DBL_MAX;
        for (std::size_t e = 0; e < 2 * n; ++e) {
            // A segment is marked before the search goes on from it, so a chain cannot find its
            // own ends.
            if (used[e / 2])
                continue;
            const double d = std::hypot(ends[e].x() - p.x(), ends[e].y() - p.y());
            // Of two equally near ends the one with the lower index wins.
            if (d < bestDistance) {
                bestDistance = d;
                best = e;
            }
        }
        // SIZE_MAX stands for no end within reach; a distance of exactly the tolerance does not
        // join.
        return bestDistance < kJoinTol ? best : SIZE_MAX;
    };
    std::size_t chains = 0;
    for (std::size_t s = 0; s < n; ++s) {
        if (used[s])
            continue;
        used[s] = 1;
        ++chains;
        QPointF head = ends[2 * s + 1], tail = ends[2 * s];
        // Grows the chain at its head until nothing fits there, then takes one step at the tail
        // and tries the head again. It is complete when neither end finds a partner.
        for (;;) {
            std::size_t e = nearest(head);
            if (e != SIZE_MAX) {
                used[e / 2] = 1;
                // The matched end is now inside the chain, so the segment's other end becomes the
                // new head.
                head = ends[e ^ 1];
                continue;
            }
            e = nearest(tail);
            if (e == SIZE_MAX)
                break;
            used[e / 2] = 1;
            tail = ends[e ^ 1];
        }
    }
    return chains;
}

void BM_chainNaive(benchmark::State &state)
{
    const QList<KEntityHandle> &open = segments(int(state.range(0)));
    // Chained once outside the loop as the number to compare with; only the counts are checked,
    // not which segments belong together.
    const std::size_t ours = std::size_t(KBlockSplitter::chainOpenPieces(open, kJoinTol).size());
    std::size_t chains = 0;
    for (auto _ : state)
        chains = naiveChains(open);
    if (chains != ours)
        state.SkipWithError(("the naive chaining found " + std::to_string(chains) + " chains, ours " + std::to_string(ours)).c_str());
    state.counters["chains"] = double(chains);
}

} // namespace

BENCHMARK(BM_splitPlate)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_wholeIndexed)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// The plain walk stops at 100000 holes and runs once, because its cost is the product of blocks
// and entities.
BENCHMARK(BM_wholeLiteralWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_wholeBinning)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cutAcrossBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_boostIntersection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chainOpenPieces)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Quadratic: with 10000 segments a single search already looks through 20000 ends, so it gets the
// smallest size and one run.
BENCHMARK(BM_chainNaive)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    JobEditSeams::connect(); // the seams below jobedit, as the program connects them
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
