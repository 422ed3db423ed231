// Job files of a document of 100 000 entities (lines, 20-vertex polylines,
// arcs and groups of five lines): saving and loading through the job-file
// functions, the CBOR encode plus decode of the whole object beside the
// compact QJsonDocument write plus parse of the same object, and the time
// python3-cbor2 takes to decode the same file as an outside reference.

#include "documents/EntityCodec.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// Times several ways of writing and reading one generated drawing. The drawing is built once in
// memory and shared by the cases. Those that need a file or a decoded object first save it to one
// path per process, so a case can run alone or in any order. This preparation stays ahead of the
// timed loops. The main function sets up Qt, runs the registered cases and deletes the file last.
constexpr int kEntities = 100000;

QList<KEntityHandle> makeEntities()
{
    // The fixed seed repeats the same drawing on each run of a build, so timings and byte counts
    // can be compared.
    std::mt19937 rng(100000);
    std::uniform_real_distribution<double> pos(0, 2000), size(0.5, 20), angle(0, 2 * M_PI);
    auto line = [&](double x, double y) {
        return KEntityHandle(new KEntityLine(x, y, x + size(rng), y + size(rng)));
    };
    QList<KEntityHandle> out;
    for (int i = 0; i < kEntities; ++i) {
        const double x = pos(rng), y = pos(rng);
        KEntityHandle e;
        // Gives 25 000 of each kind, so the polylines alone hold 500 000 vertices and the groups
        // 125 000 lines.
        switch (i % 4) {
        case 0:
            e = line(x, y);
            break;
        case 1: {
            QList<KPolylineVertex> v;
            // The third value is 0.25 at k = 0, 5, 10 and 15 and zero at the other sixteen
            // vertices.
            for (int k = 0; k < 20; ++k)
                v.append({x + size(rng), y + size(rng), k % 5 == 0 ? 0.25 : 0});
            e.reset(new KEntityPolyline(v));
            break;
        }
        case 2:
            e.reset(new KEntityArc(x, y, size(rng), angle(rng), angle(rng)));
            break;
        default:
            e.reset(new KEntityGroup({line(x, y), line(x, y), line(x, y), line(x, y), line(x, y)}));
        }
        // Layers run from 1 to 16. As 16 is a multiple of 4, a layer holds a single kind: i = 0,
        // 4, 8 and 12 put plain lines on layers 1, 5, 9 and 13.
        e->setLayer(1 + i % 16);
        e->setOrder(i + 1);
        out.append(e);
    }
    return out;
}

KDocument &document()
{
    // Built on the first call and never deleted, so no destructor runs for it at exit, after the
    // application object in main has gone.
    static KDocument *d = [] {
        auto *doc = new KDocument;
        for (const KEntityHandle &e : makeEntities())
            doc->addEntity(e);
        return doc;
    }();
    return *d;
}

QString filePath()
{
    // The process id keeps two runs at the same time from overwriting each other's file.
    return QDir::temp().absoluteFilePath(QStringLiteral("bench_job_file-%1.vkc").arg(QCoreApplication::applicationPid()));
}

// The object saveJobFile writes, built the same way.
const QJsonObject &jobObject()
{
    // Saved and decoded once, so both round-trip cases work on identical content.
    static const QJsonObject object = [] {
        saveJobFile(filePath(), &document());
        QFile f(filePath());
        f.open(QIODevice::ReadOnly);
        QJsonObject o;
        decodeJobFile(f.readAll(), o);
        return o;
    }();
    return object;
}

void BM_saveJobFile(benchmark::State &state)
{
    KDocument &doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(saveJobFile(filePath(), &doc));
    state.counters["bytes"] = double(QFileInfo(filePath()).size());
}

void BM_loadJobFile(benchmark::State &state)
{
    saveJobFile(filePath(), &document());
    for (auto _ : state) {
        // A new document per iteration, so a load never adds to the entities of the one before.
        KDocument loaded;
        benchmark::DoNotOptimize(loadJobFile(filePath(), &loaded));
        state.PauseTiming(); // the document's destruction is not part of loading
        // Emptied while the clock is stopped; the destructor at the end of the iteration runs
        // after it resumes, with no entities left to free.
        loaded.clearEntities();
        state.ResumeTiming();
    }
}

void BM_cborEncodeDecode(benchmark::State &state)
{
    const QJsonObject &object = jobObject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = encodeJobFile(object);
        QJsonObject back;
        decodeJobFile(data, back);
        bytes = std::size_t(data.size());
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = double(bytes);
}

void BM_jsonCompactRoundTrip(benchmark::State &state)
{
    const QJsonObject &object = jobObject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Compact);
        const QJsonObject back = QJsonDocument::fromJson(data).object();
        bytes = std::size_t(data.size());
        benchmark::DoNotOptimize(back);
    }
    state.counters["bytes"] = double(bytes);
}

// python3-cbor2 decoding the saved file, timed inside the script.
void BM_cbor2Decode(benchmark::State &state)
{
    saveJobFile(filePath(), &document());
    const char *script = R"(
import cbor2, sys, time
data = open(sys.argv[1], 'rb').read()
t = time.perf_counter()
cbor2.loads(data)
print(time.perf_counter() - t)
)";
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), filePath()});
        // Waits up to two minutes. A missing interpreter ends the wait with false, and a missing
        // cbor2 module gives a non-zero exit code.
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            state.SkipWithError("python3-cbor2 failed");
            return;
        }
        // The script prints seconds, the unit expected here, and its clock starts after the
        // imports and the file read, so process start-up is left out.
        state.SetIterationTime(p.readAllStandardOutput().trimmed().toDouble());
    }
}

} // namespace

BENCHMARK(BM_saveJobFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_loadJobFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_cborEncodeDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_jsonCompactRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);
// Manual time makes the report use the script's own figure instead of the loop's duration.
BENCHMARK(BM_cbor2Decode)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin on construction;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QFile::remove(filePath());
    return 0;
}
