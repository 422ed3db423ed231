// The galvo direction test through the cutter, the scanner and the simulated
// card: the travel limits, the correction lines, the analog power and the
// figure; and the cutter's buffered analog power and cut head.

#include "machineparams/CHardwareConfig.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"
#include "tests/lasers/RecordingScanner.h"
#include "tests/motion/GalvoCardFixture.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <gtest/gtest.h>

namespace {

// J is a jump and M a mark, each with its target. The two strokes between x 10 and 12 cross as an
// X at the end of the horizontal axis, and those above y 10 form a Y on the vertical one, so a
// swapped or mirrored axis can be seen in the marked figure. The last jump returns to the origin.
const QStringList figure{
    "J X-10.0000Y0.0000", "M X12.0000Y0.0000",  "J X12.0000Y4.0000", "M X10.0000Y-4.0000",
    "J X10.0000Y4.0000",  "M X12.0000Y-4.0000", "J X0.0000Y-10.0000", "M X0.0000Y10.0000",
    "M X-4.0000Y14.0000", "J X0.0000Y10.0000",  "M X4.0000Y14.0000",  "J X0.0000Y0.0000",
};

} // namespace

// The cutter's analog power as scanner lines, and its cut head.
TEST(GalvoSettings, BufferedAnalogPowerAndCutHead)
{
    class LineScanner : public RecordingScanner
    {
    public:
        bool SendLine(const char *line) override
        {
            // The bytes are copied, so the record does not depend on the caller's buffer after the
            // call.
            lines << QByteArray(line);
            return true;
        }
        QList<QByteArray> lines;
    } scanner;
    // instance() gives the address of the shared scanner pointer. Writing through it makes the
    // cutter talk to the local recorder, and it is set to null again before the recorder goes out
    // of scope.
    HIScanner::instance();
    *HIScanner::instance() = &scanner;
    // Mode 0 takes a percentage of the maximum voltage: 40 percent of 8 gives 3.2000. Mode 1 takes
    // volts. Head 1 is written as M13 and head 2 as M14, and "both" writes the two in that order.
    // A negative percentage gives 0, a negative voltage the maximum, and NaN gives 0 in either
    // mode.
    const struct
    {
        double value;
        bool both;
        int head;
        int mode;
        QList<QByteArray> lines;
    } rows[] = {
        {40, true, 1, 0, {"M13D3.2000", "M14D3.2000"}},
        {150, false, 1, 0, {"M13D8.0000"}},              // percent clamped to 100
        {-5, false, 2, 0, {"M14D0.0000"}},
        {std::nan(""), true, 1, 0, {"M13D0.0000", "M14D0.0000"}},
        {3.5, false, 2, 1, {"M14D3.5000"}},              // volts as they are
        {12, false, 1, 1, {"M13D8.0000"}},               // capped at the maximum
        {-1, false, 1, 1, {"M13D8.0000"}},
        {std::nan(""), false, 1, 1, {"M13D0.0000"}},
    };
    // The expected strings are worked out for a maximum of 8, so it is set before the first row.
    CHardwareConfig::instance()->setMaxAnalogVolt(8);
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.value << " " << r.both << " " << r.head << " " << r.mode);
        scanner.lines.clear();
        KCutter::instance()->setBufferedAnalogPower(r.value, r.both, r.head, r.mode);
        EXPECT_EQ(scanner.lines, r.lines);
    }
    *HIScanner::instance() = nullptr;

    KCutter *cutter = KCutter::instance();
    EXPECT_EQ(cutter->getCurCutHeadNo(), 1);
    // Any number but 2 selects head 1. Head 2 is selected again before asking for 3, so the
    // fallback has to change the head and cannot pass by leaving it alone. The loop ends on head
    // 1, where it began.
    for (const auto &[asked, head] : {std::pair{2, 2}, {1, 1}, {2, 2}, {3, 1}, {0, 1}}) {
        cutter->switchCutHead(asked);
        EXPECT_EQ(cutter->getCurCutHeadNo(), head) << asked;
    }
}

TEST_F(GalvoCard, DirectionTestMarksTheFigureWithTheSwitchesOff)
{
    KWait::setTimeScale(0.05);
    GalvoSettingParameter *p = galvo();
    // Each speed and delay has a number of its own, so every command in the stream can be traced
    // to one setting: 271 must come back as G04D271 and 161 as M2D161.
    p->setMarkSpeed(123);
    p->setJumpSpeed(4567);
    p->setJumpDelay(271);
    p->setLaserOnDelay(31);
    p->setLaserOffDelay(161);
    p->setMarkDelay(171);
    p->setPolygonDelay(23);
    // Two switches are on beforehand, so the command that turns them off differs from the one that
    // restores them.
    p->setGalvoCaliRvx(true);
    p->setGalvoCaliSwtXY(true);

    p->testCaliDirection();

    // Limits cleared first, the half field (25 mm at 810 bit/mm) last.
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_EQ(requests().mid(0, 8), limits(0));
    EXPECT_EQ(requests().mid(requests().size() - 8), limits(20250));
    EXPECT_EQ(sent("SGCP"), (QList<QByteArray>{sgcp(1, "SWT0 RVX0 RVY0"), sgcp(1, "SWT1 RVX1 RVY0")}));
    EXPECT_EQ(sent("#3D"), QList<QByteArray>{"#3D4.0000"});
    EXPECT_EQ(sent("#4D"), QList<QByteArray>{"#4D4.0000"});
    const QList<QByteArray> order = requests();
    // Order on the card: switches off, analog outputs set, buffer opened and closed, switches
    // restored. Restoring any earlier would mark part of the figure with the switches on.
    EXPECT_LT(order.indexOf(sgcp(1, "SWT0 RVX0 RVY0")), order.indexOf("#3D4.0000"));
    EXPECT_LT(order.indexOf("#4D4.0000"), order.indexOf("open gmbuf"));
    EXPECT_LT(order.indexOf("close gmbuf", order.indexOf("open gmbuf")), order.indexOf(sgcp(1, "SWT1 RVX1 RVY0")));

    // The buffered power heads the stream; the figure follows with the test's
    // speeds and delays.
    const QList<QByteArray> lines = (*sim)->galvoLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(0, 2), (QList<QByteArray>{"M13D4.0000", "M14D4.0000"}));
    // moves() is given the jump speed set above. The tests that leave the speed alone pass 5000.
    EXPECT_EQ(moves(4567), figure);
    for (const QByteArray line : {"G06D123", "G04D271", "M1D31", "M2D161", "G04D171", "G04D23"})
        EXPECT_TRUE(lines.contains(line)) << line.constData();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(GalvoCard, ConfirmationUsesTheSwitchesOfTheCurrentCutHead)
{
    KWait::setTimeScale(0.05);
    GalvoSettingParameter *p = galvo();
    // Only values of head 2 are changed, so they reach the card only if the current cut head
    // decides which set is sent. They show up below as KNX1.250 and RVY1.
    p->setGalvoCaliRvy2(true);
    p->setGalvoCaliKnx2(1.25);
    KCutter::instance()->switchCutHead(2);

    p->confirmationCaliDirection();

    const QByteArray head2 = "SGCP 2 BSX50.000 BSY50.000 LF50.000 KNX1.250 KPX1.000 KNY1.000 KPY1.000 DNX0.000 "
                             "DPX0.000 DNY0.000 DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY0.000 SWT0 RVX0 RVY1";
    // The same command goes out before and after the figure: unlike the direction test, the
    // confirmation marks with the switches as configured.
    EXPECT_EQ(sent("SGCP"), (QList<QByteArray>{head2, head2}));
    EXPECT_EQ(moves(5000), figure);
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
}

TEST_F(GalvoCard, RefusedBufferRestoresTheSwitchesAndLimits)
{
    KWait::setTimeScale(0.05);
    galvo()->setGalvoCaliRvx(true);
    galvo()->setGalvoCaliRvy(true);
    (*sim)->addFault(CardSimFault::answer("open gmbuf", "BUSY 7"));

    galvo()->testCaliDirection();

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
    // The box shows the card's own answer, word for word.
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("BUSY 7"));
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_TRUE(moves(5000).isEmpty()) << "nothing marked";
    // The head keeps its directions for the jobs that follow.
    ASSERT_FALSE(sent("SGCP").isEmpty());
    EXPECT_EQ(sent("SGCP").last(), sgcp(1, "SWT0 RVX1 RVY1"));
    const QList<QByteArray> order = requests();
    // Even when the buffer is refused, the switches are restored before the limits.
    EXPECT_LT(order.lastIndexOf(sgcp(1, "SWT0 RVX1 RVY1")), order.indexOf("I914=20250"));
}

// A card that answers its buffer is busy for ever, and one that does not
// answer at all: the test ends with the box, the galvo buffer closed and the
// settings restored; the busy card after the limit, the window kept alive.
class GalvoCardEnd : public GalvoCard
{
protected:
    void expectTheTestEnds(bool silent);
};

TEST_F(GalvoCardEnd, ACardThatNeverFinishesEndsTheTest)
{
    KWait::setTimeScale(0.05); // 30 s become 1.5 s
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "20");
    galvo()->setGalvoCaliSwtXY(true);
    (*sim)->addFault(CardSimFault::answer("PR", "5,B,0,0,R", -1));
    expectTheTestEnds(false);
}

TEST_F(GalvoCardEnd, ASilentCardEndsTheTestAtOnce)
{
    KWait::setTimeScale(0.05);
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "20");
    // This makes the restored command SWT1, which expectTheTestEnds looks for.
    galvo()->setGalvoCaliSwtXY(true);
    CardSimFault fault;
    fault.kind = CardSimFault::Silence;
    fault.match = "PR";
    // One unanswered request has to be enough. If the wait simply asked again, the card would
    // answer and no box would appear.
    fault.times = 1;
    (*sim)->addFault(fault);
    expectTheTestEnds(true);
}

// Runs the direction test against the fault its caller has added. The caller must have switched
// SWT on and left RVX and RVY off, as the restored command is matched in full.
void GalvoCardEnd::expectTheTestEnds(bool silent)
{

    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    // The counter only advances while the event loop runs, so it shows whether the wait inside the
    // test processes events.
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start();
    QElapsedTimer clock;
    clock.start();
    galvo()->testCaliDirection();
    const qint64 took = clock.elapsed();

    if (silent) {
        // A silent card must end the test before the limit, a busy one not before it. The limit is
        // scaled like the waits: 30 s at 0.05 are 1.5 s.
        EXPECT_LT(took, KWait::scaled(GalvoSettingParameter::directionTestTimeoutMs));
    } else {
        EXPECT_GE(took, KWait::scaled(GalvoSettingParameter::directionTestTimeoutMs));
        EXPECT_GT(ticks, 5) << "the window kept its events during the wait";
    }
    EXPECT_LT(took, kHangBoundMs);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("振镜方向测试超时！"));
    const QList<QByteArray> order = requests();
    // The last close counts, and it has to come before the switches and the limits are restored.
    const int closed = order.lastIndexOf("close gmbuf");
    const int restored = order.lastIndexOf(sgcp(1, "SWT1 RVX0 RVY0"));
    EXPECT_GT(closed, order.indexOf("open gmbuf"));
    EXPECT_GT(restored, closed);
    EXPECT_GT(order.indexOf("I914=20250"), restored);
    EXPECT_EQ(limitCommands(), limits(0) + limits(20250));
    EXPECT_FALSE((*sim)->galvoBufferOpen());
}
