// The canvas painting a document of random lines, arcs, circles and 10-vertex
// polylines over 2000 x 2000 mm into a 1920 x 1080 image: 100 000 entities
// fitted (full painting, then with order numbers, start points and jump
// lines), 1 000 000 fitted (sampled points) and a view holding about 1 % of
// the 1 000 000. Beside them the naive painter: every entity of the document
// flattened and painted with the same transform, without the spatial query
// and without the threshold.

#include "bench/support/MixedDrawing.h"
#include "bench/support/OffscreenPaintMain.h"
#include "documents/KDocument.h"
#include "bench/support/RandomDrawing.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

KDrawingView *fittedView(bool overlays)
{
    KDrawingView *view = KDrawingView::instance();
    view->setSize(QSizeF(kWidth, kHeight));
    view->fitAll();
    view->setOrderVisible(overlays);
    view->setStartPointVisible(overlays);
    view->setJumplineVisible(overlays);
    return view;
}

// A 266.7 x 150 mm view: 1 % of the drawing's area.
KDrawingView *closeView()
{
    KDrawingView *view = fittedView(false);
    view->fitRect(QRectF(900, 900, 266.7 / 1.1, 150 / 1.1));
    return view;
}

QImage &target()
{
    static QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paintCanvas(KDrawingView *view)
{
    QImage &image = target();
    image.fill(Qt::black);
    QPainter painter(&image);
    view->paint(&painter);
}

void paintNaive(KDrawingView *view)
{
    QImage &image = target();
    image.fill(Qt::black);
    QPainter painter(&image);
    const double f = view->factor();
    const QPointF o = view->offset();
    painter.setTransform(QTransform(f, 0, 0, -f, o.x(), o.y()));
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities()) {
        for (const KEntityHandle &leaf : flattenEntity(e))
            leaf->paint(&painter);
    }
}

void countHits(benchmark::State &state, KDrawingView *view)
{
    const QPointF a = view->screenToWorld(QPointF(0, kHeight));
    const QPointF b = view->screenToWorld(QPointF(kWidth, 0));
    const KTreeBox box = treeBox(a.x(), a.y(), b.x(), b.y());
    state.counters["hits"] = double(KDocumentManager::instance()->entitiesInRect(box).size());
}

// Every case paints once before it is timed, so the cut-path caches that
// entity painting builds are there for both painters.
void measure(benchmark::State &state, int drawing, KDrawingView *(*setUp)(), void (*paint)(KDrawingView *))
{
    if (drawing > 0)
        RandomDrawing::use(drawing);
    KDrawingView *view = setUp();
    paint(view);
    for (auto _ : state)
        paint(view);
    countHits(state, view);
}

KDrawingView *fitted()
{
    return fittedView(false);
}

KDrawingView *fittedWithOverlays()
{
    return fittedView(true);
}

// (a) all 100 000 fitted; (d) the same with order numbers, start points and jump lines.
void BM_fullPaint(benchmark::State &state)
{
    measure(state, 100000, fitted, paintCanvas);
}
void BM_fullPaintNaive(benchmark::State &state)
{
    measure(state, 100000, fitted, paintNaive);
}
void BM_fullPaintOverlays(benchmark::State &state)
{
    measure(state, 100000, fittedWithOverlays, paintCanvas);
    fittedView(false);
}

// (b) all 1 000 000 fitted.
void BM_sampledPaint(benchmark::State &state)
{
    measure(state, 1000000, fitted, paintCanvas);
}
void BM_sampledPaintNaive(benchmark::State &state)
{
    measure(state, 1000000, fitted, paintNaive);
}

// (c) about 1 % of the 1 000 000.
void BM_closeViewPaint(benchmark::State &state)
{
    measure(state, 1000000, closeView, paintCanvas);
}
void BM_closeViewPaintNaive(benchmark::State &state)
{
    measure(state, 1000000, closeView, paintNaive);
}

// Pan and zoom steps on the 100 000 fitted, as the middle button and the wheel
// make them: each step then one paint. The kept frame is moved or scaled; the
// gesture never settles here (no event loop), so every timed paint is a
// gesture frame.
void gesture(benchmark::State &state, void (*step)(KDrawingView *, int), void (*use)() = [] {
    RandomDrawing::use(100000);
})
{
    use();
    KDrawingView *view = fittedView(false);
    paintCanvas(view); // measured slow: the next paint keeps its frame
    paintCanvas(view);
    int i = 0;
    for (auto _ : state) {
        step(view, i++);
        paintCanvas(view);
    }
    view->fitAll();
    paintCanvas(view);
}
void panStep(KDrawingView *view, int i)
{
    view->move(QPointF(i % 2 ? -7 : 7, 3));
}
void zoomStep(KDrawingView *view, int i)
{
    const QPointF ref(kWidth / 3.0, kHeight / 2.0);
    if (i % 2)
        view->zoomOut(ref);
    else
        view->zoomIn(ref);
}
void BM_panFrame(benchmark::State &state)
{
    gesture(state, panStep);
}
void BM_zoomFrame(benchmark::State &state)
{
    gesture(state, zoomStep);
}

// The mixed drawing with texts, opened as the editor opens it, as the current
// document. Run last: the random drawings are not built again after it.
void useMixed()
{
    static bool opened = false;
    if (opened)
        return;
    KDocumentManager *manager = KDocumentManager::instance();
    manager->newDocument(QStringLiteral("mixed"), true);
    if (!manager->openFile(MixedDrawing::drawingPath(true)))
        std::fprintf(stderr, "the mixed drawing did not open\n");
    opened = true;
}
void BM_mixedFullPaint(benchmark::State &state)
{
    measure(state, 0, [] { useMixed(); return fittedView(false); }, paintCanvas);
}
void BM_mixedFullPaintNaive(benchmark::State &state)
{
    measure(state, 0, [] { useMixed(); return fittedView(false); }, paintNaive);
}
void BM_mixedPanFrame(benchmark::State &state)
{
    gesture(state, panStep, useMixed);
}
void BM_mixedZoomFrame(benchmark::State &state)
{
    gesture(state, zoomStep, useMixed);
}
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * 4096 / 1e6 : 0;
}

// Resident memory of the mixed drawing: opened, then every entity painted
// whole (a 10 x 10 grid of close views over the drawing, the cut paths that
// painting keeps), then replaced by an empty drawing. Counters in MB and, per
// entity, in bytes over the resident size before the open.
void BM_mixedMemory(benchmark::State &state)
{
    for (auto _ : state) {
        const double base = residentMb();
        useMixed();
        const double opened = residentMb();
        KDrawingView *view = fittedView(false);
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                view->fitRect(QRectF(i * 200, j * 200, 200 / 1.1, 200 / 1.1));
                paintCanvas(view);
            }
        }
        const double painted = residentMb();
        KDocumentManager::instance()->clearEntities();
        QThreadPool::globalInstance()->waitForDone();
        const double cleared = residentMb();
        state.counters["opened_B"] = (opened - base) * 1e6 / 100002;
        state.counters["painted_B"] = (painted - base) * 1e6 / 100002;
        state.counters["cleared_MB"] = cleared - base;
        state.counters["peak_MB"] = painted;
    }
}

// "全选" and "全清" as the menu runs them, each followed by the canvas's paint.
void BM_mixedSelectAll(benchmark::State &state)
{
    useMixed();
    KDrawingView *view = fittedView(false);
    paintCanvas(view);
    KActionDispatch dispatch;
    int i = 0;
    for (auto _ : state) {
        if (i++ % 2)
            dispatch.reset();
        else
            dispatch.selectAll();
        paintCanvas(view);
    }
}

} // namespace

BENCHMARK(BM_panFrame)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_zoomFrame)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_fullPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_fullPaintNaive)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_fullPaintOverlays)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_sampledPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_sampledPaintNaive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_closeViewPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_closeViewPaintNaive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_mixedFullPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_mixedFullPaintNaive)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_mixedPanFrame)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_mixedZoomFrame)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_mixedSelectAll)->Unit(benchmark::kMillisecond)->Iterations(10);
// Alone in its process (it clears the drawing): --benchmark_filter=BM_mixedMemory
BENCHMARK(BM_mixedMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return runOffscreenPaintBenchmarks(argc, argv);
}
