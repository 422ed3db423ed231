// The flying-scan library's scanner building and packing one million jumps
// and marks through a card object that discards the packets, beside a plain
// snprintf and memcpy loop that writes the same packets (checked byte for
// byte before the timing).

#include "flyscan/HIMCC.h"
#include "flyscan/MCC_ORV_SCANSDG.h"
#include "flyscan/TOrvScanPara.h"
#include "flyscan/TScanMarkPara.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both packers take their settings from these constants; a value changed for one alone would break
// the byte comparison.
constexpr int kCalls = 1000000;
constexpr int kFactor = 1000;
constexpr int kLaserOnDelay = 80;
constexpr int kLaserOffDelay = 100;
constexpr int kLaserOffDwell = 5;
constexpr int kJumpDelay = 30;
constexpr double kJumpSpeed = 2500;
constexpr double kMarkSpeed = 1000;

// Packets end here: their byte count and, when asked, the texts themselves.
struct Sink
{
    long long bytes = 0;
    std::string *capture = nullptr;

    void take(const char *text, size_t length)
    {
        bytes += (long long)length;
        // The newline marks where a packet ends, so the comparison also catches packets split at
        // different places. It is not counted in bytes.
        if (capture)
            capture->append(text, length).push_back('\n');
    }
};

// A card object that accepts every packet and hands it to the sink.
class DiscardCard : public NS_ORV_OFS2::HIMCC
{
public:
    explicit DiscardCard(Sink *sink)
        : m_sink(sink)
    {
        // runDriver never calls Open(), so the base class's flag is set here.
        opened = 1;
    }
    bool Config() override { return true; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool SetPara(NS_ORV_OFS2::TMCCPara &) override { return true; }
    bool OpenBuffer() override { return true; }
    void CloseBuffer() override {}
    bool IsBufferOpen() override { return true; }
    int GetScaleX() override { return kFactor; }
    int GetScaleY() override { return kFactor; }
    int GetScaleZ() override { return kFactor; }
    bool GetResponse(char *reply, int length, const std::string &command) override
    {
        // Only commands that begin with '$', as packets do, are counted; other queries just get a
        // reply.
        if (command.compare(0, 1, "$") == 0)
            m_sink->take(command.data(), command.size());
        std::snprintf(reply, size_t(length), "%s", command == "open gmbuf" ? "G0" : "[CNC]");
        return true;
    }
    bool SendCommand(const std::string &) override { return true; }
    bool SendLine(const std::string &line) override
    {
        m_sink->take(line.data(), line.size());
        return true;
    }
    int GetBufferCount() override { return 0; }
    // Never full and always empty, so the card reports no backlog to wait for.
    bool IsBufferFull() override { return false; }
    bool IsBufferEmpty() override { return true; }
    bool GetAxisPos(int, double *) override { return true; }
    bool GetPos(double *, double *, double *, double *) override { return true; }
    bool MoveXY(double, double) override { return true; }
    bool MoveAxis(int, double) override { return true; }
    bool JogAxis(int, int) override { return true; }
    bool MoveAxisRel(int, double) override { return true; }
    void KillAxis(int) override {}
    void Abort() override {}
    void StopAxis(int) override {}
    int GetVariable(char, int) override { return 0; }
    void SetZeroHere(double *, double *) override {}
    double ToMachineX(double x) override { return x; }
    double ToMachineY(double y) override { return y; }
    double ToWorkX(double x) override { return x; }
    double ToWorkY(double y) override { return y; }
    void GetZero(double *x, double *y) override { *x = *y = 0; }
    bool LoadCorFile(const char *, int) override { return true; }
    bool DownloadData(const char *, int) override { return true; }

private:
    Sink *m_sink;
};

// The i-th call's point: a walk over the field, in millimetres.
inline double pointX(int i)
{
    // Runs from -20 to 20 mm in steps of 0.01, then starts over.
    return (i % 4001) * 0.01 - 20.0;
}
inline double pointY(int i)
{
    // Runs from -19.5 to 19.5 mm. The largest product, 7 * 999 999, fits easily in an int.
    return ((i * 7) % 3001) * 0.013 - 19.5;
}

void runDriver(int calls, Sink &sink)
{
    // Declared before the scanner, which gets its address, so it is destroyed after it.
    DiscardCard card(&sink);
    NS_ORV_OFS2::TOrvScanPara para;
    para.pMCC = &card;
    para.nPackLines = 1;
    para.nLaserCtrlMode = 2;
    para.nCaliFactor = kFactor;
    NS_ORV_OFS2::MCC_ORV_SCANSDG scanner;
    scanner.SetScanPara(para);
    NS_ORV_OFS2::TScanMarkPara mark;
    mark.fMarkSpeed = kMarkSpeed;
    mark.fJumpSpeed = kJumpSpeed;
    mark.nJumpDelay = kJumpDelay;
    mark.nLaserOnDelay = kLaserOnDelay;
    mark.nLaserOffDelay = kLaserOffDelay;
    mark.nLaserOffDwell = kLaserOffDwell;
    scanner.SetMarkPara(mark);
    scanner.BeginBuffer();
    for (int i = 0; i < calls; ++i) {
        if (i % 2 == 0)
            scanner.JumpTo(pointX(i), pointY(i));
        else
            scanner.MarkTo(pointX(i), pointY(i));
    }
    // Has its counterpart in runPlain: the closing jump to the origin and the last send().
    scanner.FinishList();
}

// The reference: the same lines with snprintf, packed with memcpy.
struct PlainPacker
{
    char packet[1460];
    // The header "$0006|" takes six bytes, so the first line starts at offset 6.
    size_t length = 6;
    Sink *sink;

    explicit PlainPacker(Sink *s)
        : sink(s)
    {
        std::memcpy(packet, "$0006|", 6);
    }
    void send()
    {
        char field[16];
        // Writes the byte count plus one over the four digits: a packet holding only "M2D100" is 6
        // + 6 + 1 = 13 bytes long and gets "0014". The buffer size keeps the number within four
        // digits.
        std::snprintf(field, sizeof field, "%04d", int(length + 1));
        std::memcpy(packet + 1, field, 4);
        sink->take(packet, length);
        // The '$' and the '|' of the header stay in place; the old digits are overwritten by the
        // next send().
        length = 6;
    }
    void add(const char *text, int n)
    {
        // The extra 1 is for the '|'. At length 1440 a line of 18 bytes still fits and gives 1459,
        // while one of 19 sends the packet first. A line must be short enough for an empty packet,
        // as those from the 128-byte buffer are.
        if (length + size_t(n) + 1 >= sizeof packet)
            send();
        std::memcpy(packet + length, text, size_t(n));
        length += size_t(n);
        packet[length++] = '|';
    }
};

inline int counts(double mm)
{
    double c = kFactor * mm;
    // Rounds to the nearest count, halves away from zero, since trunc() then cuts toward zero:
    // 1.2346 mm becomes 1234.6, then 1235.1, then 1235.
    c += c > 0 ? 0.5 : -0.5;
    return int(std::trunc(c));
}

inline double printed(int c)
{
    // Goes through float so that the digits come from a single-precision value.
    const float f = float(double(c) / kFactor);
    // Gives a plain zero, never "-0.0000". Only count 0 is this small, as one count is 0.001 mm.
    return std::fabs(f) < 0.00005f ? 0.0 : double(f);
}

void runPlain(int calls, Sink &sink)
{
    PlainPacker packer(&sink);
    char line[128];
    bool laserOff = false;
    // A jump takes six lines: laser-off delay, dwell, jump speed, the move, jump delay, and the
    // mark speed set again for the marks that follow.
    auto jump = [&](int x, int y) {
        // Both arguments are evaluated before add() runs, so line already holds the text when it
        // is copied.
        packer.add(line, std::snprintf(line, sizeof line, "M2D%d", kLaserOffDelay));
        packer.add(line, std::snprintf(line, sizeof line, "G04D%d", kLaserOffDwell * 10));
        packer.add(line, std::snprintf(line, sizeof line, "G06D%g", kJumpSpeed));
        packer.add(line, std::snprintf(line, sizeof line, "G01X%.4fY%.4f", printed(x), printed(y)));
        packer.add(line, std::snprintf(line, sizeof line, "G04D%d", kJumpDelay * 10));
        packer.add(line, std::snprintf(line, sizeof line, "G06D%g", kMarkSpeed));
        laserOff = true;
    };
    for (int i = 0; i < calls; ++i) {
        const int x = counts(pointX(i));
        const int y = counts(pointY(i));
        if (i % 2 == 0) {
            jump(x, y);
        } else {
            // The laser-on line goes out once, before the first mark after a jump; further marks
            // in a row would not repeat it.
            if (laserOff) {
                laserOff = false;
                packer.add(line, std::snprintf(line, sizeof line, "M1D%d", kLaserOnDelay));
            }
            packer.add(line, std::snprintf(line, sizeof line, "G01X%.4fY%.4f", printed(x), printed(y)));
        }
    }
    jump(0, 0);
    // Sends the last, partly filled packet, which add() alone would leave behind.
    packer.send();
}

void checkSamePackets()
{
    std::string driver, plain;
    Sink a, b;
    a.capture = &driver;
    b.capture = &plain;
    runDriver(100000, a);
    runPlain(100000, b);
    // The test for empty catches the case where both sides wrote nothing and so compare equal.
    if (driver != plain || driver.empty()) {
        std::fprintf(stderr, "the driver's packets differ from the reference's\n");
        std::abort();
    }
}

void BM_scannerJumpMark(benchmark::State &state)
{
    for (auto _ : state) {
        Sink sink;
        // Each iteration builds a new card and scanner, so their setup is part of the measured
        // time, spread over a million calls.
        runDriver(kCalls, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_scannerJumpMark)->Unit(benchmark::kMillisecond);

void BM_plainSnprintfPacking(benchmark::State &state)
{
    for (auto _ : state) {
        Sink sink;
        runPlain(kCalls, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_plainSnprintfPacking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Runs before any option is read, so no timing is reported unless the packets agree.
    checkSamePackets();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
