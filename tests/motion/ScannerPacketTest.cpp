// Packing of galvo lines into packets "$nnnn|…|", on a card object that
// records what it is given.

#include "RecordingCard.h"

#include "common/KWait.h"
#include "motion/MCC_ORV_SCANSDG.h"

#include <gtest/gtest.h>

namespace {

// Each case gets a scanner already set up on a recording card, so what a test reads back comes
// from its own calls alone.
class ScannerPackets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The time scale belongs to KWait, not to this object, so TearDown must put back 1.0 or
        // later tests in the process would run with scaled waits.
        KWait::setTimeScale(0.0);
        ASSERT_TRUE(configure(true));
    }
    void TearDown() override { KWait::setTimeScale(1.0); }
    // Also called in mid-test to start over with an open buffer. The recordings are cleared last,
    // which keeps whatever the setup sent out of the expectations.
    bool configure(bool pack)
    {
        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = pack;
        p.nCaliFactor = 1000;
        QString reply;
        const bool ok = scanner.SetScanPara(p) && scanner.BeginBuffer(reply, true);
        card.lines.clear();
        card.commands.clear();
        return ok;
    }

    // Declared before the scanner, which is given its address: members are destroyed in reverse
    // order, so the card outlives it.
    RecordingCard card;
    MCC_ORV_SCANSDG scanner;
};

} // namespace

TEST_F(ScannerPackets, LinesJoinUntilThePacketIsFull)
{
    EXPECT_TRUE(scanner.SendLine("G04D100"));
    EXPECT_TRUE(scanner.SendLine("M2D50"));
    EXPECT_TRUE(card.lines.isEmpty());
    scanner.FinishList();
    EXPECT_EQ(card.lines, QList<QByteArray>{"$0074|G04D100|M2D50|M2D0|G04D0|G06D0|G01X0.0000Y0.0000|G04D0|G04D0|G06D0|"});

    // Closed by the line that does not fit: the example packet exactly.
    ASSERT_TRUE(configure(true));
    scanner.SendLine("G04D100");
    scanner.SendLine("M2D50");
    // This line is still waiting in the next packet, so only the closed one shows. Its number is
    // the length plus one: 6 + 8 + 6 = 20 characters give 0021.
    scanner.SendLine(QByteArray(MCC_ORV_SCANSDG::maxLineLength, 'x').constData());
    EXPECT_EQ(card.lines, QList<QByteArray>{"$0021|G04D100|M2D50|"});
}

TEST_F(ScannerPackets, PacketLengthBoundary)
{
    // A line that brings the packet to 1459 characters is appended; one
    // character more closes the packet first.
    const struct
    {
        const char *prefix; // lines already in the packet
        int fill;           // characters of the line that follows
        bool closesFirst;
    } cases[] = {
        {nullptr, 1452, false}, // "$0006|" + 1452 + "|" = 1459
        {"G04D100", 1444, false},
        {"G04D100", 1445, true},
        {"M1", 1449, false},
        {"M1", 1450, true},
    };
    // With "G04D100" waiting, 1444 more characters make 6 + 8 + 1444 + 1 = 1459 and still fit;
    // 1445 would make 1460.
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.prefix ? c.prefix : "") << " + " << c.fill);
        ASSERT_TRUE(configure(true));
        if (c.prefix)
            scanner.SendLine(c.prefix);
        const QByteArray line(c.fill, 'y');
        EXPECT_TRUE(scanner.SendLine(line.constData()));
        if (c.closesFirst) {
            ASSERT_EQ(card.lines.size(), 1);
            // Header, prefix, its "|" and one more: "G04D100" gives 15, "M1" gives 10. The fixed
            // "$00" holds only for two-digit results.
            EXPECT_EQ(card.lines[0], "$00" + QByteArray::number(6 + int(std::strlen(c.prefix)) + 1 + 1) + "|"
                                         + c.prefix + "|");
        } else {
            EXPECT_TRUE(card.lines.isEmpty());
            // Even "z|" would bring the packet to 1461, so the full one goes out.
            scanner.SendLine("z"); // now it must close
            ASSERT_EQ(card.lines.size(), 1);
            EXPECT_EQ(card.lines[0].size(), 1459);
            EXPECT_TRUE(card.lines[0].startsWith("$1460|"));
            EXPECT_TRUE(card.lines[0].endsWith(line + "|"));
        }
    }
}

TEST_F(ScannerPackets, LinesTooLongForAnyPacketAreRefused)
{
    scanner.SendLine("G04D100");
    const int count = scanner.GetLineCount();
    for (int length : {MCC_ORV_SCANSDG::maxLineLength + 1, 2000, 5000}) {
        const QByteArray line(length, 'q');
        EXPECT_FALSE(scanner.SendLine(line.constData())) << length;
        EXPECT_TRUE(scanner.NewFile(QString::fromLatin1(line))) << length; // queued as a line: refused too
    }
    // NewFile returns true even for a refused line, so the unchanged count is what shows that
    // nothing was queued.
    EXPECT_EQ(scanner.GetLineCount(), count);
    EXPECT_TRUE(card.lines.isEmpty());
    scanner.SendLine(QByteArray(MCC_ORV_SCANSDG::maxLineLength, 'x').constData());
    EXPECT_EQ(card.lines, QList<QByteArray>{"$0015|G04D100|"});
    EXPECT_FALSE(scanner.SendLine(nullptr));
}

TEST_F(ScannerPackets, UnpackedLinesGoOneByOne)
{
    ASSERT_TRUE(configure(false));
    scanner.JumpTo(1, 2);
    scanner.FinishList();
    // The jump and FinishList each produce the same seven-line sequence, the second one to the
    // origin.
    EXPECT_EQ(card.lines, (QList<QByteArray>{"M2D0", "G04D0", "G06D0", "G01X1.0000Y2.0000", "G04D0", "G04D0",
                                             "G06D0", "M2D0", "G04D0", "G06D0", "G01X0.0000Y0.0000", "G04D0",
                                             "G04D0", "G06D0"}));
    EXPECT_EQ(scanner.GetLineCount(), 14);
    EXPECT_FALSE(card.commands.contains("PR"));
}

TEST_F(ScannerPackets, DirectSendingPollsTheCardBeforeEachFullPacket)
{
    for (int i = 0; i < 400; ++i)
        scanner.MarkTo(i % 30, 1);
    const int packets = card.lines.size();
    ASSERT_GT(packets, 2);
    // Only packets closed by being full have gone out so far, one poll for each.
    EXPECT_EQ(card.commands.count("PR"), packets);
    int total = 0;
    for (const QByteArray &p : card.lines) {
        EXPECT_EQ(p.left(5).mid(1).toInt(), p.size() + 1);
        EXPECT_LE(p.size(), 1459);
        // The first "|" ends the header, so it is not counted as a line.
        total += p.count('|') - 1;
    }
    // FinishList sends the rest without a poll.
    scanner.FinishList();
    EXPECT_EQ(card.commands.count("PR"), packets);
    // Adding just the last packet relies on the rest fitting into one.
    total += card.lines.last().count('|') - 1;
    EXPECT_EQ(total, scanner.GetLineCount());
}
