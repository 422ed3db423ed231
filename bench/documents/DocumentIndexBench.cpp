// The document's entity index on 200 000 random lines, arcs, circles and
// 10-vertex polylines over 2000 x 2000 mm: building it entity by entity
// beside Boost's packing constructor, a viewport query holding about 1 % of
// the drawing beside a scan of every (box, handle) value and a scan of the
// entity list, and a click and a snap at factor 1
// beside the same picks done by scanning every entity.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityTree.h"
#include "settings/KUserSetting.h"

#include <QGuiApplication>
#include <QVector2D>
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Times building, querying and picking on one random drawing, each indexed path beside a plain
// scan. The drawing is made once, on the first call of entities(), and the manager that answers
// the indexed queries and picks is filled from that same list on first use. Benchmarks fetch both
// before their timed loop, so neither setup is in the figures. Cursors and viewports come from
// their own fixed seeds, so an indexed run and its scan meet the same places in the same order.
// The manager's picks take screen points and need setUpView() first, while the scans work in world
// coordinates.
constexpr int kEntities = 200000;
constexpr double kExtent = 2000;
// Also the iteration count of BM_click and BM_snap, so each cursor is used once in a run.
constexpr int kCursors = 10000;

// The fixed seed repeats the drawing from run to run of one build. Several draws are made inside
// argument lists, whose evaluation order C++ leaves open, so another compiler may produce other
// entities. The kinds alternate by i % 4, 50 000 of each.
QList<KEntityHandle> makeEntities()
{
    std::mt19937 rng(200000);
    // Positions stay below kExtent, but the shapes may reach past it: a polyline placed at x =
    // 1999 can have a vertex near 2014.
    std::uniform_real_distribution<double> pos(0, kExtent), size(0.5, 15), unit(0, 1), angle(0, 2 * M_PI);
    QList<KEntityHandle> out;
    out.reserve(kEntities);
    for (int i = 0; i < kEntities; ++i) {
        const double x = pos(rng), y = pos(rng);
        KEntity *e = nullptr;
        switch (i % 4) {
        case 0:
            e = new KEntityLine(x, y, x + size(rng) * (unit(rng) - 0.5), y + size(rng) * (unit(rng) - 0.5));
            break;
        case 1:
            e = new KEntityArc(x, y, size(rng) / 2, angle(rng), angle(rng));
            break;
        case 2:
            e = new KEntityCircle(x, y, size(rng) / 2, 0, false);
            break;
        default: {
            QList<KPolylineVertex> v;
            // The two unit(rng) calls are separate draws: about three vertices in ten get a third
            // value between -0.5 and 0.5, the others 0.
            for (int k = 0; k < 10; ++k)
                v.append({x + size(rng), y + size(rng), unit(rng) < 0.3 ? unit(rng) - 0.5 : 0});
            e = new KEntityPolyline(v);
        }
        }
        e->setLayer(1);
        out.append(KEntityHandle(e));
    }
    return out;
}

const QList<KEntityHandle> &entities()
{
    static const QList<KEntityHandle> list = makeEntities();
    return list;
}

// The manager's current document holding the whole drawing.
KDocumentManager &filledManager()
{
    // Held through a pointer that is not deleted, so the manager's destructor does not run at
    // exit, after the application object in main has gone.
    static KDocumentManager *manager = [] {
        auto *m = new KDocumentManager;
        for (const KEntityHandle &e : entities())
            m->addEntity(e);
        return m;
    }();
    return *manager;
}

std::vector<QPointF> cursors()
{
    std::mt19937 rng(10000);
    std::uniform_real_distribution<double> pos(0, kExtent);
    std::vector<QPointF> out;
    for (int i = 0; i < kCursors; ++i)
        out.emplace_back(pos(rng), pos(rng));
    return out;
}

// No canvas: the plain view has factor 1 with the world origin at screen
// (0, 0), so world (x, y) is screen (x, -y).
void setUpView()
{
    // Cursors lie between 0 and 2000 on both axes, so this point is at least about 1414 mm from
    // any of them.
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(-1000, -1000));
    KUserSetting::instance()->setPressOutEntityUnChecked(false);
}

// Right only for the plain view described at setUpView; under another factor or origin the manager
// would pick elsewhere than the scans do.
QPointF toScreen(const QPointF &w)
{
    return QPointF(w.x(), -w.y());
}

// Edges count as meeting: an entity with maxX 95 meets the box of a click at x = 100, which starts
// at 100 - 5 = 95.
bool meets(const KEntity &e, double x0, double y0, double x1, double y1)
{
    return e.minX() <= x1 && e.maxX() >= x0 && e.minY() <= y1 && e.maxY() >= y0;
}

// The document is created and destroyed inside the iteration, so its teardown is part of the time.
void BM_buildByAddEntity(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    for (auto _ : state) {
        KDocument document;
        for (const KEntityHandle &e : list)
            document.addEntity(e);
        benchmark::DoNotOptimize(document.topLevelCount());
    }
    state.counters["entities"] = kEntities;
}

// The timed part covers computing the boxes, filling the vector and freeing it with the tree, not
// the packing alone.
void BM_buildPacked(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    for (auto _ : state) {
        std::vector<KTreeValue> values;
        values.reserve(list.size());
        for (const KEntityHandle &e : list)
            values.emplace_back(entityTreeBox(*e), e);
        // The iterator-range constructor is what packs; inserting the values one at a time would
        // measure the other way of building.
        KEntityTree tree(values.begin(), values.end());
        benchmark::DoNotOptimize(tree.size());
    }
    state.counters["entities"] = kEntities;
}

// 200 x 200 mm: 1 % of the drawing's area.
std::vector<KTreeBox> viewports()
{
    // The lower left corner stops at 1800, so each window lies wholly inside the 2000 mm square.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> pos(0, kExtent - 200);
    std::vector<KTreeBox> out;
    for (int i = 0; i < 256; ++i) {
        const double x = pos(rng), y = pos(rng);
        out.push_back(treeBox(x, y, x + 200, y + 200));
    }
    return out;
}

// The hits counter is the mean per query. About 2000 are expected, 1 % of 200 000, plus entities
// that only cross a window's edge. A mean far from the scans' points to a wrong query.
void BM_viewportQuery(benchmark::State &state)
{
    KDocumentManager &manager = filledManager();
    const std::vector<KTreeBox> boxes = viewports();
    std::size_t i = 0, hits = 0, queries = 0;
    for (auto _ : state) {
        const std::vector<KTreeValue> found = manager.entitiesInRect(boxes[i++ % boxes.size()]);
        hits += found.size();
        ++queries;
    }
    state.counters["hits"] = double(hits) / double(queries);
}

// The boxes are computed before the loop, so an iteration pays for the tests and for collecting
// the hits, not for asking entities.
void BM_viewportScan(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    std::vector<KTreeValue> values;
    for (const KEntityHandle &e : list)
        values.emplace_back(entityTreeBox(*e), e);
    const std::vector<KTreeBox> boxes = viewports();
    std::size_t i = 0, hits = 0, queries = 0;
    for (auto _ : state) {
        const KTreeBox &b = boxes[i++ % boxes.size()];
        std::vector<KTreeValue> found;
        // Room for every value, so push_back does not reallocate in the middle of a scan.
        found.reserve(values.size());
        for (const KTreeValue &v : values) {
            if (boost::geometry::intersects(v.first, b))
                found.push_back(v);
        }
        hits += found.size();
        ++queries;
    }
    state.counters["hits"] = double(hits) / double(queries);
}

// The same without an index: every entity of the drawing's list asked for its box.
void BM_viewportEntityScan(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    const std::vector<KTreeBox> boxes = viewports();
    std::size_t i = 0, hits = 0, queries = 0;
    for (auto _ : state) {
        const KTreeBox &b = boxes[i++ % boxes.size()];
        std::vector<KTreeValue> found;
        found.reserve(std::size_t(list.size()));
        for (const KEntityHandle &e : list) {
            // The entity is asked for its limits here on each pass; a tree box is built only for
            // those that meet the window.
            if (meets(*e, b.min_corner().x(), b.min_corner().y(), b.max_corner().x(), b.max_corner().y()))
                found.emplace_back(entityTreeBox(*e), e);
        }
        hits += found.size();
        ++queries;
    }
    state.counters["hits"] = double(hits) / double(queries);
}

void BM_click(benchmark::State &state)
{
    KDocumentManager &manager = filledManager();
    setUpView();
    const std::vector<QPointF> at = cursors();
    std::size_t i = 0;
    for (auto _ : state) {
        const QPointF p = toScreen(at[i++ % at.size()]);
        manager.select(p, p);
    }
}

// The click's first hit within 5 mm found by asking every entity.
void BM_clickScan(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    const std::vector<QPointF> at = cursors();
    std::size_t i = 0;
    for (auto _ : state) {
        const QPointF w = at[i++ % at.size()];
        for (const KEntityHandle &e : list) {
            if (!meets(*e, w.x() - 5, w.y() - 5, w.x() + 5, w.y() + 5))
                continue;
            // The box test is only a coarse filter. A line from (0, 0) to (7, 7) passes it for a
            // click at (11, -4), yet its nearest point (3.5, 3.5) is about 10.6 mm away.
            if (QVector2D(e->nearestPoint(w) - w).length() < 5) {
                // Flips the flag, so the selection carries over to later iterations. The break
                // takes the first hit in list order, not the nearest; a miss walks the whole list.
                e->setFlag(KEntity::Selected, !e->isSelected());
                break;
            }
        }
    }
}

void BM_snap(benchmark::State &state)
{
    KDocumentManager &manager = filledManager();
    setUpView();
    const std::vector<QPointF> at = cursors();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.getSnapPoint(toScreen(at[i++ % at.size()])));
}

// The snap candidates of every entity whose box meets the pick box, found by a scan.
void BM_snapScan(benchmark::State &state)
{
    const QList<KEntityHandle> &list = entities();
    const std::vector<QPointF> at = cursors();
    std::size_t i = 0;
    for (auto _ : state) {
        const QPointF w = at[i++ % at.size()];
        // Infinity lets the first candidate win; with no candidate at all the result stays the
        // cursor itself.
        float best = std::numeric_limits<float>::infinity();
        QPointF bestPoint = w;
        auto offer = [&](const QPointF &c) {
            // Squared distances give the same order without a root: an offset of (3, 4) compares
            // as 25. There is no 5 mm limit here, so a point farther off can win if its entity's
            // box meets the pick box.
            const float d2 = QVector2D(c - w).lengthSquared();
            if (d2 < best) {
                best = d2;
                bestPoint = c;
            }
        };
        for (const KEntityHandle &e : list) {
            if (!meets(*e, w.x() - 5, w.y() - 5, w.x() + 5, w.y() + 5))
                continue;
            offer(e->startPoint());
            if (!e->isClosed())
                offer(e->endPoint());
            offer(e->boundingRect().center());
            for (const QPointF &v : e->innerVertices())
                offer(v);
        }
        benchmark::DoNotOptimize(bestPoint);
    }
}

} // namespace

BENCHMARK(BM_buildByAddEntity)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_buildPacked)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_viewportQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_viewportScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_viewportEntityScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_click)->Unit(benchmark::kMicrosecond)->Iterations(kCursors);
// A tenth of the cursors, the first 1000 of the same sequence, as each scan may visit every
// entity; the reported time is per iteration, so it still compares with BM_click.
BENCHMARK(BM_clickScan)->Unit(benchmark::kMicrosecond)->Iterations(kCursors / 10);
BENCHMARK(BM_snap)->Unit(benchmark::kMicrosecond)->Iterations(kCursors);
BENCHMARK(BM_snapScan)->Unit(benchmark::kMicrosecond)->Iterations(kCursors / 10);

int main(int argc, char **argv)
{
    // The canvas the picks read is a Qt Quick item.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed after the platform variable is set, because Qt chooses its platform plugin here.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
