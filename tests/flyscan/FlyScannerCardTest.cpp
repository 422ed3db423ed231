// The scanner's card set-up: the galvo buffer, correction files, the laser
// and its pulse train, and the card object the tests lend the library.

#include "FlyScannerFixture.h"

#include "NumericLocale.h"
#include "VarnokTest.h"

#include <QFile>
#include <clocale>
#include <cmath>
#include <limits>

using Lines = QList<QByteArray>;

namespace {
// The line that sets one scan head's correction: head number, four matrix values with 16 decimals,
// then the X and Y offset with 4. This is the identity with no offset. The spelling must match to
// the digit, because the tests compare whole requests.
const QByteArray kIdentity1 = "CSLT 1,1.0000000000000000,0.0000000000000000,0.0000000000000000,"
                              "1.0000000000000000,0.0000,0.0000";
const QByteArray kIdentity2 = "CSLT 2,1.0000000000000000,0.0000000000000000,0.0000000000000000,"
                              "1.0000000000000000,0.0000,0.0000";
// The requests from BeginBuffer up to the opening of the buffer, in the order the card must get
// them: &2 carries motors 9 and 10 for one head, &3 carries 11 and 12 for the other. The 1000 is
// the nCaliFactor the fixture puts in the record.
const Lines kAxisSetUp = {"close gmbuf", "&2", "I902=4", "#9->1000X", "I1002=5", "#10->1000Y",
                          "&3", "I1102=4", "#11->1000X", "I1202=5", "#12->1000Y", "open gmbuf"};
} // namespace

TEST_F(FlyScannerTest, BeginBufferSetsUpBothHeadsAndStartsTheBuffer)
{
    // Drops whatever SetUp caused to be logged, so the comparison of the full list sees
    // BeginBuffer alone.
    sim->clearLog();
    ASSERT_TRUE(scanner.BeginBuffer());
    // These follow the opening of the buffer. G12 gives the pulse's on and off time in
    // microseconds: 50 kHz is a period of 20, and a share of 0 percent splits it into 0 and 20.
    const Lines tail{kIdentity1, kIdentity2, "G12X0Y20", "RL", "R"};
    EXPECT_EQ(requests(), kAxisSetUp + tail);
    EXPECT_TRUE(sim->galvoBufferOpen());
    EXPECT_EQ(scanner.GetLineCount(), 0);
    EXPECT_EQ(sim->motorCountsPerUnit(9), 1000);

    // A card that refuses the buffer gets nothing further.
    sim->clearLog();
    // The fault answers one request, the opening itself. The expected list then ends with "open
    // gmbuf", so neither the corrections nor the pulse line may follow a refusal.
    sim->addFault(replyWith("[ERR]", "open gmbuf"));
    EXPECT_FALSE(scanner.BeginBuffer());
    EXPECT_EQ(requests(), kAxisSetUp);
}

TEST_F(FlyScannerTest, OpenLoadsBothCorrectionFilesAndReadsThePolarity)
{
    para.szCorFile = QFile::encodeName(VarnokTest::writeFile("head1.cor", QByteArray(16900, '\0'))).toStdString();
    para.szCorFile2 = QFile::encodeName(VarnokTest::writeFile("head2.cor", QByteArray(16900, '\0'))).toStdString();
    para.nLaserCtrlMode = 0;
    ASSERT_TRUE(scanner.SetScanPara(para));
    sim->setIVariable(30, 0);
    // The downloads are counted as a difference, one for each correction file.
    const int downloads = sim->downloadCount();
    EXPECT_TRUE(scanner.Open());
    EXPECT_EQ(sim->downloadCount(), downloads + 2);
    EXPECT_TRUE(sim->correctionTable(1).startsWith("T:D2,1,"));
    EXPECT_TRUE(sim->correctionTable(2).startsWith("T:D2,2,"));
    Lines after;
    const Lines seen = requests();
    // Skips the download traffic by copying from the first "&2" on. If that line is absent,
    // indexOf gives -1, the loop doesn't run, and the comparison below fails on an empty list.
    for (int i = seen.indexOf(QByteArray("&2")); i >= 0 && i < seen.size(); ++i)
        after << seen.at(i);
    EXPECT_EQ(after, (Lines{"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5", "i30", "SPWM MODE"}));
    EXPECT_EQ(scanner.m_laserPolarity, 0);

    // The active level read decides the switching values.
    sim->clearLog();
    // With polarity 0, mode 0 switches M43 to 0 for on and 1 for off, the reverse of the mode
    // table in the next test. In both directions the level is set before the SPWM line.
    EXPECT_TRUE(scanner.OpenLaser());
    EXPECT_TRUE(scanner.CloseLaser());
    EXPECT_EQ(requests(), (Lines{"SPWM 50000,0.000000", "M43=0", "SPWM OPEN", "M43=1", "SPWM CLOSE"}));

    // A missing file fails the opening, though the rest is set up.
    para.szCorFile2 = "/nonexistent/head2.cor";
    // The record is accepted with a path that doesn't exist; the file matters first in Open.
    ASSERT_TRUE(scanner.SetScanPara(para));
    sim->clearLog();
    EXPECT_FALSE(scanner.Open());
    EXPECT_TRUE(requests().contains("SPWM MODE"));
}

TEST_F(FlyScannerTest, LaserSwitchingFollowsTheControlMode)
{
    // Open isn't called here, so no polarity is read from the card and 1 means on. Mode 3 has no
    // switching line of its own and relies on SPWM alone.
    struct Case
    {
        int mode;
        Lines on, off;
    } cases[] = {
        {0, {"M43=1", "SPWM OPEN"}, {"M43=0", "SPWM CLOSE"}},
        {1, {"M40=1", "SPWM OPEN"}, {"M40=0", "SPWM CLOSE"}},
        {2, {"FLC PA,1", "SPWM OPEN"}, {"FLC PA,0", "SPWM CLOSE"}},
        {3, {"SPWM OPEN"}, {"SPWM CLOSE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        para.nLaserCtrlMode = c.mode;
        ASSERT_TRUE(scanner.SetScanPara(para));
        sim->clearLog();
        EXPECT_TRUE(scanner.OpenLaser());
        // OpenLaser sends the pulse setting ahead of the switching lines, so the pulse train is
        // defined before it starts.
        EXPECT_EQ(requests(), Lines{"SPWM 50000,0.000000"} + c.on);
        sim->clearLog();
        EXPECT_TRUE(scanner.Close());
        EXPECT_EQ(requests(), c.off);
    }
}

TEST_F(FlyScannerTest, PulseSettingsNeedAUsableFrequency)
{
    begin();
    // SetSpwmPara cannot store 0 any more; an old stored 0 still means 50 kHz.
    scanner.m_extra[3] = 0;
    // m_extra[3] holds the frequency in Hz and m_extra[4] the pulse share in percent.
    scanner.m_extra[4] = 0;
    EXPECT_TRUE(scanner.SendPulseSetting(false));
    EXPECT_EQ(requests(), (Lines{"SPWM 50000,0.000000"}));
    // The fallback is stored as well as sent, so later users of m_extra[3] see 50000 and not 0.
    EXPECT_EQ(scanner.m_extra[3], 50000);

    EXPECT_TRUE(scanner.SetSpwmPara(20000, 30, true));
    // 20000 Hz is a period of 50 microseconds; 30 percent of it is 15 on, which leaves 35 off.
    // SetSpwmPara queues this line in the packet, while SendPulseSetting talks to the card
    // directly.
    EXPECT_EQ(flushed(), (Lines{"G12X15Y35"}));
    sim->clearLog();
    EXPECT_TRUE(scanner.SendPulseSetting(false));
    EXPECT_EQ(requests(), (Lines{"SPWM 20000,30.000000"}));

    // The period is the inverse of the frequency, so zero, negative and non-finite values are
    // turned away before anything is stored or queued.
    for (double f : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(f);
        const int lines = scanner.GetLineCount();
        EXPECT_FALSE(scanner.SetSpwmPara(f, 30, true));
        EXPECT_EQ(scanner.GetLineCount(), lines);
        EXPECT_EQ(scanner.m_extra[3], 20000);
    }
    EXPECT_EQ(scanner.m_packetLength, NS_ORV_OFS2::MCC_ORV_SCANSDG::kPacketStart);
}

TEST_F(FlyScannerTest, CorrectionsM48AndExtraValues)
{
    sim->clearLog();
    EXPECT_TRUE(scanner.SetCorrection(0.5, -0.25, 0.125, 2));
    // Changing the second head's offset sends its whole line again, with the matrix still the
    // identity.
    EXPECT_TRUE(scanner.SetCorrectionOffset2(1.5, -2));
    EXPECT_TRUE(scanner.SetM48(12));
    EXPECT_EQ(requests(), (Lines{"CSLT 1,0.5000000000000000,-0.2500000000000000,0.1250000000000000,"
                                 "2.0000000000000000,0.0000,0.0000",
                                 "CSLT 2,1.0000000000000000,0.0000000000000000,0.0000000000000000,"
                                 "1.0000000000000000,1.5000,-2.0000",
                                 "M48=12"}));
    EXPECT_EQ(scanner.GetM48(), 12);
    sim->setMVariable(58, 77);
    EXPECT_EQ(scanner.GetM58(), 77);

    EXPECT_TRUE(scanner.SetExtraValue(2, 4.5));
    EXPECT_EQ(scanner.GetExtraValue(2), 4.5);
    EXPECT_EQ(scanner.GetExtraValue(3), -1);
    EXPECT_STREQ(scanner.GetName(), "MCC_ORV_SCAN");
    EXPECT_EQ(scanner.GetBufferLimit(), 180000);
}

TEST_F(FlyScannerTest, NumbersUseThePointWhateverTheLocale)
{
    NumericLocale german("de_DE.UTF-8");
    if (!german.active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Makes sure the comma is really in force; otherwise the checks below would pass without
    // testing anything.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    para.fJumpSpeed = 2.5;
    para.fLinearTransXO = 0.5;
    ASSERT_TRUE(scanner.SetScanPara(para));
    sim->clearLog();
    ASSERT_TRUE(scanner.BeginBuffer());
    ASSERT_TRUE(scanner.SetSpwmPara(30000, 12.5, true));
    ASSERT_TRUE(scanner.JumpTo(1.25, -2.5));
    ASSERT_TRUE(scanner.MarkTo(3.5, 0.75));
    ASSERT_TRUE(scanner.ArcToAngle(0, 0, 45));
    ASSERT_TRUE(scanner.FinishList());
    ASSERT_TRUE(scanner.SendPulseSetting(false));
    // Galvo lines have no commas of their own, so a comma here can come from a number. CSLT and
    // SPWM separate their fields with commas and are therefore compared as whole text further
    // down.
    for (const QByteArray &line : sim->galvoLines())
        EXPECT_FALSE(line.contains(',')) << line.constData();
    // 30000 Hz is a period of 33.3333 microseconds; 12.5 percent is 4.16667 on, and 29.1667 is
    // left off.
    EXPECT_TRUE(sim->galvoLines().contains("G12X4.16667Y29.1667"));
    EXPECT_TRUE(sim->galvoLines().contains("G06D2.5"));
    EXPECT_TRUE(sim->galvoLines().contains("G01X1.2500Y-2.5000"));
    EXPECT_TRUE(requests().contains("CSLT 1,1.0000000000000000,0.0000000000000000,0.0000000000000000,"
                                    "1.0000000000000000,0.5000,0.0000"));
    EXPECT_TRUE(requests().contains("SPWM 30000,12.500000"));
}

TEST(PelcardFlyMcc, NotConnectedItSendsNothingAndOpenBufferConnects)
{
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    ASSERT_NE(port, 0);
    // P110 and P210 are the machine zero in X and Y. OpenBuffer reads them, and ToMachineX adds
    // them: 12.5 + 1 = 13.5, and for Y -3 + 1 = -2.
    sim->setPVariable(110, 12.5);
    sim->setPVariable(210, -3);
    PelcardFlyMcc card(port);
    EXPECT_STREQ(static_cast<NS_ORV_OFS2::CDevice &>(card).GetName(), "PelcardFlyMcc");
    EXPECT_EQ(card.autoConnect, 1);

    char reply[50];
    EXPECT_FALSE(card.GetResponse(reply, sizeof reply, "ver"));
    EXPECT_FALSE(card.SendCommand("ver"));
    EXPECT_FALSE(card.SendLine("G01X1"));
    EXPECT_TRUE(card.IsBufferEmpty());
    EXPECT_TRUE(sim->requests().isEmpty());

    card.autoConnect = 0;
    EXPECT_FALSE(card.OpenBuffer());
    card.autoConnect = 1;
    ASSERT_TRUE(card.OpenBuffer());
    // The log hasn't been cleared since the simulator started, so this also shows that the attempt
    // with autoConnect off sent nothing.
    EXPECT_EQ(sim->requests(), (Lines{"P110", "P210", "P120", "P220", "open buffer"}));
    EXPECT_TRUE(sim->bufferOpen());
    EXPECT_DOUBLE_EQ(card.ToMachineX(1), 13.5);
    EXPECT_DOUBLE_EQ(card.ToMachineY(1), -2);
    double x = 0, y = 0;
    card.GetZero(&x, &y);
    EXPECT_DOUBLE_EQ(x, 12.5);
    EXPECT_DOUBLE_EQ(y, -3);

    // Once open, a second call exchanges nothing.
    sim->clearLog();
    EXPECT_TRUE(card.OpenBuffer());
    EXPECT_TRUE(sim->requests().isEmpty());

    EXPECT_TRUE(card.SendLine("G01X1"));
    EXPECT_TRUE(card.GetResponse(reply, sizeof reply, "ver"));
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    card.CloseBuffer();
    EXPECT_FALSE(card.IsBufferOpen());
    EXPECT_EQ(sim->requests().last(), QByteArray("close buffer"));
    EXPECT_FALSE(card.LoadCorFile("/nonexistent.cor", 1));
    // This test has no fixture to close slot 1 for it, and the slot is shared by the whole
    // process.
    mcc_close(1);
}
