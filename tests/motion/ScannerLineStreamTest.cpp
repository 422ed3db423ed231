// The line-stream scanner driver against the simulated card: its short
// set-up, its lines (laser-on offset, no jump delays, no corner delays),
// laser switching, framing, the busy poll on card 1 and a streamed job.

#include "ScannerFixture.h"

#include "common/ProgramFolder.h"
#include "motion/MCC_ORV_SCAN.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <climits>
#include <tuple>

namespace {

using Lines = QList<QByteArray>;

} // namespace

// Runs the line-stream driver in the fixture written for MCC_ORV_SCANSDG. The pointer keeps the
// base type, so calls reach this driver through its overrides. The program folder is a fresh
// temporary directory, which lets a test prove that no files were written.
class ScannerLineStream : public ScannerFixture
{
protected:
    void SetUp() override
    {
        ScannerFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        qputenv("VARNOK_APP_DIR", appDir.path().toUtf8());
        // Replacing the pointer destroys the scanner the base fixture built, and its sender thread
        // may take a moment longer to end. The new scanner needs its own record and Init, and the
        // log is emptied again to drop those requests.
        scanner = std::make_unique<MCC_ORV_SCAN>();
        ASSERT_TRUE(scanner->SetScanPara(scanRecord()));
        ASSERT_TRUE(scanner->Init());
        sim->clearLog();
    }
    void TearDown() override
    {
        // The scanner is gone and the card closed before the environment variable, which belongs
        // to the whole process, returns to its former value.
        ScannerFixture::TearDown();
        qputenv("VARNOK_APP_DIR", savedAppDir);
    }
    // Earlier faults are removed first, so one scripted answer is in force at a time.
    void reply(const QByteArray &match, const QByteArray &text)
    {
        sim->clearFaults();
        sim->addFault(CardSimFault::answer(match, text));
    }
    // The lines an action queues, after whatever it needs first.
    Lines linesOf(const std::function<void()> &prepare, const std::function<void()> &act)
    {
        // An empty list here makes the caller's comparison fail wherever it expects lines.
        if (!begin())
            return {};
        prepare();
        scanner->SendLine("=BEGIN=");
        act();
        const Lines lines = flushed();
        // Cuts between the two markers. If the first marker did not arrive, indexOf gives -1 and
        // the whole list is returned, which shows up in the comparison.
        return lines.mid(lines.indexOf("=BEGIN=") + 1);
    }

    QTemporaryDir appDir;
    // Read when the fixture is constructed, before SetUp changes the variable.
    const QByteArray savedAppDir = qgetenv("VARNOK_APP_DIR");
};

TEST_F(ScannerLineStream, InitSendsTheShortSetUpAndStartsOneSender)
{
    auto fresh = std::make_unique<MCC_ORV_SCAN>();
    ASSERT_TRUE(fresh->SetScanPara(scanRecord()));
    // Level 0 would turn the laser switching round in a driver that reads it. CloseLaser below
    // still sends M43=0, so the setting has no effect here.
    sim->setIVariable(30, 0);
    // Senders that SetUp ended may still be leaving: count once the process is still.
    int threads = 0;
    // Two counts 20 ms apart must agree. The later checks compare with this number exactly, and a
    // thread still ending would spoil them.
    ASSERT_TRUE(waitFor([&] {
        threads = threadCount();
        QThread::msleep(20);
        return threads == threadCount();
    }));
    EXPECT_TRUE(fresh->Init());
    EXPECT_EQ(requests(), (Lines{"&2", "I902=4", "I1002=5", "SPWM MODE"}));
    EXPECT_EQ(threadCount(), threads + 1);
    // A second Init must reuse the running sender instead of starting another.
    EXPECT_TRUE(fresh->Init());
    EXPECT_EQ(threadCount(), threads + 1);
    // The output level is never read: it stays active high.
    sim->clearLog();
    fresh->CloseLaser();
    EXPECT_EQ(requests(), (Lines{"M43=0", "SPWM CLOSE"}));
    fresh.reset();
    // Polled because the thread count may drop only some time after the object is gone.
    EXPECT_TRUE(waitFor([&] { return threadCount() == threads; }));

    MCC_ORV_SCAN withoutCard;
    EXPECT_FALSE(withoutCard.Init());
    EXPECT_STREQ(withoutCard.GetName(), "MCC_ORV_SCAN");
}

// Each delay has its own value, so a line shows which setting it came from: M1D120 is the laser-on
// delay of 100 plus the offset of 20, and G04D20 is the polygon delay. The jump delay of 300 must
// not appear anywhere.
TEST_F(ScannerLineStream, LinesWithTheLaserOnOffsetAndWithoutJumpOrCornerDelays)
{
    configure([](TOrvScanPara &p) {
        p.nLaserOnDelay = 100;
        p.nLaserOffDelay = 50;
        p.nMarkDelay = 30;
        p.nJumpDelay = 300;
        p.nMinJumpDelay = 100;
        p.nJumpLengthLimit = 5000;
        p.nPolygonDelay = 20;
        p.bCornerDelay = true; // kept, not used
        p.bDualLaser = true;   // no second laser here
        p.fJumpSpeed = 4;
    });
    scanner->SetLaserOnDelayOffset(20);
    auto none = [] {};
    // The arc turns about a point half a millimetre above its start, which gives I0 and J0.5,
    // centre minus start.
    const double end[] = {2, 2}, start[] = {2, 1}, centre[] = {2, 1.5};

    EXPECT_EQ(linesOf(none,
                      [&] {
                          scanner->JumpTo(1, 0);
                          scanner->MarkTo(2, 0);
                          scanner->MarkTo(2, 1);
                      }),
              (Lines{"M2D50", "G04D30", "G06D4", "G01X1.0000Y0.0000", "G06D0", "M1D120", "G01X2.0000Y0.0000",
                     "G04D20", "G01X2.0000Y1.0000", "G04D20"}));
    EXPECT_EQ(linesOf([&] { scanner->JumpTo(2, 1); }, [&] { scanner->ArcTo(end, start, centre, true); }),
              (Lines{"M1D120", "G02X2.0000Y2.0000I0.0000J0.5000", "G04D20"}));
    // A rapid mark switches the laser on like any other but gets no polygon delay after it.
    EXPECT_EQ(linesOf([&] { scanner->JumpTo(2, 1); }, [&] { scanner->MarkToRapid(3, 1); }),
              (Lines{"M1D120", "G00X3.0000Y1.0000"}));
    // The pulse uses bare M1 and M2, so neither the laser delays nor the offset lengthen its 40.
    EXPECT_EQ(linesOf(none,
                      [&] {
                          scanner->LaserOff();
                          scanner->LaserPulse(40);
                      }),
              (Lines{"M2D50", "G04D30", "M1", "G04D40", "M2"}));

    // Full circles get no polygon delay; any other sweep does.
    const struct
    {
        double sweep;
        bool delay;
    } arcs[] = {{360, false}, {-360, false}, {400, false}, {359, true}, {-90, true}, {0, true}};
    for (const auto &a : arcs) {
        SCOPED_TRACE(a.sweep);
        const Lines lines = linesOf([&] { scanner->JumpTo(2, 1); }, [&] { scanner->ArcToAngle(2, 0, a.sweep); });
        // Three lines are laser-on, arc and delay; a full circle drops the last one.
        ASSERT_EQ(lines.size(), a.delay ? 3 : 2);
        EXPECT_EQ(lines[0], QByteArray("M1D120"));
        if (a.delay) {
            EXPECT_EQ(lines[2], QByteArray("G04D20"));
        }
    }
    scanner->SetLaserOnDelayOffset(INT_MAX); // saturates, never wraps
    EXPECT_EQ(linesOf([&] { scanner->JumpTo(0, 0); }, [&] { scanner->MarkTo(1, 1); }).first(),
              QByteArray("M1D2147483647"));
}

TEST_F(ScannerLineStream, LaserSwitchingAndSmallSlots)
{
    EXPECT_TRUE(scanner->OpenLaser());
    // Opening sends no output switch such as M43=1, although closing does send M43=0.
    EXPECT_EQ(requests(), (Lines{"SPWM 50000,0.000000", "SPWM OPEN"}));

    const struct
    {
        int mode;
        Lines close;
    } cases[] = {
        {0, {"M43=0", "SPWM CLOSE"}},     {1, {"M40=0", "SPWM CLOSE"}}, {2, {"FLC PA,0", "SPWM CLOSE"}},
        {3, {"SPWM CLOSE"}},               {0x10001, {"M40=0", "SPWM CLOSE"}}, // the low 16 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        configure([&](TOrvScanPara &p) { p.nLaserCtrlMode = c.mode; });
        sim->clearLog();
        // The refused SPWM CLOSE is still sent and logged, but does not turn the answer of
        // CloseLaser to false.
        reply("SPWM CLOSE", "[ERR]");
        EXPECT_TRUE(scanner->CloseLaser());
        EXPECT_EQ(requests(), c.close);
    }
    sim->clearFaults();

    // One laser only: the second-laser flag is not read.
    scanner->SetSpwmPara(10, 4, 2, true, 0);
    int f = 0, w1 = 0, w2 = 0;
    scanner->GetSpwmPara(&f, &w1, &w2);
    EXPECT_EQ(std::make_tuple(f, w1, w2), std::make_tuple(50000, 4, 2));

    // The card holds 7 but GetM58 answers 0 without asking. The second head's corrections are
    // refused the same way, before any request.
    sim->setMVariable(58, 7);
    sim->clearLog();
    EXPECT_EQ(scanner->GetM58(), 0);
    EXPECT_FALSE(scanner->SetCorrection2(1, 0, 0, 1));
    EXPECT_FALSE(scanner->SetCorrectionOffset2(1, 2));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(scanner->SetCorrectionOffset(1, 2));
    EXPECT_EQ(requests(), Lines{"CSLT 1,1,0,0,1,1.0000,2.0000"});

    // No recording: markers are lines like any other.
    ASSERT_TRUE(begin());
    for (const char *text : {"NewFile", "Block1", "CloseFile", "BufferStart:abc"})
        EXPECT_TRUE(scanner->NewFile(QString::fromLatin1(text)));
    EXPECT_EQ(scanner->GetLineCount(), 4);
    EXPECT_EQ(flushed(), (Lines{"NewFile", "Block1", "CloseFile", "BufferStart:abc"}));
    EXPECT_FALSE(QDir(programFolder() + QStringLiteral("/Cnclog")).exists());
}

TEST_F(ScannerLineStream, BufferFramingForOneHead)
{
    configure([](TOrvScanPara &p) {
        p.fLinearTransXO = 1.5;
        p.fLinearTransYO = -0.25;
        // Set so that a second CSLT line would show up if this driver served a second head.
        p.f2LinearTransXO = 3;
    });
    scanner->SetSpwmPara(10, 4, 0, false, 0);
    QString text;
    ASSERT_TRUE(scanner->BeginBuffer(text, false));
    EXPECT_EQ(text, QStringLiteral("G0"));
    // The old buffer is closed and the motors are scaled before the new one is opened; correction,
    // pulse widths and start follow. G12 carries on and off time: 4, and 20 - 4 = 16.
    EXPECT_EQ(requests(), (Lines{"close gmbuf", "&2", "I902=4", "#9->1000X", "I1002=5", "#10->1000Y", "open gmbuf",
                                 "CSLT 1,1,0,0,1,1.5000,-0.2500", "G12X4.000000Y16.000000", "RL", "R"}));
    EXPECT_EQ(scanner->GetLineCount(), 0);

    // The wait scale is 1 while the elapsed time is measured and goes back to 0 afterwards.
    KWait::setTimeScale(1.0);
    QThread::msleep(30);
    sim->clearLog();
    scanner->EndBuffer();
    EXPECT_EQ(requests(), (Lines{"close gmbuf", "&1"}));
    EXPECT_GE(scanner->GetElapsedSec(), 0.03);
    EXPECT_LT(scanner->GetElapsedSec(), 10.0);
    KWait::setTimeScale(0.0);

    // Streaming mode opens the list with G81.
    scanner->SetStreamMode(true, false);
    ASSERT_TRUE(begin());
    scanner->SendLine("=END=");
    scanner->FinishList();
    // Only the first two lines are compared, because FinishList queues more after the marker.
    EXPECT_EQ(sim->galvoLines().mid(0, 2), (Lines{"G81", "=END="}));
    scanner->SetStreamMode(false, true);

    // "open gmbuf" refused: nothing after it.
    reply("open gmbuf", "[ERR]");
    sim->clearLog();
    EXPECT_FALSE(scanner->BeginBuffer(text, true));
    EXPECT_EQ(text, QStringLiteral("[ERR]"));
    EXPECT_EQ(requests().last(), QByteArray("open gmbuf"));
}

// The reply is split at commas. An idle answer with all its fields ends the buffer, while the
// shortened "0,I" counts as busy, so an incomplete answer cannot end a job. The padded case is 495
// characters long, so a reader with a short buffer would lose its 6.
TEST_F(ScannerLineStream, QueryBufferAsksCardOneForUpTo499Characters)
{
    configure([](TOrvScanPara &p) { p.nCardNo = 2; }); // not read: card 1 is asked
    const QByteArray longFourth = "0,I,5," + QByteArray(60, '0') + "4,R";
    const struct
    {
        QByteArray reply;
        bool busy;
        int third, fourth, fifth;
    } cases[] = {
        {longFourth, false, 5, 4, 1},
        {"0,B," + QByteArray(490, ' ') + "6", true, 6, -7, -7},
        {"0,I,0,0,R", false, 0, 0, 1},
        {"0,I", true, -7, -7, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.left(20).constData());
        // A new buffer for each case, since an idle answer ends it; begin also empties the log, so
        // an &1 found below comes from QueryBuffer.
        ASSERT_TRUE(begin());
        reply("PR", c.reply);
        // -7 appears in no reply, so it marks a result that was left untouched.
        int third = -7, fourth = -7, fifth = -7;
        EXPECT_EQ(scanner->QueryBuffer(&third, &fourth, &fifth), c.busy);
        EXPECT_EQ(std::make_tuple(third, fourth, fifth), std::make_tuple(c.third, c.fourth, c.fifth));
        EXPECT_EQ(requests().contains("&1"), !c.busy); // EndBuffer ran
    }
}

TEST_F(ScannerLineStream, StreamedJobRunsThroughItsSender)
{
    sim->setGalvoDrainRate(1e7);
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    scanner->JumpTo(0, 0);
    // Fills the list to 3000 lines with marks on a 20 by 20 grid, well inside the field so that
    // none is clamped into a jump.
    for (int i = 0; scanner->GetLineCount() < 3000; ++i)
        scanner->MarkTo(i % 20, (i / 20) % 20);
    scanner->FinishList();
    // This marker line is what sets the streamed transfer going; the two waits follow it from the
    // BSG request to the idle answer.
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("BufferStart:1")));
    ASSERT_TRUE(waitFor([this] { return requests().contains("BSG"); }));
    ASSERT_TRUE(waitFor([this] { return !scanner->QueryBuffer(nullptr, nullptr, nullptr); }));
    EXPECT_EQ(sim->galvoLines().size(), scanner->GetLineCount());
    EXPECT_TRUE(sim->galvoLines().contains("G82"));
    const Lines r = requests();
    // Collects the first four requests from BSM on, leaving out the PR polls, whose number depends
    // on timing. Without a BSM the list stays empty and the comparison fails.
    Lines start;
    for (int i = r.indexOf("BSM"); i >= 0 && i < r.size() && start.size() < 4; ++i)
        if (r[i] != "PR")
            start.append(r[i]);
    EXPECT_EQ(start, (Lines{"BSM", "R", "BSG", "R"}));
}
