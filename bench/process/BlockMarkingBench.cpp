// One layer of a galvo block marked by the cutter into the scanner driver in
// use, beside the driver called directly with points mapped beforehand. The
// card takes every packet and drops it, and its buffer is always worked off.
// Both must give the same packets.

#include "process/KCutter.h"

#include "common/KWait.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/KBlockRecord.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/TScanMarkPara.h"
#include "process/ProcessSeams.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Measures what the cutter adds on top of the scanner driver by running one layer of a fixed block
// through two paths. One path lets KCutter work from the document entities, the other replays a
// prepared list of motions straight into the driver. The two share the entities, the scanner
// settings and the kind of card, so a difference in the packets comes from the caller. The program
// first sets its global state, then compares the packet hashes of one run of each path, and starts
// the timing if they agree. Timed runs switch hashing off.
constexpr int kLines = 200000;
constexpr int kArcs = 20000;
constexpr int kLayer = 1;
constexpr int kFactor = 1000;
constexpr double kCentreX = 300;
constexpr double kCentreY = 200;

// A card that drops what it is sent; for the comparison it keeps a running
// hash of the packets.
class DroppingCard : public MCC_TEST_BASIC
{
public:
    // With hashing off a packet costs one counter step, so the card adds almost nothing to the
    // measured time.
    explicit DroppingCard(bool hashing) : m_hashing(hashing) {}
    bool SendLine(const QString &line) override
    {
        ++packets;
        if (m_hashing) {
            // The xor comes before the multiplication, so the order of the characters counts as
            // well as their values. The product wraps modulo 2^64, which is defined for unsigned
            // types.
            for (const QChar c : line)
                hash = (hash ^ c.unicode()) * 1099511628211ull;
        }
        return true;
    }
    bool SendCommand(const QString &) override { return true; }
    bool GetResponse(char *reply, int size, const QString &command) override
    {
        // The request "open gmbuf" is answered with "G0" and other commands with "OK". snprintf
        // cuts the text to the caller's size and ends it with a zero.
        std::snprintf(reply, size_t(size), "%s", command == QLatin1String("open gmbuf") ? "G0" : "OK");
        return true;
    }
    // The start value is not 0, so a hashing run without packets still differs from the 0 that
    // throughCutter returns for a failed run.
    quint64 hash = 1469598103934665603ull;
    qint64 packets = 0;

private:
    bool m_hashing;
};

// The buffer query of the card client: an idle, empty buffer.
int idleResponse(int, const char *, char *reply, int size)
{
    std::snprintf(reply, size_t(size), "0,I,0,0,R");
    return 0;
}

// Gives both paths the same settings. The scanner's parameters hold a plain pointer to the card,
// so the card has to outlive the scanner; the callers declare it first and it is therefore
// destroyed last.
void configure(MCC_ORV_SCANSDG &scanner, HIMCCBase *card)
{
    TOrvScanPara p;
    p.pMcc = card;
    p.bPackLines = true;
    p.nCaliFactor = kFactor;
    scanner.SetScanPara(p);
    TScanMarkPara m;
    m.fJumpSpeed = 2000;
    m.fMarkSpeed = 1000;
    m.nJumpDelay = 300;
    m.nLaserOnDelay = 80;
    m.nLaserOffDelay = 100;
    m.nMarkDelay = 50;
    scanner.SetMarkPara(m);
}

// Short lines and one-arc polylines scattered over a 60 mm block.
KBlockRecord &block()
{
    // Built at the first call and kept until the process ends, so both paths and later iterations
    // work on the same entities in the same order.
    static KBlockRecord *b = [] {
        auto *b = new KBlockRecord(60, 60, kCentreX, kCentreY, 1, 1);
        b->entities.reserve(kLines + kArcs);
        for (int i = 0; i < kLines; ++i) {
            // The products modulo 5800 scatter the starts in steps of 0.01 mm without a random
            // generator. For i = 200, 7400 % 5800 = 1600 gives x = 271 + 16 = 287, and 10600 %
            // 5800 = 4800 gives y = 171 + 48 = 219. Starts reach at most 28.99 mm past the centre
            // and the line adds 0.3 mm, so it stays inside the 30 mm half width.
            const double x = kCentreX - 29 + (i * 37 % 5800) * 0.01, y = kCentreY - 29 + (i * 53 % 5800) * 0.01;
            KEntityHandle e(new KEntityLine(x, y, x + 0.3, y + 0.2));
            e->setLayer(kLayer);
            b->entities.append(e);
        }
        for (int i = 0; i < kArcs; ++i) {
            // The smaller modulus 5600 leaves room for the longer arc: its end lies at most 27.99
            // mm past the centre in x.
            const double x = kCentreX - 29 + (i * 41 % 5600) * 0.01, y = kCentreY - 29 + (i * 43 % 5600) * 0.01;
            // The bulge of the first vertex bends the segment to the second one; the last vertex
            // starts no segment and has 0.
            KEntityHandle e(new KEntityPolyline({{x, y, 0.4}, {x + 1, y + 0.5, 0}}));
            e->setLayer(kLayer);
            b->entities.append(e);
        }
        return b;
    }();
    return *b;
}

void setLayer()
{
    LayerParameter *p = LayerParameter::instance();
    // These lists are local copies, so the new values take effect through setPower and setFreq
    // below. Padding makes index kLayer valid: an empty power list becomes {0, 50}.
    QList<int> power = p->power(), freq = p->freq();
    while (power.size() <= kLayer)
        power.append(0);
    while (freq.size() <= kLayer)
        freq.append(0);
    power[kLayer] = 50;
    freq[kLayer] = 20000;
    p->setPower(power);
    p->setFreq(freq);
}

// The cutter's run of the layer; the packets' hash (or count).
quint64 throughCutter(KCutter &cutter, bool hashing)
{
    // Card and scanner are new for each call, so hash and driver state start afresh. Both live on
    // the stack while global holders point to them, so the holders must be reset before the return
    // or they would dangle.
    DroppingCard card(hashing);
    CMotionControlManager::instance()->setCard(&card);
    MCC_ORV_SCANSDG scanner;
    configure(scanner, &card);
    HIScanner **holder = HIScanner::instance();
    HIScanner *saved = *holder;
    *holder = &scanner;
    // Stays false, so the run is not interrupted.
    std::atomic<bool> stop{false};
    const bool ok = cutter.markLayer(1, 1, stop, block(), kLayer);
    *holder = saved;
    CMotionControlManager::instance()->setCard(nullptr);
    // 0 stands for a failed run, which main tests before it compares.
    return ok ? (hashing ? card.hash : quint64(card.packets)) : 0;
}

// What the cutter sends, mapped beforehand.
struct Motion
{
    // The end point counts for each kind. Start, centre and direction are read for Arc and are
    // zero or false for the others.
    enum Kind { Jump, Mark, Arc } kind;
    double end[2];
    double start[2];
    double centre[2];
    bool clockwise;
};

const std::vector<Motion> &premapped()
{
    static const std::vector<Motion> motion = [] {
        std::vector<Motion> m;
        // Each entity gives two motions, a jump to its start and a mark or arc to its end, in the
        // block's order. Points are taken relative to the block centre: a line starting at (287,
        // 219) jumps to (-13, 19).
        for (const KEntityHandle &e : block().entities) {
            if (e->type() == KEntity::Line) {
                const auto &l = static_cast<const KEntityLine &>(*e);
                m.push_back({Motion::Jump, {l.p1().x() - kCentreX, l.p1().y() - kCentreY}, {}, {}, false});
                m.push_back({Motion::Mark, {l.p2().x() - kCentreX, l.p2().y() - kCentreY}, {}, {}, false});
                continue;
            }
            // What is not a line is read as a polyline of at least two vertices, which holds
            // because block() makes just these two kinds.
            const auto &v = static_cast<const KEntityPolyline &>(*e).vertexList();
            const KArcGeometry a = bulgeToArc(v[0].x, v[0].y, v[1].x, v[1].y, v[0].bulge);
            m.push_back({Motion::Jump, {v[0].x - kCentreX, v[0].y - kCentreY}, {}, {}, false});
            // An end angle below the start angle means that the arc is run clockwise.
            m.push_back({Motion::Arc,
                         {v[1].x - kCentreX, v[1].y - kCentreY},
                         {v[0].x - kCentreX, v[0].y - kCentreY},
                         {a.cx - kCentreX, a.cy - kCentreY},
                         a.endAngle < a.startAngle});
        }
        return m;
    }();
    return motion;
}

quint64 direct(bool hashing)
{
    DroppingCard card(hashing);
    MCC_ORV_SCANSDG scanner;
    configure(scanner, &card);
    QString reply;
    scanner.BeginBuffer(reply, true);
    // These two lines are literals, while the cutter works from the layer and voltage settings. A
    // change in setLayer or main can require a change here to keep the hashes equal.
    scanner.SendLine("M13D5.0000");
    scanner.SendLine("M14D5.0000");
    scanner.SetCorrectionOffset(0, 0);
    for (const Motion &m : premapped()) {
        switch (m.kind) {
        case Motion::Jump:
            scanner.JumpTo(m.end[0], m.end[1]);
            break;
        case Motion::Mark:
            scanner.MarkTo(m.end[0], m.end[1]);
            break;
        case Motion::Arc:
            scanner.ArcTo(m.end, m.start, m.centre, m.clockwise);
            break;
        }
    }
    // The list is finished before the buffer is polled; the loop has no pause and ends at the
    // first false.
    scanner.FinishList();
    while (scanner.QueryBuffer(nullptr, nullptr, nullptr)) {
    }
    return hashing ? card.hash : quint64(card.packets);
}

void BM_markLayer(benchmark::State &state)
{
    KCutter cutter;
    for (auto _ : state)
        benchmark::DoNotOptimize(throughCutter(cutter, false));
    state.counters["entities"] = kLines + kArcs;
}
BENCHMARK(BM_markLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_driverDirect(benchmark::State &state)
{
    // Prepares the motions outside the timed loop, so the mapping is not charged to the driver.
    premapped();
    for (auto _ : state)
        benchmark::DoNotOptimize(direct(false));
}
BENCHMARK(BM_driverDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProcessSeams::connect(); // the seams below process, as the program connects them
    KWait::setTimeScale(0.0); // the driver's set-up waits are not the stream
    MccBinding::mcc_get_response = idleResponse;
    setLayer();
    CHardwareConfig::instance()->setMaxAnalogVolt(10.0);
    {
        KCutter cutter;
        const quint64 ours = throughCutter(cutter, true);
        // A failed cutter run is caught first, and the direct run is then skipped.
        if (ours == 0 || ours != direct(true)) {
            std::fprintf(stderr, "the cutter's packets differ from the direct calls'\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
