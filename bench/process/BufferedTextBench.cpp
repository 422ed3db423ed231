// The program text of one entity of the buffered galvo-and-axis run: a line
// sampled into 1 million interpolated points, sent in chunks to a card that
// discards them, beside a plain snprintf loop that writes the same chunks from
// the same points. The interpolation alone is timed as well.

#include "process/KCutter.h"

#include "entities/KEntityLine.h"
#include "interpolation/program/KInterpolation.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "motion/CMotionControlManager.h"
#include "process/ProcessSeams.h"
#include "tests/motion/BareCard.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>

namespace {

// Times the text that KCutter makes for one long line against a plain snprintf loop, with the
// interpolation timed separately. A single fixture holds the card, the cutter, the line and its
// presolved points, and writes the matching speeds and delays into the global settings before any
// run. The cutter interpolates the line itself on each run, whereas the reference starts from the
// stored points. Before timing, both outputs are collected by the card and compared chunk by
// chunk.
constexpr double kLength = 10000.0; // mm
constexpr double kSpeed = 10.0;     // mm/s: 1 million samples of 1 ms
constexpr double kAcceleration = 2000.0;
constexpr int kLowpass = 5;
constexpr int kOnDelay = 7;
constexpr int kOffDelay = 9;

// A card whose servo period is right and whose buffer is always empty; it
// keeps the lines only when asked to.
class DiscardingCard : public BareCard
{
public:
    // Set just for the comparison; in timed runs the stored lines would pile up and their cost
    // would be measured too.
    bool keep = false;
    QStringList lines;

    bool GetResponseText(const QString &, QString &reply) override
    {
        reply = QStringLiteral("1000.0000");
        return true;
    }
    bool SendLine(const QString &line) override
    {
        if (keep)
            lines.append(line);
        // Makes the compiler treat the length as used even though the text is dropped.
        benchmark::DoNotOptimize(line.size());
        return true;
    }
    // A zero origin goes with the reference, which writes the points without an offset.
    void GetZero(double *x, double *y) override
    {
        *x = 0;
        *y = 0;
    }
};

// One function serves lists of double and of int: T is deduced from the getter, the setter and the
// value, which must agree. A list shorter than two entries is filled with T() so that index 1
// exists.
template <typename T>
void setLayer1(QList<T> (LayerParameter::*get)() const, void (LayerParameter::*set)(const QList<T> &), T value)
{
    LayerParameter *p = LayerParameter::instance();
    QList<T> list = (p->*get)();
    while (list.size() <= 1)
        list.append(T());
    list[1] = value;
    (p->*set)(list);
}

struct Fixture
{
    DiscardingCard card;
    KCutter cutter;
    KEntityHandle line{new KEntityLine(0, 0, kLength, 0)};
    KInterpolation::polylines points;
};

// Built once and not destroyed, because the motion manager keeps the address of its card. The
// first call also changes the global settings, so it has to come before the cutter is used.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *f = new Fixture;
        CMotionControlManager::instance()->setCard(&f->card);
        setLayer1(&LayerParameter::lineSpeed, &LayerParameter::setLineSpeed, kSpeed);
        setLayer1(&LayerParameter::lineAccelerate, &LayerParameter::setLineAccelerate, kAcceleration);
        setLayer1(&LayerParameter::laserOnDelayMs, &LayerParameter::setLaserOnDelayMs, kOnDelay);
        setLayer1(&LayerParameter::laserOffDelayMs, &LayerParameter::setLaserOffDelayMs, kOffDelay);
        CGlobalParameter::instance()->setLowpassFreq(kLowpass);
        CGlobalParameter::instance()->setCircleTolUm(0);
        // The solver gets the same speed, acceleration and low-pass value as the settings above;
        // if they drift apart, the cutter's points no longer match the reference.
        f->points = KInterpolation(kSpeed, kAcceleration, 0.01, 0.001, kLowpass)
                        .solve({{{0.0, 0.0}, {kLength, 0.0}}}, false);
        return f;
    }();
    return *f;
}

// The chunks the run sends, written with snprintf into one buffer.
void reference(const KInterpolation::polylines &runs, DiscardingCard &card)
{
    char text[4096];
    // Each chunk opens with "$", here and after each cut below.
    int n = std::snprintf(text, sizeof text, "$");
    for (const auto &run : runs) {
        n += std::snprintf(text + n, sizeof text - size_t(n), "M1D%dS1|", kOnDelay);
        for (const auto &p : run) {
            // The length is tested before a point is written, so a chunk passes the limit by at
            // most what was written last, and no command is split between two chunks.
            if (n > KCutter::chunkLength) {
                card.SendLine(QString::fromLatin1(text, n));
                n = std::snprintf(text, sizeof text, "$");
            }
            // %f writes six decimals: the point (0.01, 0) becomes "G30X0.010000Y0.000000|", 22
            // characters.
            n += std::snprintf(text + n, sizeof text - size_t(n), "G30X%fY%f|", p[0], p[1]);
        }
    }
    n += std::snprintf(text + n, sizeof text - size_t(n), "M2D%dS1|", kOffDelay);
    card.SendLine(QString::fromLatin1(text, n));
}

// One run as the cutter does it: full chunks go to the card during the call, and what remains in
// the text is sent here as the last chunk. Without that final line the end of the program would be
// lost.
void ours(Fixture &f)
{
    std::atomic<bool> stop{false};
    KEntityHandle h = f.line;
    QByteArray text("$");
    f.cutter.buildInterpolatedLines(h, 1, stop, text);
    f.card.SendLine(QString::fromLatin1(text));
}

void BM_bufferedText(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        ours(f);
    state.counters["points"] = double(f.cutter.bufferedPoints());
}

// Solves the same line with the same arguments as the fixture. Taking this time from that of
// BM_bufferedText leaves roughly the share of the text and the sending.
void BM_interpolationOnly(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            KInterpolation(kSpeed, kAcceleration, 0.01, 0.001, kLowpass).solve({{{0.0, 0.0}, {kLength, 0.0}}}, false));
}

// The points are already solved, so this covers the formatting and sending alone.
void BM_snprintfReference(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        reference(f.points, f.card);
}

// Switches the card to keeping lines, runs both writers and switches it back. The list is emptied
// between the runs so that the second does not append to the first; the copy in mine is unaffected
// by the clearing.
bool sameChunks()
{
    Fixture &f = fixture();
    f.card.keep = true;
    ours(f);
    const QStringList mine = f.card.lines;
    f.card.lines.clear();
    reference(f.points, f.card);
    const QStringList theirs = f.card.lines;
    f.card.lines.clear();
    f.card.keep = false;
    if (mine != theirs || mine.isEmpty()) {
        std::printf("the chunks differ from the reference (%d against %d)\n", int(mine.size()), int(theirs.size()));
        return false;
    }
    std::printf("%d identical chunks, %lld points\n", int(mine.size()),
                static_cast<long long>(f.cutter.bufferedPoints()));
    return true;
}

} // namespace

BENCHMARK(BM_bufferedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_interpolationOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_snprintfReference)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProcessSeams::connect(); // the seams below process, as the program connects them
    if (!sameChunks())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Takes the bench's card out of the manager before the process shuts down.
    CMotionControlManager::instance()->setCard(nullptr);
    return 0;
}
