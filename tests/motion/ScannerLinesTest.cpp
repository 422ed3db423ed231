// The galvo lines of each drawing and laser operation, as the simulated
// card's galvo buffer receives them, and the driver's direct card commands.

#include "ScannerFixture.h"

#include <clocale>
#include <cmath>

namespace {

using Lines = QList<QByteArray>;
using Change = std::function<void(TOrvScanPara &)>;
using Action = std::function<bool(MCC_ORV_SCANSDG &)>;

// A jump with every delay and speed 0.
Lines jumpLines(const QByteArray &target)
{
    // Laser off, mark delay, jump speed, the move, the jump delay twice, then back to the mark
    // speed. A clamped mark produces this sequence too.
    return {"M2D0", "G04D0", "G06D0", "G01" + target, "G04D0", "G04D0", "G06D0"};
}

// One row of the table: the record is changed, prepare brings the scanner into its starting state,
// and only what act queues and answers is compared.
struct LineCase
{
    const char *name;
    Change change; // on the packing record
    Action prepare; // lines not compared
    Action act;
    // Checked apart from the lines, because an operation can answer false and still queue a
    // clamped jump.
    bool answer;
    Lines lines;
};

const Change keep = [](TOrvScanPara &) {};
const Action nothing = [](MCC_ORV_SCANSDG &) { return true; };

// Corner mode waits before a mark according to the turn from the previous direction. With a
// polygon delay of 200 the table expects 0 straight on, 60 at 45 degrees, 200 at a right angle and
// 400 for a reversal. A wait above the corner limit switches the laser off meanwhile: 200 does so
// with a limit of 150 but not with the default. The laser delays 7 and 9 differ so that the M1 and
// M2 lines can be told apart.
Change corner(int polygonDelay, int cornerLimit = 65500)
{
    return [=](TOrvScanPara &p) {
        p.bCornerDelay = true;
        p.nPolygonDelay = qint16(polygonDelay);
        p.nCornerLimit = cornerLimit;
        p.nLaserOnDelay = 7;
        p.nLaserOffDelay = 9;
    };
}

// The lines for the second laser are M3 and M4, next to M1 and M2 for the first; both take the
// same delays.
const Change dualLaser = [](TOrvScanPara &p) {
    p.bDualLaser = true;
    p.nLaserOnDelay = 5;
    p.nLaserOffDelay = 9;
};

// A path from the centre along +x to (10, 0), laser on.
const Action alongX = [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0) && s.MarkTo(10, 0); };

// At 1000 counts per millimetre the 16-bit field ends at 32.767 mm. A jump or mark beyond it is
// clamped to the edge, queued as a jump and answered with false, while an arc that does not fit
// queues nothing at all, since a clamped end would change its shape.
const LineCase lineCases[] = {
    {"jump beyond the 16-bit field is clamped", keep, nothing, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(40, 0); },
     false, jumpLines("X32.7670Y0.0000")},
    {"mark beyond the field after it becomes the same jump", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(40, 0) || true; }, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(40, 0); },
     false, jumpLines("X32.7670Y0.0000")},
    {"the 20-bit field holds 40 mm", [](TOrvScanPara &p) { p.b20BitCoord = true; }, nothing,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(40, -524.288); }, true, jumpLines("X40.0000Y-524.2880")},
    {"short jump shortens the second wait",
     [](TOrvScanPara &p) {
         // A jump of 1 mm is 1000 counts, below the limit of 5000, so the second wait drops to
         // 145, between the minimum of 100 and the full 300. The first wait stays at 300.
         p.nJumpDelay = 300;
         p.nMinJumpDelay = 100;
         p.nJumpLengthLimit = 5000;
     },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); }, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(1, 0); }, true,
     {"M2D0", "G04D0", "G06D0", "G01X1.0000Y0.0000", "G04D300", "G04D145", "G06D0"}},
    {"jump at the length limit waits the full delay twice",
     [](TOrvScanPara &p) {
         // 5 mm is exactly 5000 counts, and a jump at the limit no longer counts as short.
         p.nJumpDelay = 300;
         p.nMinJumpDelay = 100;
         p.nJumpLengthLimit = 5000;
     },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); }, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(5, 0); }, true,
     {"M2D0", "G04D0", "G06D0", "G01X5.0000Y0.0000", "G04D300", "G04D300", "G06D0"}},
    {"layer speeds and delays", keep,
     [](MCC_ORV_SCANSDG &s) {
         // These layer values replace the zeros of the scan record. With no length limit in the
         // record, the jump delay of 120 is queued in full both times.
         TScanMarkPara m;
         m.fJumpSpeed = 2500.5;
         m.fMarkSpeed = 1000;
         m.nJumpDelay = 120;
         m.nMarkDelay = 30;
         m.nLaserOffDelay = 65536 + 40; // the low 16 bits
         m.nLaserOnDelay = 50;
         return s.SetMarkPara(m);
     },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(1, 2) && s.MarkTo(3, 4); }, true,
     {"M2D40", "G04D30", "G06D2500.5", "G01X1.0000Y2.0000", "G04D120", "G04D120", "G06D1000", "M1D50",
      "G01X3.0000Y4.0000"}},
    {"first mark after a jump switches the laser on", [](TOrvScanPara &p) { p.nLaserOnDelay = 5; },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); }, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(1, 0); }, true,
     {"M1D5", "G01X1.0000Y0.0000"}},
    {"after LaserOff a mark queues no laser-on delay", keep,
     [](MCC_ORV_SCANSDG &s) {
         // LaserOff ends the run without a jump. The mark that follows then starts without an M1
         // line, unlike the first mark after a jump.
         const bool ok = s.JumpTo(0, 0) && s.MarkTo(1, 0);
         s.LaserOff();
         return ok;
     },
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(2, 0); }, true, {"G01X2.0000Y0.0000"}},
    {"polygon delay after each mark outside corner mode", [](TOrvScanPara &p) { p.nPolygonDelay = 200; },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(1, 0) && s.MarkTo(1, 1); }, true,
     {"M1D0", "G01X1.0000Y0.0000", "G04D200", "G01X1.0000Y1.0000", "G04D200"}},
    {"corner mode: right angle", corner(200), alongX, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(10, 10); }, true,
     {"G04D200", "G01X10.0000Y10.0000"}},
    {"corner mode: 45 degrees", corner(200), alongX, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(20, 10); }, true,
     {"G04D60", "G01X20.0000Y10.0000"}},
    {"corner mode: straight on", corner(200), alongX, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(20, 0); }, true,
     {"G04D0", "G01X20.0000Y0.0000"}},
    {"corner mode: reversal", corner(200), alongX, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(5, 0); }, true,
     {"G04D400", "G01X5.0000Y0.0000"}},
    {"corner mode: first mark makes no corner", corner(200), [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(10, 0); }, true, {"M1D7", "G01X10.0000Y0.0000"}},
    {"corner limit switches the laser off for the wait", corner(200, 150), alongX,
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(10, 10); }, true,
     {"M2D9", "G04D200", "M1D7", "G01X10.0000Y10.0000"}},
    {"corner mode: a zero-length mark keeps the direction", corner(200),
     [](MCC_ORV_SCANSDG &s) { return alongX(s) && s.MarkTo(10, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(10, 10); }, true, {"G04D200", "G01X10.0000Y10.0000"}},
    {"corner mode: after LaserOff the run starts at the current point", corner(200),
     [](MCC_ORV_SCANSDG &s) {
         // The mark to (10, 10) opens a new run heading +y from the current point. The next one
         // turns to +x, a right angle, and so waits 200; had the old +x direction been kept, it
         // would have counted as straight on.
         const bool ok = alongX(s);
         s.LaserOff();
         return ok && s.MarkTo(10, 10);
     },
     [](MCC_ORV_SCANSDG &s) { return s.MarkTo(20, 10); }, true, {"G04D200", "G01X20.0000Y10.0000"}},
    {"corner mode: arcs get the polygon delay, not the tracker", corner(200), alongX,
     [](MCC_ORV_SCANSDG &s) {
         // The arc starts along a given centre, so I5 is 15 - 10. The wait of 200 comes after the
         // arc, and no corner wait comes before it.
         const double end[2] = {20, 0}, start[2] = {10, 0}, centre[2] = {15, 0};
         return s.ArcTo(end, start, centre, false);
     },
     true, {"G03X20.0000Y0.0000I5.0000J0.0000", "G04D200"}},
    {"corner mode: a tangent arc makes no corner", corner(200), alongX,
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(10, -5, 90); }, true,
     {"G04D0", "G02X5.0000Y-5.0000I0.0000J-5.0000"}},
    {"dual laser: jump switches both lasers off", dualLaser, nothing,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(1, 0); }, true,
     {"M2D9", "M4D9", "G04D0", "G06D0", "G01X1.0000Y0.0000", "G04D0", "G04D0", "G06D0"}},
    {"dual laser: mark after a jump switches both on", dualLaser,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); }, [](MCC_ORV_SCANSDG &s) { return s.MarkTo(1, 0); }, true,
     {"M1D5", "M3D5", "G01X1.0000Y0.0000"}},
    {"dual laser: ArcTo switches the first laser only", dualLaser,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); },
     [](MCC_ORV_SCANSDG &s) {
         // Only M1 is expected here, although a straight mark in the same state queues M1 and M3.
         const double end[2] = {1, 0}, start[2] = {0, 0}, centre[2] = {0.5, 0};
         return s.ArcTo(end, start, centre, true);
     },
     true, {"M1D5", "G02X1.0000Y0.0000I0.5000J0.0000"}},
    {"dual laser: pulse", dualLaser, nothing,
     [](MCC_ORV_SCANSDG &s) {
         s.LaserPulse(250);
         return true;
     },
     true, {"M1", "M3", "G04D250", "M2", "M4"}},
    {"ArcTo with the end outside the field queues nothing", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); },
     [](MCC_ORV_SCANSDG &s) {
         // The end at 33 mm is past 32.767 mm; start and centre are inside, so the end alone
         // causes the refusal.
         const double end[2] = {33, 0}, start[2] = {0, 0}, centre[2] = {16.5, 0};
         return s.ArcTo(end, start, centre, true);
     },
     false, {}},
    {"ArcTo longer than one card move queues nothing", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(-20, 0); },
     [](MCC_ORV_SCANSDG &s) {
         // Both ends are inside the field, so the refusal is about size: the ends lie 40 mm apart
         // and the arc between them is about 62.8 mm long.
         const double end[2] = {20, 0}, start[2] = {-20, 0}, centre[2] = {0, 0};
         return s.ArcTo(end, start, centre, true);
     },
     false, {}},
    {"ArcToAngle over 400 degrees draws one full circle", keep, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(10, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(0, 0, 400); }, true,
     {"M1D0", "G02X10.0000Y0.0000I-10.0000J0.0000"}},
    // pi is taken as 3.1415926535898: the end lands a hair left of the axis.
    {"ArcToAngle with a negative sweep turns the other way", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(10, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(0, 0, -90) && s.ArcToAngle(0, 0, 0); }, true,
     {"M1D0", "G03X-0.0000Y-10.0000I-10.0000J0.0000", "G01X-0.0000Y-10.0000"}},
    {"ArcToAngle from the centre ends where it began", keep, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(5, 5); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(5, 5, 90) && s.MarkTo(6, 5); }, true,
     {"M1D0", "G02X5.0000Y5.0000I0.0000J0.0000", "G01X6.0000Y5.0000"}},
    {"MarkToRapid", keep, [](MCC_ORV_SCANSDG &s) { return s.JumpTo(0, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.MarkToRapid(1, 2); }, true, {"M1D0", "G00X1.0000Y2.0000"}},
    {"MarkToRapid outside the field jumps and answers false: no dot", keep, nothing,
     [](MCC_ORV_SCANSDG &s) { return s.MarkToRapid(0, -40); }, false, jumpLines("X0.0000Y-32.7680")},
    {"ArcToAngle whose circle leaves the field queues nothing", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(25, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(30, 0, 360); }, false, {}},
    {"ArcToAngle: a part of a circle that leaves the field queues nothing", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(25, -10); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(25, 0, 90); }, false, {}},
    {"ArcToAngle: a circle touching the field's edge is drawn", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(27.767, 0); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToAngle(22.767, 0, 360); }, true,
     {"M1D0", "G02X27.7670Y0.0000I-5.0000J0.0000"}},
    {"ArcToChords stops at the first chord outside the field", keep,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(25, -5); },
     [](MCC_ORV_SCANSDG &s) { return s.ArcToChords(25, 0, 25, -10, M_PI, 1); }, false,
     {"M1D0", "G01X32.0711Y-7.0711", "M2D0", "G04D0", "G06D0", "G01X32.7670Y-0.0000", "G04D0", "G04D0", "G06D0"}},
    {"SetNoClamp passes positions outside the field", keep, [](MCC_ORV_SCANSDG &s) {
         // The switch stays on in the scanner, but the next case runs on a new one and clamps
         // again.
         s.SetNoClamp(true);
         return true;
     },
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(40, 0); }, true, jumpLines("X40.0000Y0.0000")},
    {"positions go out rounded to single precision", keep, nothing,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(1.00005, 2.00005); }, true, jumpLines("X1.0000Y2.0001")},
    {"coordinates that are not numbers queue nothing", keep, nothing,
     [](MCC_ORV_SCANSDG &s) { return s.JumpTo(qQNaN(), 0) || s.MarkTo(0, qInf()) || s.ArcToAngle(qQNaN(), 0, 1); },
     false, {}},
};

} // namespace

// Adds nothing to the fixture; TEST_F takes the suite name from the class, which keeps these tests
// apart from others on the same fixture.
class ScannerLines : public ScannerFixture
{
};

TEST_F(ScannerLines, GoldenLineTable)
{
    for (const LineCase &c : lineCases) {
        SCOPED_TRACE(c.name);
        // A new scanner for each row, because position, laser state, layer values and the clamp
        // switch outlive a single operation and would leak into the next row.
        scanner = std::make_unique<MCC_ORV_SCANSDG>();
        // The record carries the card, so it has to be in place before Init, which fails without
        // one.
        configure(c.change);
        ASSERT_TRUE(scanner->Init());
        ASSERT_TRUE(begin());
        // The answer is ignored on purpose; a starting state that went wrong shows in the lines
        // compared below.
        c.prepare(*scanner);
        scanner->SendLine("=BEGIN=");
        EXPECT_EQ(c.act(*scanner), c.answer);
        Lines lines = flushed();
        // Everything up to the marker belongs to the preparation. Should the marker be absent, the
        // whole list is kept and the comparison fails.
        lines = lines.mid(lines.indexOf("=BEGIN=") + 1);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ScannerLines, ArcToChordsMarksChordsOrNothing)
{
    ASSERT_TRUE(begin());
    ASSERT_TRUE(scanner->JumpTo(10, 0));
    const int before = scanner->GetLineCount();
    // A chord that stays within 0.01 of a circle of radius 10 spans at most 2 × acos(1 - 0.01 /
    // 10), about 5.13 degrees. Half a circle therefore takes 36 chords, 180 / 5.13 = 35.1 rounded
    // up, of 5 degrees each.
    EXPECT_TRUE(scanner->ArcToChords(0, 0, 10, 0, M_PI, 0.01));
    const Lines lines = flushed();
    const Lines chords = lines.mid(lines.indexOf("M1D0") + 1);
    ASSERT_EQ(chords.size(), 36);
    EXPECT_EQ(scanner->GetLineCount() - before, 1 + 36 + 1 + 7); // laser on, chords, marker, FinishList's jump
    EXPECT_EQ(chords.first(), QByteArray("G01X9.9619Y0.8716")); // 5 degrees
    EXPECT_EQ(chords.last(), QByteArray("G01X-10.0000Y0.0000"));

    // No finite chord count of at least 1: nothing marked.
    const struct
    {
        double radius, tolerance, sweep;
    } refused[] = {{10, 0, M_PI}, {10, -1, M_PI}, {10, 25, M_PI}, {0, 0.01, M_PI}, {10, 0.01, 0},
                   {10, qQNaN(), M_PI}, {10, 0.01, qInf()}};
    // Among the refused values are a tolerance of 25, larger than the whole circle of radius 10, a
    // tolerance of 0, which would ask for endless chords, and a sweep of 0, which gives none.
    for (const auto &r : refused) {
        SCOPED_TRACE(testing::Message() << r.radius << " " << r.tolerance << " " << r.sweep);
        ASSERT_TRUE(begin());
        // Taken after begin and compared before flushed, which adds its own marker and closing
        // jump to the count.
        const int count = scanner->GetLineCount();
        EXPECT_FALSE(scanner->ArcToChords(0, 0, r.radius, 0, r.sweep, r.tolerance));
        EXPECT_EQ(scanner->GetLineCount(), count);
        EXPECT_TRUE(flushed().isEmpty());
    }
}

TEST_F(ScannerLines, InitSetsUpTheGalvoAxesAndReadsTheOutputLevel)
{
    scanner = std::make_unique<MCC_ORV_SCANSDG>();
    configure([](TOrvScanPara &) {});
    // The level read through i30 decides what switches the laser on: 0 makes OpenLaser send M43=0,
    // 1 makes it send M43=1. The second pass runs on the same scanner, so Init has to read the
    // level again and not keep the first one.
    for (const double level : {0.0, 1.0}) {
        sim->setIVariable(30, level);
        sim->clearLog();
        ASSERT_TRUE(scanner->Init());
        EXPECT_EQ(requests(), (Lines{"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5", "i30", "SPWM MODE"}));
        EXPECT_DOUBLE_EQ(sim->iVariable(902), 4.0);
        sim->clearLog();
        ASSERT_TRUE(scanner->OpenLaser());
        EXPECT_TRUE(requests().contains(level ? "M43=1" : "M43=0"));
    }

    // No record was set, so there is no card; both calls have to answer false instead of reaching
    // for it.
    MCC_ORV_SCANSDG withoutCard;
    EXPECT_FALSE(withoutCard.Init());
    EXPECT_FALSE(withoutCard.OpenLaser());
}

TEST_F(ScannerLines, BeginBufferSequenceAndPulseWidths)
{
    configure([](TOrvScanPara &p) {
        p.fLinearTransXO = 1.5;
        p.fLinearTransYO = -0.25;
        p.f2LinearTransXO = 3;
    });
    // In mode 1 the values count eighths of a microsecond: 100 / 8 = 12.5 for each half, a period
    // of 25 µs and so 40000 Hz. GetSpwmPara answers whole numbers, which is why the width reads
    // 12.
    EXPECT_TRUE(scanner->SetSpwmPara(100, 100, 100, false, 1));
    QString reply;
    sim->setGalvoWaiting(0);
    ASSERT_TRUE(scanner->BeginBuffer(reply, false));
    EXPECT_EQ(reply, QStringLiteral("G0"));
    // Both heads are scaled before the buffer is opened. Each head then gets its own correction
    // line, the second with the offset 3 from its own settings and 0 where none was set.
    EXPECT_EQ(requests(), (Lines{"close gmbuf", "&2", "I902=4", "#9->1000X", "I1002=5", "#10->1000Y", "&3",
                                 "I1102=4", "#11->1000X", "I1202=5", "#12->1000Y", "open gmbuf",
                                 "CSLT 1,1,0,0,1,1.5000,-0.2500", "CSLT 2,1,0,0,1,3.0000,0.0000",
                                 "G12X12.500000Y12.500000", "RL", "R"}));
    EXPECT_EQ(sim->motorCountsPerUnit(9), 1000.0);
    EXPECT_EQ(sim->motorAxis(12), QByteArray("Y"));
    EXPECT_EQ(scanner->GetLineCount(), 0);

    int frequency = 0, width1 = 0, width2 = 0;
    // A null pointer is allowed for a value the caller does not want.
    scanner->GetSpwmPara(&frequency, &width1, nullptr);
    EXPECT_EQ(frequency, 40000);
    EXPECT_EQ(width1, 12);

    // Microseconds in mode 0; the second laser in its own form; a frequency
    // that is not a positive number goes out as 50000 Hz.
    configure([](TOrvScanPara &p) { p.bDualLaser = true; });
    scanner->SetSpwmPara(10, 4, 0, false, 0);   // 50 kHz, 4 µs of 20
    scanner->SetSpwmPara(0, 2.5, 0, true, 0);   // infinite frequency
    sim->clearLog();
    ASSERT_TRUE(scanner->OpenLaser());
    // SPWM takes the width as a percentage of the period: 4 of 20 µs is 20, and 2.5 of 20 µs is
    // 12.5. The second laser's lines follow only because bDualLaser is set.
    EXPECT_EQ(requests(), (Lines{"SPWM 50000,20.000000", "SPWM2 50000,12.500000", "M43=1", "SPWM OPEN",
                                 "SPWM2 OPEN"}));
    sim->clearLog();
    ASSERT_TRUE(scanner->BeginBuffer(reply, true));
    // On and off time together make the 20 µs period, so the second numbers are 20 - 4 = 16 and 20
    // - 2.5 = 17.5. The second laser's line is written without padded decimals.
    EXPECT_TRUE(requests().contains("G12X4.000000Y16.000000"));
    EXPECT_TRUE(requests().contains("G13X2.5Y17.5"));
    // These are the first laser's values; the later call for the second laser has not replaced the
    // width of 4.
    scanner->GetSpwmPara(&frequency, &width1, &width2);
    EXPECT_EQ(frequency, 50000);
    EXPECT_EQ(width1, 4);
    EXPECT_EQ(width2, 0);
}

TEST_F(ScannerLines, OpenGmbufRefusedStopsAfterTheAxisSetUp)
{
    sim->addFault(CardSimFault::answer("open gmbuf", "[ERR]"));
    configure([](TOrvScanPara &) {});
    // Streaming is on so that a G81 would be queued if the driver went on after the refusal.
    scanner->SetStreamMode(true, false);
    QString reply;
    EXPECT_FALSE(scanner->BeginBuffer(reply, true));
    EXPECT_EQ(reply, QStringLiteral("[ERR]"));
    const Lines r = requests();
    EXPECT_EQ(r.last(), QByteArray("open gmbuf"));
    // The axis set-up for both heads is sent before the buffer is opened, so it has already
    // reached the card when the refusal comes.
    EXPECT_TRUE(r.contains("#12->1000Y"));
    for (const char *after : {"RL", "R", "G81"})
        EXPECT_FALSE(r.contains(after)) << after;
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.startsWith("CSLT") || r.startsWith("G12")) << r.constData();
    EXPECT_EQ(scanner->GetLineCount(), 0);
}

// A card that gives no answer leaves no empty box behind: the reply says what failed.
TEST_F(ScannerLines, OpenGmbufUnansweredSaysSo)
{
    // Drop leaves the request without any reply, unlike the [ERR] answer above, whose text can
    // simply be passed on.
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "open gmbuf";
    sim->addFault(drop);
    configure([](TOrvScanPara &) {});
    QString reply;
    EXPECT_FALSE(scanner->BeginBuffer(reply, true));
    EXPECT_EQ(reply, HIScanner::unansweredBufferText());
    EXPECT_FALSE(reply.isEmpty());
}

// The control mode chooses the output that goes with SPWM: M43, M40 or FLC PA. Mode 7 has none, so
// only the SPWM commands remain, doubled by the second laser.
TEST_F(ScannerLines, LaserSwitchingByControlMode)
{
    const struct
    {
        int mode;
        bool dual;
        Lines open, close;
    } cases[] = {
        {0, false, {"SPWM 50000,0.000000", "M43=1", "SPWM OPEN"}, {"M43=0", "SPWM CLOSE"}},
        {1, false, {"SPWM 50000,0.000000", "M40=1", "SPWM OPEN"}, {"M40=0", "SPWM CLOSE"}},
        {2, false, {"SPWM 50000,0.000000", "FLC PA,1", "SPWM OPEN"}, {"FLC PA,0", "SPWM CLOSE"}},
        {7, true,
         {"SPWM 50000,0.000000", "SPWM2 50000,0.000000", "SPWM OPEN", "SPWM2 OPEN"},
         {"SPWM CLOSE", "SPWM2 CLOSE"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        configure([&](TOrvScanPara &p) {
            p.nLaserCtrlMode = c.mode;
            p.bDualLaser = c.dual;
        });
        sim->clearLog();
        EXPECT_TRUE(scanner->OpenLaser());
        EXPECT_EQ(requests(), c.open);
        sim->clearLog();
        // Closing the scanner sends the same lines as switching the laser off: the output goes
        // first, then the pulses.
        EXPECT_TRUE(scanner->Close());
        EXPECT_EQ(requests(), c.close);
    }

    // A refused SPWM CLOSE is a failed close.
    CardSimFault fault;
    fault.kind = CardSimFault::Drop;
    fault.match = "SPWM CLOSE";
    sim->addFault(fault);
    EXPECT_FALSE(scanner->CloseLaser());
}

TEST_F(ScannerLines, SmallSlots)
{
    // Slots 1 and 2 hold a value. Any other index used here is accepted with true but stores
    // nothing and reads back as -1, so the answer of SetExtraValue does not tell whether the value
    // was kept.
    EXPECT_TRUE(scanner->SetExtraValue(1, 2.5));
    EXPECT_TRUE(scanner->SetExtraValue(2, -4));
    EXPECT_TRUE(scanner->SetExtraValue(0, 99));
    EXPECT_TRUE(scanner->SetExtraValue(3, 99));
    EXPECT_EQ(scanner->GetExtraValue(1), 2.5);
    EXPECT_EQ(scanner->GetExtraValue(2), -4.0);
    EXPECT_EQ(scanner->GetExtraValue(0), -1.0);
    EXPECT_EQ(scanner->GetExtraValue(3), -1.0);

    scanner->SetM48(65535);
    EXPECT_EQ(scanner->GetM48(), 65535);
    EXPECT_EQ(sim->mVariable(48), 65535);
    // GetM58 reads the card's variable, sign included, so a value set in the simulator comes
    // straight back.
    sim->setMVariable(58, -12);
    EXPECT_EQ(scanner->GetM58(), -12);

    EXPECT_TRUE(scanner->SetCorrectionOffset(0.1, 0.2));
    // This call sets the matrix only; the second head's offsets stay 0 and are not taken from the
    // first head's 0.1 and 0.2.
    EXPECT_TRUE(scanner->SetCorrection2(1, 0, 0, 1));
    EXPECT_TRUE(requests().contains("CSLT 1,1,0,0,1,0.1000,0.2000"));
    EXPECT_TRUE(requests().contains("CSLT 2,1,0,0,1,0.0000,0.0000"));

    // 16-bit field at 1000 counts per mm: -32.768 .. 32.767 mm.
    const struct
    {
        double mm;
        bool in16, in20;
    } field[] = {{32.767, true, true},   {32.768, false, true}, {-32.768, true, true}, {-32.7686, false, true},
                 {40, false, true},      {524.288, false, true}, {524.2886, false, false}, {qQNaN(), false, false}};
    // The two fields treat their upper end differently: 32.768 mm, 32768 counts, is already
    // outside the 16-bit field, while 524.288 mm, 524288 counts, still lies in the 20-bit one. A
    // value that is not a number is outside both.
    for (const auto &f : field) {
        EXPECT_EQ(scanner->IsInField(f.mm), f.in16) << f.mm;
        configure([](TOrvScanPara &p) { p.b20BitCoord = true; });
        EXPECT_EQ(scanner->IsInField(f.mm), f.in20) << f.mm;
        // Back to the 16-bit record, which the first check of the next round expects.
        configure([](TOrvScanPara &) {});
    }

    QString reply;
    ASSERT_TRUE(scanner->BeginBuffer(reply, true));
    QThread::msleep(30);
    scanner->EndBuffer();
    // The time runs from BeginBuffer to EndBuffer and so includes the sleep; the bound sits just
    // under 30 ms to allow for timer rounding.
    EXPECT_GE(scanner->GetElapsedSec(), 0.029);
    EXPECT_LT(scanner->GetElapsedSec(), 5.0);

    // Answers the x position in counts, 1.5 × 1000. The last check of this test uses this to see
    // which factor is in force.
    EXPECT_EQ(scanner->SetCurPos(1.5, 2), 1500.0);
    EXPECT_TRUE(scanner->SetValuePair(3, 4));
    EXPECT_TRUE(scanner->IsReady());
    EXPECT_FALSE(scanner->ReservedFlagA());
    EXPECT_FALSE(scanner->ReservedFlagB());
    EXPECT_EQ(scanner->ReservedValue(), 0);
    EXPECT_EQ(scanner->GetBufferLimit(), 180000);
    // The line-stream driver answers the same name, so the name cannot tell the two drivers apart.
    EXPECT_STREQ(scanner->GetName(), "MCC_ORV_SCAN");

    // Records other than type 2 change nothing.
    TOrvScanPara other = scanRecord();
    other.nType = 1;
    other.nCaliFactor = 5;
    EXPECT_FALSE(scanner->SetScanPara(other));
    TScannerPara base;
    EXPECT_FALSE(scanner->SetScanPara(base));
    // 1000 shows that the factor of 5 from the refused record was not taken over.
    EXPECT_EQ(scanner->SetCurPos(1, 0), 1000.0);
}

TEST_F(ScannerLines, NumbersIgnoreTheLocale)
{
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call, and the
    // name is needed again to restore the locale.
    const std::string saved = previous ? previous : "C";
    // German writes decimals with a comma, and a driver that formatted through the C locale would
    // send 1,2500, which is not the number meant. Where the locale is not installed the test
    // proves nothing and is skipped.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(begin());
    TScanMarkPara m;
    m.fJumpSpeed = 1.5;
    scanner->SetMarkPara(m);
    scanner->JumpTo(1.25, -2.5);
    const Lines lines = flushed();
    // Restored once the lines are in hand, so that the locale, which belongs to the whole process,
    // does not carry over into later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_TRUE(lines.contains("G06D1.5"));
    EXPECT_TRUE(lines.contains("G01X1.2500Y-2.5000"));
}
