// The scanner driver's line building and packing beside a plain snprintf and
// memcpy loop that writes the same packets (checked byte for byte first), and
// a streamed job through the driver, its sender thread and the in-process
// card simulator beside the packets' bare round trips.

#include "common/KWait.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/MotionSeams.h"
#include "motion/TScanMarkPara.h"
#include "motion/TTestMccPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the scanner driver with a synthetic job of jumps and marks, in two settings. For packing,
// the driver writes to a card object that only collects the packets, and a hand-written packer
// produces the same text for comparison; main refuses to time anything until both agree with
// corner delays off and on. For streaming, the driver sends to the simulator through a real card
// object, and a single full packet is timed on the same link. The constants below feed both the
// driver's parameters and the reference, so the two sides change together.
constexpr int kCalls = 1000000;
constexpr int kMarksPerPath = 9;
constexpr int kFactor = 1000;
constexpr int kLaserOnDelay = 80;
constexpr int kLaserOffDelay = 100;
constexpr int kMarkDelay = 50;
constexpr int kJumpDelay = 300;
constexpr int kPolygonDelay = 200;
constexpr double kJumpSpeed = 2000;
constexpr double kMarkSpeed = 1000;

// Packets end here: a running hash and, when asked, the texts themselves.
struct Sink
{
    // Hashes the bytes in order but not where one packet ends and the next begins; a wrong split
    // shows up only in the captured texts.
    quint64 hash = 1469598103934665603ull;
    qint64 bytes = 0;
    // Not owned. It stays null while timing, so no strings are stored then; samePackets points it
    // at its own lists.
    std::vector<std::string> *capture = nullptr;

    void take(const char *text, int length)
    {
        for (int i = 0; i < length; ++i)
            hash = (hash ^ quint8(text[i])) * 1099511628211ull;
        bytes += length;
        if (capture)
            capture->emplace_back(text, size_t(length));
    }
};

// A card object that answers every poll with an empty card and hands packets
// to the sink.
class DiscardCard : public MCC_TEST_BASIC
{
public:
    bool SendLine(const QString &line) override
    {
        const QByteArray bytes = line.toLatin1();
        sink.take(bytes.constData(), bytes.size());
        return true;
    }
    bool SendCommand(const QString &) override { return true; }
    bool GetResponse(char *reply, int size, const QString &command) override
    {
        const char *answer = command == QLatin1String("open gmbuf") ? "G0" : "0,I,0,0,R";
        std::snprintf(reply, size_t(size), "%s", answer);
        return true;
    }
    Sink sink;
};

// The k-th point of path p (k = 0: where the jump goes): a staircase of
// alternating steps along x and y, so that every corner is a right angle.
void point(int p, int k, double *x, double *y)
{
    *x = ((p * 37) % 400) * 0.05 - 10 + ((k + 1) / 2) * 0.7531;
    *y = ((p * 53) % 400) * 0.05 - 10 + (k / 2) * 0.6173;
}

// The job: kCalls jumps and marks, then the end of the list.
void drawJob(MCC_ORV_SCANSDG &scanner, int calls)
{
    double x, y;
    // i counts jumps and marks together and p counts paths, so 20000 calls make 2000 paths of one
    // jump and nine marks. The closing FinishList is not counted. reference walks the same loop
    // and has to be changed with it.
    for (int i = 0, p = 0; i < calls; ++p) {
        point(p, 0, &x, &y);
        scanner.JumpTo(x, y);
        ++i;
        for (int k = 1; k <= kMarksPerPath && i < calls; ++k, ++i) {
            point(p, k, &x, &y);
            scanner.MarkTo(x, y);
        }
    }
    scanner.FinishList();
}

// Has to run before BeginBuffer and the drawing calls. The corner flag goes into both parameter
// sets, and without it the polygon delay is 0 as well.
void configure(MCC_ORV_SCANSDG &scanner, HIMCCBase *card, bool corner)
{
    TOrvScanPara p;
    p.pMcc = card;
    p.bPackLines = true;
    p.nCaliFactor = kFactor;
    p.bCornerDelay = corner;
    scanner.SetScanPara(p);
    TScanMarkPara m;
    m.fJumpSpeed = kJumpSpeed;
    m.fMarkSpeed = kMarkSpeed;
    m.nJumpDelay = kJumpDelay;
    m.nLaserOnDelay = kLaserOnDelay;
    m.nLaserOffDelay = kLaserOffDelay;
    m.nMarkDelay = kMarkDelay;
    m.nPolygonDelay = corner ? kPolygonDelay : 0;
    m.bCornerDelay = corner;
    m.nCornerLimit = 32000;
    scanner.SetMarkPara(m);
}

void ours(int calls, bool corner, Sink &sink)
{
    // Declared before the scanner, so it is destroyed after it and the pointer handed to configure
    // stays valid for the scanner's whole life.
    DiscardCard card;
    // The sink is copied in and, once the list is finished, copied back. The hash thus runs on
    // from one job to the next, and the capture pointer travels along.
    card.sink = sink;
    MCC_ORV_SCANSDG scanner;
    configure(scanner, &card, corner);
    QString reply;
    scanner.BeginBuffer(reply, true);
    drawJob(scanner, calls);
    sink = card.sink;
}

// The same packets with snprintf and memcpy.
class ReferencePacker
{
public:
    explicit ReferencePacker(Sink &sink) : m_sink(sink) { start(); }
    template <typename... Args>
    void line(const char *format, Args... args)
    {
        char text[64];
        // n is used unchecked as the copy length, so a formatted line must stay below 64
        // characters; the longest here, a G01 with two coordinates, has about 21.
        const int n = std::snprintf(text, sizeof text, format, args...);
        // A line is never split: if it and its '|' would bring the packet to packetSize or beyond,
        // the packet goes out first. Packets therefore end at packetSize - 1 bytes at most.
        if (m_length + n + 1 >= MCC_ORV_SCANSDG::packetSize)
            flush();
        std::memcpy(m_packet + m_length, text, size_t(n));
        m_length += n;
        m_packet[m_length++] = '|';
    }
    void flush()
    {
        char digits[16];
        // The number is the packet's length plus one, written over the four digits after '$'.
        // Header and "M2D100|" make 13 bytes, hence "$0014|M2D100|". Four digits suffice while the
        // length is at most 9998.
        std::snprintf(digits, sizeof digits, "%04d", m_length + 1);
        std::memcpy(m_packet + 1, digits, 4);
        m_sink.take(m_packet, m_length);
        start();
    }

private:
    void start()
    {
        std::memcpy(m_packet, "$0006|", 6);
        m_length = 6;
    }
    Sink &m_sink;
    char m_packet[MCC_ORV_SCANSDG::packetSize];
    int m_length = 0;
};

double single(double counts)
{
    return double(float(counts / kFactor));
}

void reference(int calls, bool corner, Sink &sink)
{
    ReferencePacker out(sink);
    auto jump = [&](double x, double y) {
        out.line("M2D%d", kLaserOffDelay);
        out.line("G04D%d", kMarkDelay);
        out.line("G06D%g", kJumpSpeed);
        out.line("G01X%.4fY%.4f", single(x * kFactor), single(y * kFactor));
        // The jump delay goes out twice. Both lines are part of the compared packets and of the
        // seven lines per jump in linesOf.
        out.line("G04D%d", kJumpDelay);
        out.line("G04D%d", kJumpDelay);
        out.line("G06D%g", kMarkSpeed);
    };
    double x, y;
    for (int i = 0, p = 0; i < calls; ++p) {
        point(p, 0, &x, &y);
        jump(x, y);
        ++i;
        for (int k = 1; k <= kMarksPerPath && i < calls; ++k, ++i) {
            point(p, k, &x, &y);
            // The first mark of a path is preceded by the M1 line, later ones by a polygon delay
            // if corners are on. Nine marks thus give one M1 line and eight delays.
            if (k == 1)
                out.line("M1D%d", kLaserOnDelay);
            else if (corner)
                out.line("G04D%d", kPolygonDelay);
            out.line("G01X%.4fY%.4f", single(x * kFactor), single(y * kFactor));
        }
    }
    // Counterpart of FinishList in drawJob; the flush then sends the last, partly filled packet.
    jump(0, 0);
    out.flush();
}

// Paths are calls / 10 rounded up, and the extra 7 lines are the closing jump. For 1000000 calls:
// 100000 paths, 900000 marks, 1700007 lines, or 2500007 with corners. The count needs at least one
// mark in every path, so calls must not end on a lone jump.
int linesOf(int calls, bool corner)
{
    const int paths = (calls + kMarksPerPath) / (kMarksPerPath + 1);
    const int marks = calls - paths;
    return (paths + 1) * 7 + paths + marks + (corner ? marks - paths : 0);
}

// One job per iteration through `job` (ours or the reference).
template <void (*job)(int, bool, Sink &)>
void packBench(benchmark::State &state)
{
    const bool corner = state.range(0) != 0;
    Sink sink;
    for (auto _ : state)
        job(kCalls, corner, sink);
    benchmark::DoNotOptimize(sink.hash);
    state.counters["lines/s"] =
        benchmark::Counter(double(linesOf(kCalls, corner)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScannerPack(benchmark::State &state)
{
    packBench<ours>(state);
}

void BM_ScannerPackReference(benchmark::State &state)
{
    packBench<reference>(state);
}

bool samePackets(bool corner)
{
    std::vector<std::string> a, b;
    Sink sa, sb;
    sa.capture = &a;
    sb.capture = &b;
    ours(20000, corner, sa);
    reference(20000, corner, sb);
    // Two empty lists would compare equal, so an empty result counts as a failure.
    if (a == b && !a.empty())
        return true;
    std::printf("packets differ from the reference (corner mode %d): %d against %d\n", int(corner), int(a.size()),
                int(b.size()));
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            std::printf("first difference in packet %d:\n%s\n%s\n", int(i), a[i].c_str(), b[i].c_str());
            break;
        }
    }
    return false;
}

// --- streamed job -----------------------------------------------------------

constexpr int kStreamLines = 200000;

struct Stream
{
    CardSimRunner sim;
    MCC_TEST_BASIC card;
    bool ok = false;

    Stream()
    {
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        const quint16 port = sim.listen(0);
        TTestMccPara p;
        p.nPort = port;
        p.setAddress(QStringLiteral("127.0.0.1"));
        for (double &scale : p.fAxisScale)
            scale = 1000.0;
        ok = port && card.SetPara(p) && card.Config() && card.Open();
        sim->setGalvoDrainRate(5e6);
    }
};

// Built on first use, before the timed loop of either streaming benchmark; a run filtered to the
// packing benchmarks never starts this simulator.
Stream &stream()
{
    static Stream *s = new Stream;
    return *s;
}

void BM_StreamJob(benchmark::State &state)
{
    Stream &s = stream();
    if (!s.ok) {
        state.SkipWithError("no card simulator");
        return;
    }
    MCC_ORV_SCANSDG scanner;
    configure(scanner, &s.card, false);
    scanner.Init();
    scanner.SetStreamMode(true, true);
    int polls = 0, packets = 0;
    for (auto _ : state) {
        QString reply;
        scanner.BeginBuffer(reply, true);
        // Cleared after BeginBuffer, so the requests of the set-up are not counted among the job's
        // polls and packets.
        s.sim->clearLog();
        scanner.NewFile(QStringLiteral("BufferStart:8000"));
        double x, y;
        // The line count is checked between paths, so the job ends with the first whole path that
        // reaches kStreamLines.
        for (int p = 0; scanner.GetLineCount() < kStreamLines; ++p) {
            point(p, 0, &x, &y);
            scanner.JumpTo(x, y);
            for (int k = 1; k <= kMarksPerPath; ++k) {
                point(p, k, &x, &y);
                scanner.MarkTo(x, y);
            }
        }
        scanner.FinishList();
        // The job lasts until QueryBuffer returns false, which is noticed with a delay of about
        // one 200 us sleep.
        while (scanner.QueryBuffer(nullptr, nullptr, nullptr))
            QThread::usleep(200);
        // Reset for each job, so the counters report the last one and not a sum.
        polls = 0;
        packets = 0;
        for (const QByteArray &r : s.sim->requests()) {
            polls += r == "PR";
            packets += r.startsWith('$');
        }
    }
    // The scanner is local while the card lives on, so its sender is stopped before the scanner
    // goes out of scope.
    scanner.stopSender();
    state.counters["packets"] = packets;
    state.counters["PR polls"] = polls;
}

// One packet of a streamed job through the card object and back, alone.
void BM_PacketRoundTrip(benchmark::State &state)
{
    Stream &s = stream();
    if (!s.ok) {
        state.SkipWithError("no card simulator");
        return;
    }
    QString reply;
    s.card.GetResponseText(QStringLiteral("open gmbuf"), reply);
    QByteArray packet = "$0000|";
    // The appended line has 20 characters, so the test asks whether a whole one still fits within
    // packetSize.
    while (packet.size() + 19 < MCC_ORV_SCANSDG::packetSize)
        packet += "G01X12.3456Y-7.8901|";
    // Same length-plus-one rule as in ReferencePacker, but number() does not pad: the header keeps
    // its width only if the value has four digits.
    packet.replace(1, 4, QByteArray::number(packet.size() + 1));
    const QString text = QString::fromLatin1(packet);
    for (auto _ : state)
        s.card.SendLine(text);
    s.card.SendCommand(QStringLiteral("close gmbuf"));
    s.sim->clearGalvoLines();
}

} // namespace

BENCHMARK(BM_ScannerPack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScannerPackReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Real time, because the work is spread over other threads and the waiting loop sleeps, which the
// main thread's CPU time would not show.
BENCHMARK(BM_StreamJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PacketRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MotionSeams::connect(); // the seams below motion, as the program connects them
    std::setlocale(LC_NUMERIC, "C"); // the reference's snprintf follows it
    KWait::setTimeScale(0.0);        // the set-up waits of each job are not the stream
    if (!samePackets(false) || !samePackets(true))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
