// Reading a 50 MB drawing written by ezdxf (200 000 LWPOLYLINEs, 10 000
// SPLINEs, a 50 x 50 array insert of a 10-member block) into a document,
// beside dxflib reading the same file into an empty creation adapter (the
// lower bound: parsing alone) and ezdxf.readfile in a Python process (a
// coarse outside reference). The drawing is written once and kept in the
// temporary folder (or at $VARNOK_BENCH_DXF).

#include "bench/support/DxfDocumentRead.h"
#include "documents/KDocument.h"
#include "documents/KDxfImport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cstdio>
#include <memory>

namespace {

// Times three readers on one DXF file, whose path they all get from drawingPath(). Its first call
// in the process runs this script through Python if the file does not exist yet, passing the
// target path as sys.argv[1]. The benchmarks ask for the path before their loops, so writing is
// not timed. A file already there is used as it is, so a change to the script has no effect until
// the old file is removed or the name changes.
const char *const Generator = R"(
import ezdxf, random, sys
random.seed(7)
doc = ezdxf.new('R2010')
msp = doc.modelspace()
cell = doc.blocks.new('CELL', base_point=(0, 0))
for i in range(10):
    if i % 3 == 0: cell.add_line((i, 0), (i + 0.5, 1))
    elif i % 3 == 1: cell.add_arc((i, 2), 0.4, 10, 200)
    else: cell.add_circle((i, 4), 0.3)
layers = ['CUT', 'MARK', 'ENGRAVE', '10', '2']
r = lambda a, b: round(random.uniform(a, b), 4)
for i in range(200000):
    x, y = r(0, 2000), r(0, 2000)
    points = [(round(x + r(0, 15), 4), round(y + r(0, 15), 4), 0, 0, random.choice((0, 0, 0.3))) for k in range(5)]
    msp.add_lwpolyline(points, format='xyseb', close=(i % 2 == 0), dxfattribs={'layer': layers[i % 5]})
for i in range(10000):
    x, y = r(0, 2000), r(0, 2000)
    msp.add_open_spline([(x + k, round(y + r(-3, 3), 4)) for k in range(8)], degree=3, dxfattribs={'layer': 'SPLINES'})
ref = msp.add_blockref('CELL', (100, 100))
ref.grid(size=(50, 50), spacing=(12, 6))
doc.saveas(sys.argv[1])
)";

// The static's initialiser runs once, so the existence check and any writing happen on the first
// call only.
QString drawingPath()
{
    static const QString path = [] {
        QString p = qEnvironmentVariable("VARNOK_BENCH_DXF");
        if (p.isEmpty())
            p = QDir::temp().filePath(QStringLiteral("varnok-bench-dxf-import-1.dxf"));
        if (!QFileInfo::exists(p)) {
            std::fprintf(stderr, "writing %s with ezdxf (a few minutes)\n", qPrintable(p));
            QProcess python;
            python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(Generator), p});
            // -1 lifts QProcess's default limit of 30 seconds, which would end the wait long
            // before the script is done.
            python.waitForFinished(-1);
            std::fprintf(stderr, "%s", python.readAllStandardError().constData());
        }
        return p;
    }();
    return path;
}

void BM_readIntoDocument(benchmark::State &state)
{
    const QString path = drawingPath();
    readDxfIntoDocuments(state, path);
}

// Parser and adapter are new in each iteration, so no state carries over from the previous read.
void BM_dxflibBare(benchmark::State &state)
{
    const std::string path = drawingPath().toStdString();
    for (auto _ : state) {
        DL_Dxf dxf;
        DL_CreationAdapter adapter;
        if (!dxf.in(path, &adapter))
            state.SkipWithError("read failed");
    }
}

// Python takes the time around readfile itself, which keeps interpreter start and the ezdxf import
// out of the figure.
void BM_ezdxfReadfile(benchmark::State &state)
{
    const QString path = drawingPath();
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import ezdxf, sys, time\nt = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
                                     "print(time.perf_counter() - t)"),
                      path});
        python.waitForFinished(-1);
        // The script prints seconds, the unit SetIterationTime expects: "12.5" is reported as
        // 12500 ms. Output that is not a number counts as 0.
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}

} // namespace

BENCHMARK(BM_readIntoDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_dxflibBare)->Unit(benchmark::kMillisecond)->Iterations(3);
// UseManualTime makes the library report the time passed to SetIterationTime instead of its own
// clock, which would include the whole process.
BENCHMARK(BM_ezdxfReadfile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    // Must precede the application object, which reads it when constructed; offscreen needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
