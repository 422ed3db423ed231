// Line packets, their handshake with the card and the buffer poll.

#include "FlyScannerFixture.h"

#include "VarnokTest.h"

#include <QElapsedTimer>

using Lines = QList<QByteArray>;

namespace {
// Counts the requests that begin with the given character. With '$' these are the packets, leaving
// set-up and polling lines out of the count.
int countOf(const Lines &requests, char first)
{
    int n = 0;
    for (const QByteArray &r : requests)
        n += r.startsWith(first) ? 1 : 0;
    return n;
}
} // namespace

TEST_F(FlyScannerTest, PacketsCarryTheirLengthAndMakeRoomBeforeTheyOverflow)
{
    begin();
    EXPECT_TRUE(scanner.SendLine("M1"));
    EXPECT_TRUE(scanner.SendLine("G04D0"));
    EXPECT_TRUE(scanner.FlushPacket());
    // The number in the head is the packet's length plus one. The head takes 6 characters, "M1|" 3
    // and "G04D0|" 6, which makes 15 and is announced as 0016.
    EXPECT_EQ(requests(), (Lines{"$0016|M1|G04D0|"}));
    // Lines are counted, not packets.
    EXPECT_EQ(scanner.GetLineCount(), 2);

    // 6 + 1393 + 1 = 1400 characters; a 100-character line does not fit.
    sim->clearLog();
    const QByteArray long1(1393, 'A');
    const QByteArray long2(100, 'B');
    EXPECT_TRUE(scanner.SendLine(long1.constData()));
    EXPECT_EQ(scanner.m_packetLength, 1400);
    // A line that fits just waits in the packet; nothing goes out until a flush or a lack of room.
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(scanner.SendLine(long2.constData()));
    ASSERT_EQ(requests().size(), 1);
    // 1400 + 101 would be 1501 characters, so the open packet is sent first and the new line
    // starts the next one, at 6 + 100 + 1 = 107.
    EXPECT_EQ(requests().at(0), "$1401|" + long1 + "|");
    EXPECT_EQ(scanner.m_packetLength, 107);
    EXPECT_TRUE(scanner.FlushPacket());
    EXPECT_EQ(requests().at(1), "$0108|" + long2 + "|");
    EXPECT_EQ(sim->galvoLines(), (Lines{"M1", "G04D0", long1, long2}));

    // A line no packet can hold is refused, not cut.
    EXPECT_FALSE(scanner.SendLine(QByteArray(1453, 'C').constData()));
    // 6 + 1452 + 1 = 1459 characters is the longest packet accepted; one character more is refused
    // above.
    EXPECT_TRUE(scanner.SendLine(QByteArray(1452, 'C').constData()));

    // Without packets every line goes alone.
    para.nPackLines = 0;
    ASSERT_TRUE(scanner.SetScanPara(para));
    sim->clearLog();
    EXPECT_TRUE(scanner.SendLine("G01X1.0000Y1.0000"));
    EXPECT_TRUE(scanner.SendLine("G04D30"));
    EXPECT_EQ(requests(), (Lines{"G01X1.0000Y1.0000", "G04D30"}));
    // Skips the four lines that came with the two packets.
    EXPECT_EQ(sim->galvoLines().mid(4), (Lines{"G01X1.0000Y1.0000", "G04D30"}));
}

TEST_F(FlyScannerTest, FinishListJumpsHomeAndSendsTheLastPacketAsALine)
{
    begin();
    // Counts the card object's SendLine calls, to show that FinishList passes the last packet that
    // way, in a single call.
    const int before = card->sendLineCalls;
    EXPECT_TRUE(scanner.FinishList());
    EXPECT_EQ(card->sendLineCalls, before + 1);
    EXPECT_EQ(sim->galvoLines(), (Lines{"M2D0", "G04D0", "G06D0", "G01X0.0000Y0.0000", "G04D0", "G06D0"}));
    EXPECT_EQ(requests(), (Lines{"$0054|M2D0|G04D0|G06D0|G01X0.0000Y0.0000|G04D0|G06D0|"}));

    // No room on the card: the run is told.
    sim->addFault(replyWith("[FUL]", "$"));
    // The simulator reports a full buffer once, so a second attempt would get through. FinishList
    // doesn't make one, whereas FlushPacket waits and tries again, as the next test shows.
    EXPECT_FALSE(scanner.FinishList());
}

TEST_F(FlyScannerTest, HandshakeRetriesFullDropsRefusedAndGivesUpOnNonsense)
{
    using Fault = NS_ORV_OFS2::MCC_ORV_SCANSDG::PacketFault;
    // A full card is retried after a wait of about 200 ms, hence 400 ms for two. An unknown reply
    // is retried up to four sends in total. A refusal ends the handshake at once. When a row's
    // replies are used up, the simulator answers normally, which is how the fourth send succeeds
    // in the last row.
    struct Case
    {
        const char *name;
        QList<QByteArray> replies; // in place of the card's answers to packets, in turn
        bool result;
        int sends;
        qint64 atLeastMs;
        Fault fault;
        const char *reply; // the card's answer the fault keeps
    } cases[] = {
        {"full twice", {"[FUL]", "[FUL]"}, true, 3, 400, Fault::None, ""},
        {"refused", {"[ERR]"}, false, 1, 0, Fault::Refused, "[ERR]"},
        {"refused with a line end", {"[ERR]\r\n"}, false, 1, 0, Fault::Refused, "[ERR]"},
        {"accepted with a line end", {"[CNC]\r\n"}, true, 1, 0, Fault::None, ""},
        {"nonsense", {"?", "?", "?", "?"}, false, 4, 0, Fault::BadReply, "?"},
        {"nonsense three times", {"?", "?", "?"}, true, 4, 0, Fault::None, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the buffer again clears the broken state left by a failed row, without which the
        // next row's lines would be refused.
        begin();
        for (const QByteArray &reply : c.replies)
            sim->addFault(replyWith(reply, "$"));
        // This succeeds in every row because the line is merely queued; the fault shows at the
        // flush.
        EXPECT_TRUE(scanner.SendLine("G01X1.0000Y2.0000"));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(scanner.FlushPacket(), c.result);
        EXPECT_GE(clock.elapsed(), c.atLeastMs);
        EXPECT_EQ(countOf(requests(), '$'), c.sends);
        EXPECT_EQ(scanner.StreamBroken(), !c.result);
        EXPECT_EQ(scanner.LastStreamFault().kind, c.fault);
        EXPECT_EQ(scanner.LastStreamFault().reply, c.reply);
        // Packets are numbered from 1 since the buffer was opened; 0 goes with no fault.
        EXPECT_EQ(scanner.LastStreamFault().packet, c.result ? 0 : 1);
        // Keeps unused replies from reaching the next row's packets.
        sim->clearFaults();
    }

    // A refused packet holds the stream: no line after the gap reaches the
    // card until the buffer is opened again.
    begin();
    sim->addFault(replyWith("[ERR]", "$"));
    ASSERT_TRUE(scanner.SendLine(QByteArray(1400, 'A').constData()));
    // The second line doesn't fit beside the first, so SendLine has to send the packet and passes
    // on its refusal. The later calls fail without sending, which is why one packet is counted
    // below.
    EXPECT_FALSE(scanner.SendLine(QByteArray(100, 'B').constData()));
    EXPECT_FALSE(scanner.SendLine("G01X0.0000Y0.0000"));
    EXPECT_FALSE(scanner.FlushPacket());
    EXPECT_FALSE(scanner.FinishList());
    EXPECT_EQ(countOf(requests(), '$'), 1);
    EXPECT_EQ(scanner.LastStreamFault().packet, 1);
    begin();
    EXPECT_FALSE(scanner.StreamBroken());
    EXPECT_TRUE(scanner.SendLine("M1"));
    EXPECT_TRUE(scanner.FlushPacket());
    // The refused packet isn't sent again; the new buffer starts with what is queued after it
    // opened.
    EXPECT_EQ(requests(), (Lines{"$0010|M1|"}));

    // Lines sent one by one hold the stream the same way.
    para.nPackLines = 0;
    ASSERT_TRUE(scanner.SetScanPara(para));
    begin();
    sim->addFault(replyWith("[ERR]", "M1"));
    EXPECT_FALSE(scanner.SendLine("M1"));
    EXPECT_FALSE(scanner.SendLine("M2"));
    EXPECT_EQ(requests(), (Lines{"M1"}));
    // Without packets there is no handshake reply to keep, so the fault is NotTaken and not
    // Refused.
    EXPECT_EQ(scanner.LastStreamFault().kind, Fault::NotTaken);
}

TEST_F(FlyScannerTest, SilentCardEndsTheHandshakeWithoutHanging)
{
    // Shortens the client's wait for a reply, so that the silence ends soon.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "200");
    begin();
    CardSimFault silence;
    silence.kind = CardSimFault::Silence;
    silence.match = "$";
    silence.times = -1;
    sim->addFault(silence);
    ASSERT_TRUE(scanner.SendLine("M1"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(scanner.FlushPacket());
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    // Silence isn't retried, unlike an unknown reply, and the packet is emptied all the same.
    EXPECT_EQ(countOf(requests(), '$'), 1);
    EXPECT_EQ(scanner.m_packetLength, NS_ORV_OFS2::MCC_ORV_SCANSDG::kPacketStart);
}

TEST_F(FlyScannerTest, QueryBufferIsBusyWhileTheCardDrainsThenClosesTheBuffer)
{
    begin();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(scanner.SendLine("G01X1.0000Y1.0000"));
    // The card has none of these lines yet, but the run must not look finished while the packet
    // still holds some.
    EXPECT_TRUE(scanner.QueryBuffer(nullptr, nullptr, nullptr)); // lines still in the packet
    ASSERT_TRUE(scanner.FlushPacket());
    // Slows the simulator down so that at least one poll finds it busy.
    sim->setGalvoDrainRate(100);
    sim->clearLog();
    int busyPolls = 0;
    QElapsedTimer clock;
    clock.start();
    // The time limit keeps a poll that never turns idle from blocking the test run.
    while (scanner.QueryBuffer(nullptr, nullptr, nullptr) && clock.elapsed() < kHangBoundMs)
        ++busyPolls;
    EXPECT_GT(busyPolls, 0);
    EXPECT_FALSE(scanner.LastQueryFailed());
    const Lines seen = requests();
    ASSERT_GE(seen.size(), 3);
    // The poll that finds the card idle closes the buffer itself and then sends "&1"; the caller
    // has nothing more to do.
    EXPECT_EQ(seen.mid(seen.size() - 3), (Lines{"PR", "close gmbuf", "&1"}));
    EXPECT_FALSE(sim->galvoBufferOpen());
}

TEST_F(FlyScannerTest, QueryBufferReadsTheFieldsAndTakesUnreadableRepliesAsBusy)
{
    struct Case
    {
        // The second field is the state, the third the level, the fourth the overflow, and the
        // fifth gives 1 for R and 0 for S. The first isn't handed out: "12,B,0,3,R" gives level 0.
        QByteArray reply;
        bool busy, failed, closes;
        int level, overflow, restart;
    } cases[] = {
        {"12,B,0,3,R", true, false, false, 0, 3, 1},
        {"0,I,0,0,S", false, false, true, 0, 0, 0},
        {"4,S,7,0,R", false, false, true, 7, 0, 1}, // only "B" is busy here
        {"0,I,9", false, false, true, 9, -5, -5},   // missing fields leave the outputs alone
        {"5", true, true, false, -5, -5, -5},
        {"", true, true, false, -5, -5, -5},
    };
    begin();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        sim->clearLog();
        sim->addFault(replyWith(c.reply, "PR"));
        // -5 appears in none of the replies, so an output still at -5 wasn't written.
        int level = -5, overflow = -5, restart = -5;
        EXPECT_EQ(scanner.QueryBuffer(&level, &overflow, &restart), c.busy);
        EXPECT_EQ(scanner.LastQueryFailed(), c.failed);
        // The buffer is closed when a reply says the card is done, not when the reply can't be
        // read, since lines may still be running then.
        EXPECT_EQ(requests().contains("close gmbuf"), c.closes);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(overflow, c.overflow);
        EXPECT_EQ(restart, c.restart);
    }

    // A card that is not connected answers nothing: busy, not finished.
    card->opened = 0;
    sim->clearLog();
    EXPECT_TRUE(scanner.QueryBuffer(nullptr, nullptr, nullptr));
    EXPECT_TRUE(scanner.LastQueryFailed());
    EXPECT_TRUE(requests().isEmpty());
}
