// Jumps, marks and arcs as the card's galvo buffer receives them.

#include "FlyScannerFixture.h"

#include "flyscan/TScanMarkPara.h"

#include <cmath>
#include <vector>

using Lines = QList<QByteArray>;

// MarkTo scales millimetres by 1000, moves half a count away from zero and truncates, then prints
// the count divided by 1000. So 1.23456 becomes 1234.56, then 1235.06, then 1235, and prints as
// 1.2350.
TEST_F(FlyScannerTest, CoordinatesBecomeCountsAndPrintAsCountsPerMm)
{
    begin();
    struct Case
    {
        double x;
        int noClamp;
        // What MarkTo must return for the point.
        bool inRange;
        const char *line;
    } cases[] = {
        {32.7674, 0, true, "G01X32.7670Y0.0000"},  // 32767 counts, the top of the range
        {-0.0004, 0, true, "G01X0.0000Y0.0000"},   // trunc(-0.4 - 0.5) is 0
        {-32.7684, 0, true, "G01X-32.7680Y0.0000"}, // trunc(-32768.4 - 0.5), the bottom
        {1.23456, 0, true, "G01X1.2350Y0.0000"},    // rounded to whole counts
        {40, 1, true, "G01X40.0000Y0.0000"},        // no range without clamping
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        scanner.SetNoClamp(c.noClamp);
        sim->clearGalvoLines();
        EXPECT_EQ(scanner.MarkTo(c.x, 0), c.inRange);
        // The first mark also switches the laser on, so the move is looked for as the last line
        // and not the first.
        EXPECT_EQ(flushed().last(), QByteArray(c.line));
    }

    // The last case left clamping off, yet IsInRange still judges by the count range: 32767 fits
    // and 32768 doesn't. NaN counts as out of range.
    EXPECT_TRUE(scanner.IsInRange(32.767));
    EXPECT_FALSE(scanner.IsInRange(32.768));
    EXPECT_FALSE(scanner.IsInRange(std::nan("")));
}

TEST_F(FlyScannerTest, OutOfRangeMarksJumpToTheClampedPoint)
{
    begin();
    EXPECT_FALSE(scanner.MarkTo(32.768, 0));
    // 32.768 mm is 32768 counts, one too many. The mark turns into a full jump: laser off, wait,
    // jump speed, move, wait, mark speed. The numbers are 0 because the record's delays and speeds
    // were left unset.
    EXPECT_EQ(flushed(), (Lines{"M2D0", "G04D0", "G06D0", "G01X32.7670Y0.0000", "G04D0", "G06D0"}));
    // The position kept, in counts, is the clamped point and not the one asked for, so the next
    // move starts from where the mirrors are sent.
    EXPECT_EQ(scanner.m_curX, 32767);

    sim->clearGalvoLines();
    EXPECT_FALSE(scanner.JumpTo(-50, 1));
    // Index 3 is the move within the six lines of a jump.
    EXPECT_EQ(flushed().at(3), QByteArray("G01X-32.7680Y1.0000"));

    // A rapid mark out of range jumps too, but answers true.
    sim->clearGalvoLines();
    EXPECT_TRUE(scanner.MarkToRapid(0, 40));
    EXPECT_EQ(flushed().at(3), QByteArray("G01X0.0000Y32.7670"));
    EXPECT_EQ(scanner.m_curY, 32767);
    sim->clearGalvoLines();
    EXPECT_TRUE(scanner.MarkToRapid(1, 2));
    // The jump before switched the laser off, so this mark has to switch it on again. A rapid mark
    // moves with G00 instead of G01.
    EXPECT_EQ(flushed(), (Lines{"M1D0", "G00X1.0000Y2.0000"}));
}

TEST_F(FlyScannerTest, ArcsGoFromTheCurrentPointAboutTheCentre)
{
    begin();
    // The arc takes its start from the current point, so that has to be known first; sent() then
    // clears the jump's lines away.
    ASSERT_TRUE(scanner.JumpTo(10, 0));
    sent();
    // 400 degrees is the full circle, clockwise; I and J are centre minus start.
    EXPECT_TRUE(scanner.ArcToAngle(0, 0, 400));
    EXPECT_EQ(flushed(), (Lines{"M1D0", "G02X10.0000Y0.0000I-10.0000J0.0000"}));

    sim->clearGalvoLines();
    EXPECT_TRUE(scanner.ArcToAngle(0, 0, -90)); // counter-clockwise a quarter
    // The laser is still on from the circle, so no M1 line comes first. A quarter turn
    // counter-clockwise takes (10, 0) to (0, 10), with the same centre offsets.
    EXPECT_EQ(flushed(), (Lines{"G03X0.0000Y10.0000I-10.0000J0.0000"}));
    EXPECT_EQ(scanner.m_curX, 0);
    EXPECT_EQ(scanner.m_curY, 10000);

    sim->clearGalvoLines();
    // 0.00005 degrees is about 8.7e-7 rad.
    EXPECT_TRUE(scanner.ArcToAngle(0, 0, 0.5e-4)); // below 1e-6 rad: a line
    EXPECT_EQ(flushed(), (Lines{"G01X0.0000Y10.0000"}));

    // A centre out of range or a radius the card cannot take queues nothing.
    const int lines = scanner.GetLineCount();
    EXPECT_FALSE(scanner.ArcToAngle(40, 0, 90));
    // This centre is itself within range at -32700 counts, so it is the radius check that refuses
    // it. From (0, 10) the distance is the root of 32.7² + 42.7², about 53.8 mm.
    EXPECT_FALSE(scanner.ArcToAngle(-32.7, -32.7, 90)); // about 54000 counts away
    EXPECT_EQ(scanner.GetLineCount(), lines);
    EXPECT_EQ(scanner.m_packetLength, NS_ORV_OFS2::MCC_ORV_SCANSDG::kPacketStart);
}

TEST_F(FlyScannerTest, ArcAsLinesMarksChordsAndRefusesUnusableTolerances)
{
    begin();
    ASSERT_TRUE(scanner.JumpTo(10, 0));
    // ArcAsLines takes centre, start, angle and tolerance. The angle is in radians and positive
    // means counter-clockwise, the opposite of ArcToAngle.
    sent();
    // Quarter circle, counter-clockwise: chords within 0.1 mm, ending on (0, 10).
    EXPECT_TRUE(scanner.ArcAsLines(0, 0, 10, 0, M_PI / 2, 0.1));
    const Lines lines = flushed();
    // A chord strays from the circle by r(1 - cos a), where a is half its angle. For r = 10 and
    // 0.1 mm, a is acos(0.99) = 0.1415, so a chord spans 0.283 rad and the quarter needs 5.55,
    // rounded up to 6.
    const int chords = int(std::ceil((M_PI / 2) / (2 * std::acos(9.9 / 10))));
    ASSERT_EQ(lines.size(), chords + 1); // "M1D0" and the chords
    EXPECT_EQ(lines.first(), QByteArray("M1D0"));
    EXPECT_EQ(lines.last(), QByteArray("G01X0.0000Y10.0000"));

    struct Case
    {
        // Refused in turn: a radius of 0, a tolerance of zero, a negative one, and one larger than
        // the diameter of 20, for which 1 - 25/10 is no cosine.
        double startX, tolerance;
    } refused[] = {{0, 0.1}, {10, 0}, {10, -1}, {10, 25}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.tolerance);
        const int count = scanner.GetLineCount();
        EXPECT_FALSE(scanner.ArcAsLines(0, 0, c.startX, 0, M_PI, c.tolerance));
        EXPECT_EQ(scanner.GetLineCount(), count);
    }
    EXPECT_EQ(scanner.m_packetLength, NS_ORV_OFS2::MCC_ORV_SCANSDG::kPacketStart);
}

TEST_F(FlyScannerTest, ShortJumpsWaitLessAndMarksSwitchTheLaserOnOnce)
{
    // Jump delay, minimum jump delay, mark delay and laser-off dwell come out ten times larger in
    // G04 lines, so 100 gives D1000 and 4 gives D40. The laser delays go into M1 and M2 unscaled.
    para.nJumpDelay = 100;
    para.nMinJumpDelay = 20;
    para.nJumpLengthLimit = 100;
    para.nLaserOnDelay = 7;
    para.nLaserOffDelay = 3;
    para.nLaserOffDwell = 4;
    para.nMarkDelay = 2;
    ASSERT_TRUE(scanner.SetScanPara(para));
    NS_ORV_OFS2::TScanMarkPara mark;
    mark.fMarkSpeed = 1.5;
    mark.fJumpSpeed = 2500;
    mark.nJumpDelay = 100;
    mark.nLaserOnDelay = 7;
    mark.nLaserOffDelay = 3;
    mark.nLaserOffDwell = 4;
    mark.nMarkDelay = 2;
    ASSERT_TRUE(scanner.SetMarkPara(mark));
    begin();

    EXPECT_TRUE(scanner.JumpTo(0.05, 0)); // 50 counts: (1000 - 200) * 50 / 100 + 200 + 5
    EXPECT_TRUE(scanner.MarkTo(1, 0));
    // The laser is already on, so the second mark sends no M1, just the move and the mark delay.
    EXPECT_TRUE(scanner.MarkTo(1, 1));
    EXPECT_TRUE(scanner.JumpTo(11, 1)); // 10000 counts: the full delay
    EXPECT_EQ(flushed(), (Lines{"M2D3", "G04D40", "G06D2500", "G01X0.0500Y0.0000", "G04D605", "G06D1.5",
                                "M1D7", "G01X1.0000Y0.0000", "G04D20", "G01X1.0000Y1.0000", "G04D20",
                                "M2D3", "G04D40", "G06D2500", "G01X11.0000Y1.0000", "G04D1000", "G06D1.5"}));
}

TEST_F(FlyScannerTest, WithoutClampingTheFirstJumpKeepsTheLaserState)
{
    scanner.SetNoClamp(1);
    ASSERT_TRUE(scanner.BeginBuffer());
    // With clamping off, the first jump in a buffer begins with G81 in place of the laser-off line
    // and its wait; the second jump has the usual six lines.
    EXPECT_TRUE(scanner.JumpTo(1, 0));
    EXPECT_TRUE(scanner.JumpTo(2, 0));
    EXPECT_EQ(flushed(), (Lines{"G81", "G06D0", "G01X1.0000Y0.0000", "G04D0", "G06D0", "M2D0", "G04D0", "G06D0",
                                "G01X2.0000Y0.0000", "G04D0", "G06D0"}));

    // Every new buffer has its first jump again.
    ASSERT_TRUE(scanner.BeginBuffer());
    sim->clearGalvoLines();
    EXPECT_TRUE(scanner.JumpTo(3, 0));
    EXPECT_EQ(flushed(), (Lines{"G81", "G06D0", "G01X3.0000Y0.0000", "G04D0", "G06D0"}));
}

TEST_F(FlyScannerTest, RecordsThatCannotWorkAreRefusedAndTheOldOneKept)
{
    NS_ORV_OFS2::TOrvScanPara wrongType = para;
    wrongType.nType = 1;
    // A different scale makes a half-accepted record visible: the jump below would then end at 500
    // counts instead of 1000.
    wrongType.nCaliFactor = 500;
    EXPECT_FALSE(scanner.SetScanPara(wrongType));
    NS_ORV_OFS2::TOrvScanPara noScale = para;
    // Counts are divided by the scale when printed, so 0 can't work.
    noScale.nCaliFactor = 0;
    EXPECT_FALSE(scanner.SetScanPara(noScale));
    begin();
    EXPECT_TRUE(scanner.JumpTo(1, 0));
    EXPECT_EQ(scanner.m_curX, 1000);
    EXPECT_EQ(flushed().at(3), QByteArray("G01X1.0000Y0.0000"));

    // A mirrored axis counts backwards and still prints millimetres.
    NS_ORV_OFS2::TOrvScanPara mirrored = para;
    mirrored.nCaliFactor = -1000;
    ASSERT_TRUE(scanner.SetScanPara(mirrored));
    sim->clearGalvoLines();
    EXPECT_TRUE(scanner.JumpTo(1, 0));
    // 1 mm times -1000 is -1000 counts; dividing by -1000 again for printing gives back 1.0000.
    EXPECT_EQ(scanner.m_curX, -1000);
    EXPECT_EQ(flushed().at(3), QByteArray("G01X1.0000Y0.0000"));
}
