// The two-head scanner driver against the simulated card: head packets
// "@G1<…"/"@G2<…", their flow control and busy poll, the set-up with both
// correction tables, recording into two files, and the per-head lines.

#include "CardFixture.h"

#include "common/ProgramFolder.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/MCC_ORV_SCANADG.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/ScannerLifecycle.h"
#include "motion/TScanMarkPara.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <tuple>
#include <climits>
#include <future>
#include <memory>
#include <typeinfo>

namespace {

using Lines = QList<QByteArray>;

} // namespace

// Each test gets its own simulated card, temporary program folder and two-head scanner driver.
// Tests call the driver, then read back two views of the result: requests(), the raw commands the
// card received, and the simulator's galvo lines, the single lines it unpacked for each head. Both
// views pile up until they are cleared, so most checks follow a clear.
class ScannerTwoHead : public CardFixture
{
protected:
    // The base fixture has to come first, since it supplies the card and simulator used here. The
    // folder variable is set before the driver is built, and the log is cleared last so a test
    // does not see the traffic of the set-up.
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        ASSERT_TRUE(appDir.isValid());
        qputenv("VARNOK_APP_DIR", appDir.path().toUtf8());
        scanner = std::make_unique<MCC_ORV_SCANADG>();
        ASSERT_TRUE(scanner->SetScanPara(scanRecord()));
        sim->clearLog();
    }
    // The driver holds a pointer to the fixture's card through pMcc, so it is destroyed before the
    // base class takes the card down. The receive timeout is unset here because some tests shorten
    // it, and an assertion that returns early would skip any reset at the end of the test body.
    void TearDown() override
    {
        scanner.reset();
        qputenv("VARNOK_APP_DIR", savedAppDir);
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CardFixture::TearDown();
    }

    // Base record that tests copy and adjust. With both factors at 1000, one position unit is 1000
    // counts, so a jump from 0 to 1 is 1000 counts long; the expected jump delays and field limits
    // depend on this.
    TOrvScanPara scanRecord()
    {
        TOrvScanPara p;
        p.pMcc = &card;
        p.bPackLines = true;
        p.nCaliFactor = 1000;
        p.nCaliFactor2 = 1000;
        return p;
    }
    // Opens the head's galvo buffer; logs start empty afterwards.
    bool begin(int head)
    {
        QString reply;
        const bool ok = head == 1 ? scanner->BeginBuffer(reply, true) : scanner->BeginBuffer2(reply, true);
        clear();
        return ok;
    }
    void clear()
    {
        // Empties the simulator's logs and nothing in the driver. Lines still waiting in an open
        // packet survive a clear and turn up in the next flush.
        sim->clearLog();
        sim->clearGalvoLines();
        sim->clearGalvo2Lines();
    }
    Lines galvo(int head) const { return head == 1 ? sim->galvoLines() : sim->galvo2Lines(); }
    bool sendLine(int head, const QByteArray &line)
    {
        return head == 1 ? scanner->SendLine(line.constData()) : scanner->SendLine2(line.constData());
    }
    // The head's lines received up to a marker queued after what is packed.
    Lines flushed(int head)
    {
        // The marker travels in the same packet stream as the lines under test. It is needed
        // because finishing a list appends a jump back to 0,0, and cutting at the marker drops
        // that tail. If the marker never arrives, the whole list is returned so a failing
        // comparison shows what did.
        sendLine(head, "=END=");
        if (head == 1)
            scanner->FinishList();
        else
            scanner->FinishList2();
        const Lines lines = galvo(head);
        const int end = lines.indexOf("=END=");
        return end < 0 ? lines : lines.mid(0, end);
    }
    // The head packets among the requests.
    Lines packets(int head) const
    {
        Lines out;
        // The dollar sign marks packets that carry lines. Without it the prefix would also match
        // the head's queries, such as "@G1<PR" and "@G1<RL".
        const QByteArray prefix = head == 1 ? "@G1<$" : "@G2<$";
        for (const QByteArray &r : requests())
            if (r.startsWith(prefix))
                out.append(r);
        return out;
    }
    void fault(CardSimFault::Kind kind, const QByteArray &match, const QByteArray &reply = QByteArray(),
               int times = 1)
    {
        CardSimFault f;
        f.kind = kind;
        f.match = match;
        f.reply = reply;
        f.times = times;
        sim->addFault(f);
    }

    // Counts requests equal to the whole text, not those that start with it.
    int count(const QByteArray &request) const { return requests().count(request); }

    std::unique_ptr<MCC_ORV_SCANADG> scanner;
    QTemporaryDir appDir;
    // Read while the fixture is constructed, which is before SetUp overwrites the variable.
    const QByteArray savedAppDir = qgetenv("VARNOK_APP_DIR");
};

TEST_F(ScannerTwoHead, PacketsCarryTheHeadPrefixInTheirLength)
{
    ASSERT_TRUE(begin(1));
    ASSERT_TRUE(begin(2));
    scanner->JumpTo(1, 2);
    scanner->FinishList();
    scanner->SelectHead(2);
    EXPECT_EQ(scanner->selectedHead(), 2);
    // With head 2 selected, the plain JumpTo and FinishList act on head 2, so this jump must not
    // appear in head 1's packet.
    scanner->JumpTo(1, 1); // head 2's laser-off line, into head 2's packet
    scanner->FinishList();

    const Lines first = packets(1), second = packets(2);
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    for (const QByteArray &p : first + second) {
        // The four digits after the dollar sign hold the packet's size plus one. For
        // "@G1<$0019|G04D100|" the size is 4 + 5 + 1 + 7 + 1 = 18, and the field reads 19.
        EXPECT_EQ(p.mid(5, 4).toInt(), p.size() + 1) << p.constData();
        EXPECT_EQ(p.at(9), '|');
        EXPECT_TRUE(p.endsWith('|'));
    }
    // Six lines belong to the jump to 1,2 and six to the jump back to 0,0 that FinishList adds.
    EXPECT_EQ(galvo(1), (Lines{"M2D0", "G04D0", "G06D0", "G01X1.0000Y2.0000", "G04D0", "G06D0", "M2D0", "G04D0",
                               "G06D0", "G01X0.0000Y0.0000", "G04D0", "G06D0"}));
    EXPECT_EQ(galvo(2).mid(0, 4), (Lines{"M4D0", "G04D0", "G06D0", "G01X1.0000Y1.0000"}));
    EXPECT_TRUE(second[0].mid(9).startsWith("|M4D0|G04D0|G06D0|G01X1.0000Y1.0000|"));

    // Lines of the head-1 slots count, those of the head-2 slots do not.
    EXPECT_EQ(scanner->GetLineCount(), 24);
    scanner->JumpTo2(3, 3);
    scanner->SendLine2("G04D1");
    EXPECT_EQ(scanner->GetLineCount(), 24);
    scanner->SendLine("G04D1");
    EXPECT_EQ(scanner->GetLineCount(), 25);
}

TEST_F(ScannerTwoHead, PacketsCloseAtTheirHeadsLimit)
{
    // Head 1 closes when length + line + 1 reaches 4096, head 2 at + 5.
    const struct
    {
        // An empty packet is 10 characters long, and "G04D100" with its bar makes it 18. Head 1
        // therefore takes 4084 characters (10 + 4084 + 1 = 4095) but closes at 18 + 4077 + 1 =
        // 4096. Head 2 takes 4080 (10 + 4080 + 5 = 4095) and closes at 18 + 4073 + 5 = 4096.
        int head;
        const char *prefix; // a line already in the packet
        int fill;           // characters of the line that follows
        bool closesFirst;
    } cases[] = {
        {1, nullptr, 4084, false}, {1, "G04D100", 4076, false}, {1, "G04D100", 4077, true},
        {2, nullptr, 4080, false}, {2, "G04D100", 4072, false}, {2, "G04D100", 4073, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << " + " << c.fill);
        ASSERT_TRUE(begin(c.head));
        if (c.prefix)
            sendLine(c.head, c.prefix);
        const QByteArray line(c.fill, 'y');
        EXPECT_TRUE(sendLine(c.head, line));
        // The line that does not fit closes the packet before it and waits in a new one, so the
        // card has seen the short line alone.
        if (c.closesFirst) {
            const QByteArray head = c.head == 1 ? "@G1<" : "@G2<";
            EXPECT_EQ(packets(c.head), Lines{head + "$0019|G04D100|"});
            EXPECT_EQ(galvo(c.head), Lines{"G04D100"});
            continue;
        }
        EXPECT_TRUE(packets(c.head).isEmpty());
        // One more character cannot fit: head 1 reaches 4095 + 1 + 1 = 4097 and head 2 reaches
        // 4091 + 1 + 5 = 4097, both past 4096.
        EXPECT_TRUE(sendLine(c.head, "z")); // now it must close
        const Lines sent = packets(c.head);
        ASSERT_EQ(sent.size(), 1);
        const int longest = c.head == 1 ? 4095 : 4091;
        EXPECT_EQ(sent[0].size(), longest);
        EXPECT_EQ(sent[0].mid(5, 4).toInt(), longest + 1);
        EXPECT_EQ(galvo(c.head).last(), line); // the card took the packet whole
    }

    // A line no packet of the head can take is refused and not counted.
    ASSERT_TRUE(begin(1));
    const int count = scanner->GetLineCount();
    // Each length is one more than an empty packet can hold: 10 + 4085 + 1 and 10 + 4081 + 5 both
    // reach 4096. The refusal must also leave the open packets alone, hence the two empty checks
    // at the end.
    EXPECT_FALSE(scanner->SendLine(QByteArray(4085, 'q').constData()));
    EXPECT_FALSE(scanner->SendLine2(QByteArray(4081, 'q').constData()));
    EXPECT_FALSE(scanner->SendLine(QByteArray(100000, 'q').constData()));
    EXPECT_FALSE(scanner->SendLine(nullptr));
    EXPECT_EQ(scanner->GetLineCount(), count);
    EXPECT_TRUE(packets(1).isEmpty());
    EXPECT_TRUE(packets(2).isEmpty());
}

TEST_F(ScannerTwoHead, FlowControlPollsTheHeadEvery100ms)
{
    // Real time is needed, because the number of polls is compared with the wall clock below.
    KWait::setTimeScale(1.0);
    for (int head : {1, 2}) {
        SCOPED_TRACE(head);
        ASSERT_TRUE(begin(head));
        if (head == 1)
            sim->setGalvoWaiting(180000);
        else
            sim->setGalvo2Waiting(180000);
        // Two such lines cannot share a packet: 10 + 2101 + 2100 + 1 = 4212 is past 4096. The
        // second one forces the first packet out, which is where the driver polls.
        const QByteArray half(2100, 'a');
        // The second send blocks while the card is full, so it runs on its own thread and leaves
        // this one free to count polls and then lower the waiting count.
        auto producer = std::async(std::launch::async, [&] {
            sendLine(head, half);
            return sendLine(head, half); // closes the first packet
        });
        QElapsedTimer held;
        held.start();
        QThread::msleep(350);
        EXPECT_TRUE(galvo(head).isEmpty());
        const QByteArray poll = head == 1 ? "@G1<PR" : "@G2<PR";
        const int polls = count(poll);
        EXPECT_GE(polls, 2);
        // The upper bound uses the time really spent, so a slow machine does not fail the test. At
        // 350 ms it allows 350 / 100 + 1 = 4 polls. The clock is read after the polls are counted,
        // which can only loosen the bound.
        EXPECT_LE(polls, held.elapsed() / 100 + 1);
        EXPECT_EQ(count(head == 1 ? "@G2<PR" : "@G1<PR"), 0);

        if (head == 1)
            sim->setGalvoWaiting(179999);
        else
            sim->setGalvo2Waiting(179999);
        ASSERT_EQ(producer.wait_for(std::chrono::milliseconds(kHangBoundMs)), std::future_status::ready);
        EXPECT_TRUE(producer.get());
        // Just one line has arrived: the second is still in the driver's open packet.
        EXPECT_EQ(galvo(head), Lines{half});
    }
}

TEST_F(ScannerTwoHead, BadFlowControlRepliesEndThePoll)
{
    // Keeps the silent case short, since the driver has to wait out the receive timeout there.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "100");
    const CardSimFault::Kind kinds[] = {CardSimFault::Reply, CardSimFault::Silence};
    for (CardSimFault::Kind kind : kinds) {
        SCOPED_TRACE(int(kind));
        ASSERT_TRUE(begin(1));
        sim->setGalvoWaiting(180000); // a true answer would hold the producer
        // The fault added next is not limited to one use, so the one from the previous pass has to
        // go before another kind is tried.
        sim->clearFaults();
        fault(kind, "@G1<PR", "[ERR]", -1);
        const QByteArray half(2100, 'a');
        auto producer = std::async(std::launch::async, [&] {
            scanner->SendLine(half.constData());
            return scanner->SendLine(half.constData());
        });
        ASSERT_EQ(producer.wait_for(std::chrono::milliseconds(kHangBoundMs)), std::future_status::ready);
        EXPECT_TRUE(producer.get());
        // One unusable answer ends the wait: the driver does not ask again, and the packet is
        // still sent and the call answers true.
        EXPECT_EQ(count("@G1<PR"), 1);
        EXPECT_EQ(galvo(1), Lines{half});
    }
}

TEST_F(ScannerTwoHead, QueryBufferReadsTheHeadsReply)
{
    // A value that no reply here contains, so a third field the driver did not write can be told
    // from one it did.
    const int untouched = -7;
    const QByteArray noComma(49, '1');
    const struct
    {
        QByteArray reply;
        bool openPacket; // a line waits in the head's packet
        // A null pointer and a pointer to 0 both let the idle head's buffer be closed; a pointer
        // to 1 leaves it open.
        int keepOpen;    // -1: no pointer
        bool busy;
        int third;
        bool closes; // the head's EndBuffer ran
    } cases[] = {
        {"120,B,7", false, -1, true, 7, false},
        {"0,I,7", false, -1, false, 7, true},
        {"0,I,7", false, 0, false, 7, true},
        {"0,I,7", false, 1, false, 7, false},
        {"0,I,7", true, -1, true, 7, false},
        {"0,R,7", false, -1, false, 7, true}, // only "B" is busy
        {"0,I", false, -1, false, untouched, false},
        {"[ERR]", false, -1, false, untouched, false},
        {"", false, -1, false, untouched, false},
        {noComma + ",B,7", false, -1, false, untouched, false}, // the commas lie past the reply's 49 characters
        {"5,B,99999999999999999999", false, -1, true, INT_MAX, false},
    };
    for (int head : {1, 2}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "head " << head << ": " << c.reply.constData());
            ASSERT_TRUE(begin(head));
            // A line still waiting in the packet means the job is not over, so the head counts as
            // busy and its buffer stays open even when the card reports "0,I".
            if (c.openPacket)
                sendLine(head, "G04D1");
            sim->clearFaults();
            fault(CardSimFault::Reply, head == 1 ? "@G1<PR" : "@G2<PR", c.reply);
            int third = untouched, keepOpen = c.keepOpen;
            int *keep = c.keepOpen < 0 ? nullptr : &keepOpen;
            const bool busy = head == 1 ? scanner->QueryBuffer(&third, keep, nullptr)
                                        : scanner->QueryBuffer2(&third, keep);
            EXPECT_EQ(busy, c.busy);
            EXPECT_EQ(third, c.third);
            EXPECT_EQ(requests().contains(head == 1 ? "close gmbuf" : "close gmbuf2"), c.closes);
            // A query for one head must not close the other head's buffer.
            EXPECT_FALSE(requests().contains(head == 1 ? "close gmbuf2" : "close gmbuf"));
        }
    }

    // The simulator's own answer once a list has run: lines run in the third field.
    sim->clearFaults();
    // A high drain rate lets the list run out quickly. The loop below is bounded as well, so a
    // head that stays busy fails the test instead of hanging it.
    sim->setGalvoDrainRate(1e7);
    ASSERT_TRUE(begin(1));
    scanner->JumpTo(1, 1);
    scanner->FinishList();
    int third = 0;
    QElapsedTimer t;
    t.start();
    while (scanner->QueryBuffer(&third, nullptr, nullptr) && t.elapsed() < kHangBoundMs)
        QThread::msleep(2);
    // Six lines for the jump and six for the return to 0,0. The last query finds the head idle
    // and, given no keep-open pointer, closes the buffer, which the next check confirms.
    EXPECT_EQ(third, 12);
    EXPECT_FALSE(sim->galvoBufferOpen());
}

TEST_F(ScannerTwoHead, InitLoadsBothCorrectionTablesBeforeTheSetUp)
{
    // 65 x 65 points at 4 bytes each make 16900 bytes, matching the 65,65 in the table header. The
    // first byte differs between the files so that swapped or repeated tables can be noticed.
    QByteArray one(16900, '\0'), two(16900, '\0');
    one[0] = 1;
    two[0] = 2;
    TOrvScanPara p = scanRecord();
    p.szCorFile = VarnokTest::writeFile(QStringLiteral("head1.cor"), one);
    p.szCorFile2 = VarnokTest::writeFile(QStringLiteral("head2.cor"), two);
    ASSERT_TRUE(scanner->SetScanPara(p));
    sim->setIVariable(30, 0); // the laser output is active low
    const int threads = threadCount();
    EXPECT_TRUE(scanner->Init());
    EXPECT_LE(threadCount(), threads); // no sender thread

    EXPECT_TRUE(sim->correctionTable(1).startsWith("T:D2,1,65,65,"));
    EXPECT_TRUE(sim->correctionTable(2).startsWith("T:D2,2,65,65,"));
    // The first seven characters, "T:D2,1," or "T:D2,2,", already differ by the head number, so
    // they are skipped and the table contents are compared.
    EXPECT_NE(sim->correctionTable(1).mid(7), sim->correctionTable(2).mid(7));
    const Lines setUp{"&2", "&3", "i1102=4", "i1202=5", "i30", "SPWM MODE"};
    Lines r = requests();
    // "!E" ends a table download, one for each table. Taking everything after the last one shows
    // that both tables went out before the set-up commands.
    const int downloads = r.lastIndexOf("!E");
    ASSERT_GE(downloads, 0);
    EXPECT_EQ(r.mid(downloads + 1), (Lines{"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5", "i30",
                                            "SPWM MODE"}));
    // The output level read from the card is used.
    sim->clearLog();
    // Because i30 was read as 0, switching on sends M43=0, the reverse of the M43=1 expected in
    // LaserSwitchingPerHead.
    scanner->OpenLaser();
    EXPECT_TRUE(requests().contains("M43=0"));

    // One file missing: the set-up still goes out, Init answers false.
    p.szCorFile2 = VarnokTest::workDir() + QStringLiteral("/missing.cor");
    ASSERT_TRUE(scanner->SetScanPara(p));
    sim->clearLog();
    EXPECT_FALSE(scanner->Init());
    r = requests();
    EXPECT_EQ(r.mid(r.size() - 8), (Lines{"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5", "i30",
                                           "SPWM MODE"}));
    EXPECT_EQ(r.count("!E"), 1); // head 1's table only
}

TEST_F(ScannerTwoHead, BufferFramingPerHead)
{
    TOrvScanPara p = scanRecord();
    p.nCaliFactor2 = 2000;
    p.fLinearTransXO = 0.5;
    p.fLinearTransYO = -0.25;
    p.f2LinearTransXO = 1.5;
    ASSERT_TRUE(scanner->SetScanPara(p));
    // The first argument is half the pulse period in microseconds: 10 gives 20 µs, or 50 kHz, and
    // 25 gives 50 µs, or 20 kHz.
    scanner->SetSpwmPara(10, 4, 0, false, 0); // both lasers: 50 kHz, 4 µs
    scanner->SetSpwmPara(25, 5, 0, true, 0);  // laser 2 only: 20 kHz, 5 µs
    QString reply;

    EXPECT_TRUE(scanner->BeginBuffer(reply, false));
    // The short form sends just the offset line and the pulse line. The pulse line holds on time
    // and off time: 4 µs of a 20 µs period leaves 16.
    EXPECT_EQ(requests(), (Lines{"CSLT 1,1,0,0,1,0.5000,-0.2500", "G12X4.000000Y16.000000"}));

    sim->clearLog();
    EXPECT_TRUE(scanner->BeginBuffer(reply, true));
    EXPECT_EQ(reply, QStringLiteral("G0"));
    EXPECT_EQ(requests(), (Lines{"close gmbuf", "&2", "I902=4", "#9->1000X", "I1002=5", "#10->1000Y", "open gmbuf",
                                 "CSLT 1,1,0,0,1,0.5000,-0.2500", "G12X4.000000Y16.000000", "@G1<RL", "@G1<R"}));

    sim->clearLog();
    EXPECT_TRUE(scanner->BeginBuffer2(reply, true));
    // Head 2 uses its own axes, scale of 2000 and X offset, and laser 2's pulse: 5 µs on and 50 -
    // 5 = 45 µs off.
    EXPECT_EQ(requests(), (Lines{"close gmbuf2", "&3", "I1102=4", "#11->2000X", "I1202=5", "#12->2000Y",
                                 "open gmbuf2", "CSLT 2,1,0,0,1,1.5000,0.0000", "G13X5Y45", "@G2<RL", "@G2<R"}));
    EXPECT_TRUE(sim->galvo2BufferOpen());

    sim->clearLog();
    scanner->SelectHead(2);
    EXPECT_TRUE(scanner->BeginBuffer(reply, false)); // head 2's short form
    EXPECT_EQ(requests(), (Lines{"CSLT 2,1,0,0,1,1.5000,0.0000", "G13X5Y45"}));
    sim->clearLog();
    // EndBuffer follows the selected head while EndBuffer2 is tied to head 2, so the first two
    // calls both close gmbuf2 and gmbuf is closed once head 1 is selected again.
    scanner->EndBuffer();
    scanner->EndBuffer2();
    scanner->SelectHead(1);
    scanner->EndBuffer();
    EXPECT_EQ(requests(), (Lines{"close gmbuf2", "close gmbuf2", "close gmbuf"}));
    EXPECT_GE(scanner->GetElapsedSec(), 0.0);

    // "open gmbuf2" answered without "G": false after the axis set-up.
    sim->clearLog();
    fault(CardSimFault::Reply, "open gmbuf2", "OK");
    // The opening stops at the bad answer: the caller gets the reply text, and no offset or pulse
    // line follows.
    EXPECT_FALSE(scanner->BeginBuffer2(reply, true));
    EXPECT_EQ(reply, QStringLiteral("OK"));
    EXPECT_EQ(requests().last(), QByteArray("open gmbuf2"));
}

TEST_F(ScannerTwoHead, RecordingIntoTwoFiles)
{
    ASSERT_TRUE(begin(1));
    ASSERT_TRUE(begin(2));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block0"))); // nothing open: nothing written
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFile")));
    // A repeated "NewFile" keeps the current pair, which is why exactly two files are expected
    // below.
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFile"))); // already open
    const QDir log(programFolder() + QStringLiteral("/Cnclog"));
    const QStringList files = log.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}\\.lds$")).match(files[0]).hasMatch());
    // The second file takes the first one's name without ".lds" and adds "2A.lds", so a pair
    // shares one time stamp.
    EXPECT_EQ(files[1], files[0].chopped(4) + QStringLiteral("2A.lds"));

    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block1")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("-opengmbuf")));
    scanner->JumpTo(1, 1);
    scanner->FinishList();
    scanner->SelectHead(2);
    // These two words are queued as lines in head 2's packet. They reach the second file inside
    // that packet, not as text lines of their own, and "NewFileCap" does not create a file.
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFileCap")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("BufferStart:8000")));
    scanner->FinishList();
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Finish")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("CloseFile")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block2"))); // closed: nothing written

    EXPECT_EQ(galvo(2).mid(0, 2), (Lines{"NewFileCap", "BufferStart:8000"}));
    EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("/NewFileCap.lds")));
    const Lines head1 = packets(1), head2 = packets(2);
    ASSERT_EQ(head1.size(), 1);
    ASSERT_EQ(head2.size(), 1);
    auto read = [&](const QString &name) {
        QFile f(log.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Plain words go to both files, while a packet goes only to its own head's file, written just
    // as it was sent. Each entry ends with CR LF.
    EXPECT_EQ(read(files[0]), "Block1\r\n-opengmbuf\r\n" + head1[0] + "\r\nFinish\r\n");
    EXPECT_EQ(read(files[1]), "Block1\r\n-opengmbuf\r\n" + head2[0] + "\r\nFinish\r\n");
}

TEST_F(ScannerTwoHead, LinesOfEachHead)
{
    TOrvScanPara p = scanRecord();
    p.nLaserOnDelay = 100;
    p.nLaserOffDelay = 50;
    p.nMarkDelay = 30;
    // The jump delay grows with jump length, from nMinJumpDelay up to nJumpDelay at
    // nJumpLengthLimit. For 1000 counts plain interpolation gives 100 + 200 x 1000 / 5000 = 140,
    // and the expected 145 is 5 above it; a jump of 0 counts likewise gives 105. Jumps beyond the
    // limit get the full delay, as the 200 for head 2 shows.
    p.nJumpDelay = 300;
    p.nMinJumpDelay = 100;
    p.nJumpLengthLimit = 5000;
    p.fJumpSpeed = 2000;
    ASSERT_TRUE(scanner->SetScanPara(p));
    TScanMarkPara two;
    two.fMarkSpeed = 7;
    two.fJumpSpeed = 9;
    two.nJumpDelay = 200;
    two.nLaserOnDelay = 11;
    two.nLaserOffDelay = 12;
    two.nMarkDelay = 13;
    two.nPolygonDelay = 14;
    ASSERT_TRUE(scanner->SetMarkPara2(two));
    ASSERT_TRUE(begin(1));
    ASSERT_TRUE(begin(2));

    // Head 1: one variable jump delay (1000 counts of 5000: 145), the polygon
    // delay after every mark and arc even at 0.
    EXPECT_TRUE(scanner->JumpTo(1, 0));
    EXPECT_TRUE(scanner->MarkTo(2, 0));
    EXPECT_TRUE(scanner->ArcToAngle(1, 0, 90));
    scanner->LaserPulse(40);
    // ArcTo is refused and leaves no line, so the laser pulse is the last thing in the expected
    // list.
    EXPECT_FALSE(scanner->ArcTo(std::array<double, 2>{1, 1}.data(), std::array<double, 2>{0, 0}.data(),
                                std::array<double, 2>{0, 1}.data(), true));
    EXPECT_EQ(flushed(1), (Lines{"M2D50", "G04D30", "G06D2000", "G01X1.0000Y0.0000", "G04D145", "G06D0", "M1D100",
                                 "G01X2.0000Y0.0000", "G04D0", "G02X1.0000Y1.0000I-1.0000J0.0000", "G04D0", "M1",
                                 "G04D40", "M2"}));

    // Head 2 with its own settings; an arc about a centre outside the field is refused.
    EXPECT_TRUE(scanner->JumpTo2(0, 0)); // 0 counts: 105
    EXPECT_TRUE(scanner->MarkTo2(1, 1));
    EXPECT_FALSE(scanner->ArcToAngle2(50, 0, 90));
    EXPECT_TRUE(scanner->ArcToAngle2(0, 1, -180));
    EXPECT_EQ(flushed(2), (Lines{"M4D12", "G04D13", "G06D9", "G01X0.0000Y0.0000", "G04D105", "G06D7", "M3D11",
                                 "G01X1.0000Y1.0000", "G04D14", "G03X-1.0000Y1.0000I-1.0000J0.0000", "G04D14"}));

    // Head 2 selected: the head-1 slots draw with head 2; positions are always clamped.
    clear();
    scanner->SelectHead(2);
    // Has no effect on this driver: 40 and -40 still end at 32.767 and -32.768, the signed 16-bit
    // range at 1000 counts per unit.
    scanner->SetNoClamp(true);
    EXPECT_FALSE(scanner->JumpTo(40, 0));
    EXPECT_FALSE(scanner->MarkTo(-40, 0)); // a jump instead
    scanner->LaserPulse(5);
    EXPECT_EQ(flushed(2), (Lines{"M4D12", "G04D13", "G06D9", "G01X32.7670Y0.0000", "G04D200", "G06D7", "M4D12",
                                 "G04D13", "G06D9", "G01X-32.7680Y0.0000", "G04D200", "G06D7", "M3", "G04D5",
                                 "M4"}));
    EXPECT_TRUE(galvo(1).isEmpty());

    // MarkToRapid: head 1's position and delays, the selected head's packet.
    clear();
    scanner->SelectHead(1);
    scanner->JumpTo(0, 0);
    scanner->SelectHead(2);
    EXPECT_TRUE(scanner->MarkToRapid(3, 4));
    // M1D100 is head 1's laser-on with head 1's delay, although the line travels in head 2's
    // packet. The jump made just before went into head 1's packet and is still waiting there.
    EXPECT_EQ(flushed(2), (Lines{"M1D100", "G00X3.0000Y4.0000"}));

    // Beyond the field: a dot is a jump and answers false; a circle that
    // leaves the field queues nothing.
    clear();
    scanner->SelectHead(1);
    EXPECT_FALSE(scanner->MarkToRapid(0, 40));
    EXPECT_TRUE(scanner->JumpTo(25, 0));
    // The circle starts at 25 around a centre at 30, so its radius is 5 and it would reach 35,
    // past the limit of 32.767.
    EXPECT_FALSE(scanner->ArcToAngle(30, 0, 360));
    const Lines beyond = flushed(1);
    // Checked by content and not as a full list, because head 1's packet still holds the earlier
    // jump to 0,0.
    EXPECT_TRUE(beyond.contains("G01X0.0000Y32.7670")); // the dot's jump
    for (const QByteArray &line : beyond)
        EXPECT_FALSE(line.startsWith("G02") || line.startsWith("G03") || line.startsWith("G00")) << line.constData();

    // Chords through each head's marks.
    clear();
    scanner->SelectHead(1);
    scanner->JumpTo(10, 0);
    scanner->JumpTo2(10, 0);
    clear();
    EXPECT_TRUE(scanner->ArcToChords(0, 0, 10, 0, M_PI, 0.01));
    EXPECT_TRUE(scanner->ArcToChords2(0, 0, 10, 0, M_PI, 0.01));
    // Start and centre coincide, so there is no radius to draw.
    EXPECT_FALSE(scanner->ArcToChords2(0, 0, 0, 0, M_PI, 0.01));
    // One polygon delay follows each chord. With radius 10 and a deviation of 0.01, a chord may
    // span 2 x acos(1 - 0.01 / 10) = 0.0894 rad, and pi / 0.0894 = 35.1 rounds up to 36. The jumps
    // to 10,0 left in the packets do not disturb the count, as their delays have other values.
    EXPECT_EQ(flushed(1).count(QByteArray("G04D0")), 36);
    EXPECT_EQ(flushed(2).count(QByteArray("G04D14")), 36);
}

TEST_F(ScannerTwoHead, LaserSwitchingPerHead)
{
    const struct
    {
        int mode;
        Lines open, close;
    } cases[] = {
        {0, {"M43=1"}, {"M43=0", "FLC PA,0"}},
        {1, {"M40=1"}, {"M40=0", "FLC PA,0"}},
        {2, {}, {"FLC PA,0"}},
        {5, {}, {"FLC PA,0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TOrvScanPara p = scanRecord();
        p.nLaserCtrlMode = c.mode;
        ASSERT_TRUE(scanner->SetScanPara(p));
        // The previous pass left head 2 selected.
        scanner->SelectHead(1);
        sim->clearLog();
        EXPECT_TRUE(scanner->OpenLaser());
        EXPECT_TRUE(scanner->CloseLaser());
        EXPECT_TRUE(scanner->OpenLaser2());
        EXPECT_TRUE(scanner->CloseLaser2());
        // The pulse settings and the mode's port output go out before the SPWM opens; on closing,
        // the port output drops first and the SPWM closes last. Modes 2 and 5 switch no port.
        const Lines both = Lines{"SPWM 50000,0.000000"} + c.open + Lines{"SPWM OPEN"} + c.close
                           + Lines{"SPWM CLOSE", "SPWM2 50000,0.000000"} + c.open + Lines{"SPWM2 OPEN"} + c.close
                           + Lines{"SPWM2 CLOSE"};
        EXPECT_EQ(requests(), both);
        // Head 2 selected: the head-1 slots switch laser 2.
        scanner->SelectHead(2);
        sim->clearLog();
        EXPECT_TRUE(scanner->OpenLaser());
        EXPECT_TRUE(scanner->CloseLaser());
        const Lines second = Lines{"SPWM2 50000,0.000000"} + c.open + Lines{"SPWM2 OPEN"} + c.close
                             + Lines{"SPWM2 CLOSE"};
        EXPECT_EQ(requests(), second);
    }

    // A command the card never answers fails OpenLaser; CloseLaser of head 2 answers true.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "100");
    fault(CardSimFault::Silence, "SPWM OPEN");
    scanner->SelectHead(1);
    EXPECT_FALSE(scanner->OpenLaser());
    fault(CardSimFault::Silence, "SPWM2 CLOSE");
    scanner->SelectHead(2);
    EXPECT_TRUE(scanner->CloseLaser());

    // Pulse widths: laser 2 is always replaced, laser 1 unless secondLaser.
    scanner->SetSpwmPara(10, 4, 2, true, 0);
    int f = 0, w1 = 0, w2 = 0;
    scanner->GetSpwmPara(&f, &w1, &w2);
    // With secondLaser set, laser 1's values stay as they were; GetSpwmPara reports laser 1.
    EXPECT_EQ(std::make_tuple(f, w1, w2), std::make_tuple(50000, 0, 0));
    sim->clearLog();
    scanner->OpenLaser2();
    // The pulse width is sent as a share of the period: 4 µs of 20 µs is 20 percent.
    EXPECT_EQ(requests().first(), QByteArray("SPWM2 50000,20.000000"));
    scanner->SetSpwmPara(10, 48, 16, false, 1); // eighths of a microsecond
    scanner->GetSpwmPara(&f, &w1, &w2);
    // In eighths, 48 and 16 become 6 and 2 µs, and a half period of 10 / 8 = 1.25 µs gives 2.5 µs,
    // or 400 kHz.
    EXPECT_EQ(std::make_tuple(f, w1, w2), std::make_tuple(400000, 6, 2));
}

TEST(ScannerChoice, EveryConfigurationGetsTheDriverInUse)
{
    for (int mode : {0, 1, 2, 4}) {
        CHardwareConfig::instance()->setAxisCtrlMode(mode);
        HIScanner *scanner = nullptr;
        createScanner(&scanner);
        ASSERT_NE(scanner, nullptr);
        // Compares the exact dynamic type, so a class derived from the expected driver would fail
        // too.
        EXPECT_EQ(typeid(*scanner), typeid(MCC_ORV_SCANSDG)) << mode;
        // The caller owns the scanner that createScanner hands out.
        delete scanner;
    }
}

// A head query the card does not answer, or a packet it does not take: the
// stream fails (never a finished job) until the next full buffer opening.
TEST_F(ScannerTwoHead, AnUnansweredQueryOrALostPacketFailsTheStream)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "200");
    ASSERT_TRUE(begin(1));
    fault(CardSimFault::Silence, "@G1<PR");
    // False alone would read as a finished job, so a caller has to ask StreamFailed as well. The
    // buffer is also left open, unlike after a true idle answer.
    EXPECT_FALSE(scanner->QueryBuffer(nullptr, nullptr, nullptr));
    EXPECT_TRUE(scanner->StreamFailed());
    EXPECT_FALSE(requests().contains("close gmbuf"));

    // The failure came from head 1, yet a full opening of head 2 clears it: both heads share one
    // failure state.
    ASSERT_TRUE(begin(2));
    EXPECT_FALSE(scanner->StreamFailed());
    // Matches packets with lines only, so head 2's queries are still answered. The line waits in
    // the packet until FinishList2 sends it, and that is where the loss shows.
    fault(CardSimFault::Lose, "@G2<$");
    sendLine(2, "G04D1");
    scanner->FinishList2();
    EXPECT_TRUE(scanner->StreamFailed());
}
