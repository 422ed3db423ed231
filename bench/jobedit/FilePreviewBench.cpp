// The file preview painting a document of random lines, arcs, circles and
// 10-vertex polylines over 2000 x 2000 mm into a 1920 x 1080 image, fitted:
// 90 000 entities drawn whole and 1 000 000 thinned to single points. Beside
// them the reference: the same outlines sampled beforehand into QPolygonF
// lists and drawn with one QPainter under the same transform and pens.
// The full frame is measured as a repaint and as the first paint after an edit.

#include "bench/support/OffscreenPaintMain.h"
#include "bench/support/RandomDrawing.h"
#include "documents/KDocumentManager.h"
#include "entities/KTreeValue.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/FilePreView.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

FilePreView &fittedPreview()
{
    static FilePreView preview;
    preview.setSize(QSizeF(kWidth, kHeight));
    preview.fitAll();
    return preview;
}

QImage &target()
{
    static QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    return image;
}

void paintPreview(FilePreView &preview)
{
    QImage &image = target();
    image.fill(Qt::black);
    QPainter painter(&image);
    preview.paint(&painter);
}

// With edited set, every paint follows an edit of the document (an entity's
// flags changed elsewhere): nothing of the last paint is kept.
void measurePreview(benchmark::State &state, int count, bool edited = false)
{
    RandomDrawing::use(count);
    FilePreView &preview = fittedPreview();
    paintPreview(preview);
    for (auto _ : state) {
        if (edited)
            KEntity::noteEdit();
        paintPreview(preview);
    }
    state.counters["entities"] = count;
}

// The outlines of every leaf, sampled as the preview samples them, or at
// 0.001 mm throughout.
struct Outlines
{
    QList<QPolygonF> polygons;
    QList<int> layers;
};

Outlines sampledOutlines(double factor, bool fine)
{
    const double tolerance = fine ? 0.001 : std::max(0.001, 0.25 / factor);
    Outlines out;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        for (const KEntityHandle &leaf : flattenEntity(e)) {
            const std::vector<QPointF> points = leaf->toPoints(tolerance);
            out.polygons << QPolygonF(QVector<QPointF>(points.begin(), points.end()));
            out.layers << leaf->layer();
        }
    return out;
}

// A repaint of an unchanged document and view (the drag overlay, a layer
// shown or hidden, the canvas's notifyUpdate).
void BM_filePreviewFull(benchmark::State &state)
{
    measurePreview(state, 90000);
}

// The first paint after an edit: query and sampling again.
void BM_filePreviewFullEdited(benchmark::State &state)
{
    measurePreview(state, 90000, true);
}

void drawReference(benchmark::State &state, bool fine)
{
    RandomDrawing::use(90000);
    FilePreView &preview = fittedPreview();
    const Outlines outlines = sampledOutlines(preview.factor(), fine);
    const QColor colors[] = {Qt::white, Qt::green, QColor(0xffcc80), QColor(0x3f51b5)};
    for (auto _ : state) {
        QImage &image = target();
        image.fill(Qt::black);
        QPainter painter(&image);
        const double f = preview.factor();
        const QPointF o = preview.offset();
        painter.setTransform(QTransform(f, 0, 0, -f, o.x(), o.y()));
        int layer = -1;
        for (int i = 0; i < outlines.polygons.size(); ++i) {
            if (outlines.layers.at(i) != layer) {
                layer = outlines.layers.at(i);
                QPen pen(colors[layer & 3], 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
                pen.setCosmetic(true);
                painter.setPen(pen);
            }
            painter.drawPolyline(outlines.polygons.at(i));
        }
    }
    state.counters["entities"] = 90000;
}

void BM_filePreviewFullReference(benchmark::State &state)
{
    drawReference(state, false);
}

// The outlines at 0.001 mm, the sampling the preview would use at any zoom
// if it did not follow the pixel.
void BM_filePreviewFullReferenceFine(benchmark::State &state)
{
    drawReference(state, true);
}

// Where the full frame's time goes beyond drawing: the index query of the
// view and the sampling of the outlines.
void BM_filePreviewQuery(benchmark::State &state)
{
    RandomDrawing::use(90000);
    FilePreView &preview = fittedPreview();
    const QPointF a = preview.screenToWorld(QPointF(0, kHeight));
    const QPointF b = preview.screenToWorld(QPointF(kWidth, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(KDocumentManager::instance()->entitiesInRect(treeBox(a.x(), a.y(), b.x(), b.y())));
}

void BM_filePreviewSampling(benchmark::State &state)
{
    RandomDrawing::use(90000);
    const double tolerance = std::max(0.001, 0.25 / fittedPreview().factor());
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
    for (auto _ : state) {
        size_t points = 0;
        for (const KEntityHandle &e : entities)
            points += e->toPoints(tolerance).size();
        state.counters["points"] = double(points);
    }
}

void BM_filePreviewThinned(benchmark::State &state)
{
    measurePreview(state, 1000000);
}

} // namespace

BENCHMARK(BM_filePreviewFull)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_filePreviewFullEdited)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_filePreviewFullReference)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_filePreviewFullReferenceFine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_filePreviewQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_filePreviewSampling)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_filePreviewThinned)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return runOffscreenPaintBenchmarks(argc, argv);
}
