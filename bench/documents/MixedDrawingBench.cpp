// Opening the mixed 100 000-entity drawing (16 667 each of LINE, ARC, CIRCLE,
// LWPOLYLINE with bulges, SPLINE by fit points and short TEXT, written by
// ezdxf) and the same drawing without its texts, through the dxflib route and
// through libdxfrw's receiver, beside a bare dxflib parse of the same file in
// this process. The drawings are written once into the temporary folder.

#include "bench/support/DxfDocumentRead.h"
#include "bench/support/EventLoopGap.h"
#include "bench/support/MixedDrawing.h"
#include "documents/DxfDwgImport.h"
#include "documents/KDocument.h"
#include "documents/KDxfImport.h"

#include <QGuiApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using MixedDrawing::drawingPath;

void BM_mixedDxflibRoute(benchmark::State &state)
{
    const QString path = drawingPath(state.range(0) != 0);
    readDxfIntoDocuments(state, path);
}

void BM_mixedReceiverRoute(benchmark::State &state)
{
    const QString path = drawingPath(state.range(0) != 0);
    for (auto _ : state) {
        QList<KEntityHandle> entities;
        if (!importDxfDwg(path, entities))
            state.SkipWithError("read failed");
        state.PauseTiming();
        state.counters["entities"] = entities.size();
        entities.clear();
        state.ResumeTiming();
    }
}

// KDocument::openFile on the GUI thread: the read runs on a worker while a
// 10 ms timer of this thread keeps firing; the longest gap between its ticks
// is the "gap_ms" counter. Second argument 1: each open replaces the drawing
// the last one read, whose teardown then comes with it.
void BM_mixedBackgroundOpen(benchmark::State &state)
{
    const QString path = drawingPath(state.range(0) != 0);
    const bool replace = state.range(1) != 0;
    auto document = std::make_unique<KDocument>();
    if (replace)
        document->openFile(path);
    for (auto _ : state) {
        if (!replace)
            document = std::make_unique<KDocument>();
        EventLoopGap gap;
        if (!document->openFile(path))
            state.SkipWithError("open failed");
        state.PauseTiming();
        state.counters["gap_ms"] = gap.longestMs();
        state.counters["entities"] = document->topLevelCount();
        if (!replace)
            document.reset();
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}

void BM_mixedDxflibBare(benchmark::State &state)
{
    const std::string path = drawingPath(state.range(0) != 0).toStdString();
    for (auto _ : state) {
        DL_Dxf dxf;
        DL_CreationAdapter adapter;
        if (!dxf.in(path, &adapter))
            state.SkipWithError("read failed");
    }
}

} // namespace

BENCHMARK(BM_mixedDxflibBare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_mixedDxflibRoute)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_mixedReceiverRoute)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time: the read runs on another thread.
BENCHMARK(BM_mixedBackgroundOpen)->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
