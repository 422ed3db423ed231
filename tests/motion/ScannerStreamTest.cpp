// The packet stream against the simulated card: flow control, the busy
// query, the sender thread with its buffer-start handshake, and recording.

#include "ScannerFixture.h"

#include "common/ProgramFolder.h"
#include "tests/support/VarnokTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <future>

namespace {

using Lines = QList<QByteArray>;

} // namespace

class ScannerStream : public ScannerFixture
{
protected:
    void SetUp() override
    {
        ScannerFixture::SetUp();
        // A program folder of its own, also when several cases share a process.
        ASSERT_TRUE(appDir.isValid());
        qputenv("VARNOK_APP_DIR", appDir.path().toUtf8());
    }
    void TearDown() override
    {
        ScannerFixture::TearDown();
        qputenv("VARNOK_APP_DIR", savedAppDir);
    }
    void setPrReply(const QByteArray &reply, int times = 1)
    {
        sim->clearFaults();
        sim->addFault(CardSimFault::answer("PR", reply, times));
    }
    // A streamed job of about `lines` galvo lines: a jump, then marks.
    void streamJob(int lines)
    {
        scanner->JumpTo(0, 0);
        for (int i = 0; scanner->GetLineCount() < lines; ++i)
            scanner->MarkTo(i % 20, (i / 20) % 20);
        scanner->FinishList();
    }
    // QueryBuffer until the list has run (bounded).
    bool waitListDone()
    {
        return waitFor([this] { return !scanner->QueryBuffer(nullptr, nullptr, nullptr); });
    }
    // Lines that went to the card in the packets before request index `end`.
    static int linesBefore(const Lines &requests, int end)
    {
        int n = 0;
        for (int i = 0; i < end; ++i)
            if (requests[i].startsWith('$'))
                n += requests[i].count('|') - 1;
        return n;
    }
    // The requests from `from` on without the "PR" polls.
    static Lines withoutPolls(const Lines &requests, int from)
    {
        Lines out;
        for (int i = from; i < requests.size(); ++i)
            if (requests[i] != "PR")
                out.append(requests[i]);
        return out;
    }

    QTemporaryDir appDir;
    const QByteArray savedAppDir = qgetenv("VARNOK_APP_DIR");
};

TEST_F(ScannerStream, DirectSendingWaitsWhileTheCardIsFull)
{
    KWait::setTimeScale(1.0);
    ASSERT_TRUE(begin());
    sim->setGalvoWaiting(180000); // and nothing drains
    const QByteArray half(700, 'a');
    auto producer = std::async(std::launch::async, [&] {
        scanner->SendLine(half.constData());
        scanner->SendLine(half.constData());
        return scanner->SendLine(half.constData()); // closes the first packet
    });
    QElapsedTimer held;
    held.start();
    QThread::msleep(350);
    EXPECT_TRUE(sim->galvoLines().isEmpty());
    const int polls = count("PR");
    const qint64 elapsed = held.elapsed();
    EXPECT_GE(polls, 2);
    EXPECT_LE(polls, elapsed / 100 + 1);

    sim->setGalvoWaiting(179999);
    ASSERT_EQ(producer.wait_for(std::chrono::milliseconds(kHangBoundMs)), std::future_status::ready);
    EXPECT_TRUE(producer.get());
    EXPECT_EQ(sim->galvoLines(), (Lines{half, half}));
    EXPECT_EQ(sim->galvoWaiting(), 180001);
}

TEST_F(ScannerStream, QueryBufferReadsTheCardsReply)
{
    const int untouched = -7;
    const struct
    {
        const char *reply;
        bool openPacket; // a line waits in the driver's packet
        bool busy;
        int third, fourth, fifth;
    } cases[] = {
        {"0,I,0,0,R", false, false, 0, 0, 1},
        {"0,I,3,4,X", false, false, 3, 4, 0},
        {"12,I,3,4,R", true, true, 3, 4, 1},
        {"0,B,0,0", false, true, 0, 0, untouched},
        {"0,I,9", false, false, 9, untouched, untouched},
        {"0,I", false, true, untouched, untouched, untouched},
        {"5", false, true, untouched, untouched, untouched},
        {"", false, true, untouched, untouched, untouched},
        {"0,I,0,0,R,and so on for far longer than the forty-nine characters of the reply", false, false, 0, 0, 1},
        {"x,I,99999999999999999999,-5,R", false, false, INT_MAX, -5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply);
        ASSERT_TRUE(begin());
        if (c.openPacket)
            scanner->SendLine("G04D1");
        setPrReply(c.reply);
        int third = untouched, fourth = untouched, fifth = untouched;
        EXPECT_EQ(scanner->QueryBuffer(&third, &fourth, &fifth), c.busy);
        EXPECT_EQ(third, c.third);
        EXPECT_EQ(fourth, c.fourth);
        EXPECT_EQ(fifth, c.fifth);
        // A list that has run closes the galvo buffer.
        EXPECT_EQ(requests().contains("close gmbuf"), !c.busy);
        EXPECT_EQ(sim->galvoBufferOpen(), c.busy);
    }
}

TEST_F(ScannerStream, QueryBufferAnswersFromTheQueueWhileStreaming)
{
    scanner->stopSender(); // nothing takes the queue
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    const QByteArray line(800, 'b');
    EXPECT_TRUE(scanner->SendLine(line.constData()));
    EXPECT_FALSE(scanner->SendLine(line.constData())); // closed a packet into the queue
    sim->clearLog();
    EXPECT_TRUE(scanner->QueryBuffer(nullptr, nullptr, nullptr));
    EXPECT_TRUE(requests().isEmpty());

    // EndBuffer drops the queue: the card is asked again.
    scanner->EndBuffer();
    sim->clearLog();
    EXPECT_FALSE(scanner->QueryBuffer(nullptr, nullptr, nullptr) && requests().isEmpty());
    EXPECT_TRUE(requests().contains("PR"));
}

TEST_F(ScannerStream, BufferStartAfterThresholdLines)
{
    sim->setGalvoDrainRate(1e7);
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("BufferStart:8000")));
    streamJob(12000);
    ASSERT_TRUE(waitListDone());

    const Lines r = requests();
    const int bsm = r.indexOf("BSM");
    ASSERT_GT(bsm, 0);
    EXPECT_EQ(r.count("BSM"), 1);
    // Right after the first packet whose total passed 8000 lines.
    ASSERT_TRUE(r[bsm - 1].startsWith('$'));
    EXPECT_GT(linesBefore(r, bsm), 8000);
    EXPECT_LE(linesBefore(r, bsm - 1), 8000);
    EXPECT_EQ(r[bsm + 1], QByteArray("PR")); // shows "S": the buffer is held
    EXPECT_EQ(withoutPolls(r, bsm).mid(0, 4), (Lines{"BSM", "R", "BSG", "R"}));
    EXPECT_FALSE(sim->galvoHeld());
    EXPECT_EQ(sim->galvoLines().size(), scanner->GetLineCount());
    // The first jump after BeginBuffer keeps the laser as it is.
    EXPECT_EQ(sim->galvoLines().mid(0, 2), (Lines{"G81", "G06D0"}));
    EXPECT_TRUE(sim->galvoLines().contains("G82"));
}

TEST_F(ScannerStream, BufferStartOnceTheQueueIsEmpty)
{
    sim->setGalvoDrainRate(1e7);
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    streamJob(3000);
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("BufferStart:1")));
    ASSERT_TRUE(waitFor([this] { return requests().contains("BSG"); }));
    ASSERT_TRUE(waitListDone());

    const Lines r = requests();
    const int bsm = r.indexOf("BSM");
    ASSERT_GE(bsm, 0);
    EXPECT_EQ(linesBefore(r, bsm), scanner->GetLineCount()); // every packet went first
    EXPECT_EQ(withoutPolls(r, bsm).mid(0, 4), (Lines{"BSM", "R", "BSG", "R"}));
}

TEST_F(ScannerStream, HandshakeTimeOutEndsTheJobAndTheNextJobRuns)
{
    KWait::setTimeScale(0.02); // the 5 s wait for "S" lasts 100 ms
    sim->setGalvoDrainRate(1e7);
    setPrReply("0,I,0,0,R", -1); // never "S"
    VarnokTest::MessageCapture messages;
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    scanner->NewFile(QStringLiteral("BufferStart:8000"));
    QElapsedTimer t;
    t.start();
    streamJob(12000);
    ASSERT_TRUE(waitFor([&] { return messages.contains(QStringLiteral("缓冲启动握手超时，加工中止")); }));
    EXPECT_GE(t.elapsed(), 100);
    ASSERT_TRUE(waitListDone());
    for (const VarnokTest::LoggedMessage &m : messages.messages()) {
        if (m.text.contains(QStringLiteral("握手"))) {
            EXPECT_EQ(m.type, QtWarningMsg);
        }
    }
    const Lines r = requests();
    EXPECT_EQ(withoutPolls(r, r.indexOf("BSM")).mid(0, 1), Lines{"BSM"});
    EXPECT_FALSE(r.contains("BSG"));
    // The rest of the job was dropped, never sent.
    EXPECT_LT(sim->galvoLines().size(), 12000);

    // The next streamed job runs and starts.
    sim->clearFaults();
    ASSERT_TRUE(begin());
    streamJob(2000);
    scanner->NewFile(QStringLiteral("BufferStart:1"));
    ASSERT_TRUE(waitFor([this] { return requests().contains("BSG"); }));
    ASSERT_TRUE(waitListDone());
    EXPECT_EQ(sim->galvoLines().size(), scanner->GetLineCount());
    EXPECT_EQ(messages.count(QStringLiteral("缓冲启动握手超时")), 1);
}

TEST_F(ScannerStream, SenderStopsDuringTheHandshake)
{
    KWait::setTimeScale(1.0);
    setPrReply("0,I,0,0,R", -1);
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    streamJob(200);
    scanner->NewFile(QStringLiteral("BufferStart:1"));
    ASSERT_TRUE(waitFor([this] { return requests().contains("BSM"); }));
    QElapsedTimer t;
    t.start();
    scanner.reset(); // shutdown: the sender ends without waiting out the 5 s
    EXPECT_LT(t.elapsed(), 2000);
}

TEST_F(ScannerStream, LargeJobsHoldPacketsWhileTheCardIsFull)
{
    constexpr int jobLines = 170000;
    scanner->SetStreamMode(true, true);
    ASSERT_TRUE(begin());
    sim->setGalvoWaiting(MCC_ORV_SCANSDG::bufferLimit); // full, and nothing drains
    streamJob(jobLines);

    // From 160000 generated lines on, the sender polls every 5 ms and sends
    // nothing while the card holds 180000 lines.
    auto received = [this] { return sim->galvoWaiting() - MCC_ORV_SCANSDG::bufferLimit; };
    qint64 before = -1;
    ASSERT_TRUE(waitFor([&] {
        const qint64 now = received();
        const bool still = now == before;
        before = now;
        QThread::msleep(50);
        return still;
    }));
    const int polls = count("PR");
    QThread::msleep(60);
    EXPECT_EQ(received(), before);
    EXPECT_LT(before, scanner->GetLineCount());
    EXPECT_GT(count("PR"), polls);

    sim->setGalvoWaiting(0);
    ASSERT_TRUE(waitFor([&] { return sim->galvoLines().size() == scanner->GetLineCount(); }));
}

TEST_F(ScannerStream, RecordingMarkersAndPackets)
{
    const QString folder = programFolder() + QStringLiteral("/Cnclog");
    ASSERT_TRUE(begin());
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block1"))); // no record file yet
    EXPECT_FALSE(QDir(folder).exists() && !QDir(folder).isEmpty());

    const QDateTime opened = QDateTime::currentDateTime();
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFile")));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QRegularExpression name(QStringLiteral("^(\\d{8}-\\d{6})\\.lds$"));
    const auto m = name.match(files.first());
    ASSERT_TRUE(m.hasMatch()) << files.first().toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-hhmmss"));
    EXPECT_LE(std::abs(stamp.secsTo(opened)), 2);
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFileCap"))); // one record at a time
    EXPECT_FALSE(QFile::exists(programFolder() + QStringLiteral("/NewFileCap.lds")));

    for (int i = 0; i < 300; ++i)
        scanner->MarkTo(i % 10, 1);
    for (const char *marker : {"Block2", "xopengmbuf 1", "MTBUF 3", "Finish"})
        EXPECT_TRUE(scanner->NewFile(QString::fromLatin1(marker)));
    scanner->FinishList();
    const int count = scanner->GetLineCount();
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Other"))); // queued as a line
    EXPECT_EQ(scanner->GetLineCount(), count + 1);
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("CloseFile")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block9")));

    QFile file(folder + QLatin1Char('/') + files.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Lines packets;
    for (const QByteArray &r : requests())
        if (r.startsWith('$'))
            packets.append(r);
    ASSERT_GE(packets.size(), 3);
    QByteArray expected;
    for (int i = 0; i < packets.size() - 1; ++i)
        expected += packets[i] + "\r\n";
    expected += "Block2\r\nxopengmbuf 1\r\nMTBUF 3\r\nFinish\r\n" + packets.last() + "\r\n";
    EXPECT_EQ(file.readAll(), expected);
}

TEST_F(ScannerStream, RecordingOfOtherCardsAndUnwritableFolders)
{
    // Cards other than 1 and 2 take every text as a line.
    configure([](TOrvScanPara &p) { p.nCardNo = 3; });
    ASSERT_TRUE(begin());
    for (const char *text : {"NewFile", "Block1", "BufferStart:1"})
        EXPECT_TRUE(scanner->NewFile(QString::fromLatin1(text)));
    EXPECT_EQ(flushed(), (Lines{"NewFile", "Block1", "BufferStart:1"}));
    EXPECT_FALSE(QDir(programFolder() + QStringLiteral("/Cnclog")).exists());

    // "Cnclog" taken by a file: nothing is recorded, the stream goes on.
    configure([](TOrvScanPara &) {});
    QDir().mkpath(programFolder());
    QFile blocker(programFolder() + QStringLiteral("/Cnclog"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(begin());
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("NewFile")));
    EXPECT_TRUE(scanner->NewFile(QStringLiteral("Block1")));
    scanner->MarkTo(1, 1);
    EXPECT_TRUE(flushed().contains("G01X1.0000Y1.0000"));
}

// A busy query the card does not answer leaves it unknown whether the card is
// busy: it is no busy card (nobody waits on it for ever) and no finished job
// (the stream counts as failed until the next buffer); the buffer stays open.
TEST_F(ScannerStream, AnUnansweredBusyQueryFailsTheStreamAndIsNotBusy)
{
    ASSERT_TRUE(begin());
    EXPECT_FALSE(scanner->StreamFailed());
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "PR";
    sim->addFault(drop);
    EXPECT_FALSE(scanner->QueryBuffer(nullptr, nullptr, nullptr));
    EXPECT_TRUE(scanner->StreamFailed());
    EXPECT_FALSE(requests().contains("close gmbuf"));
    ASSERT_TRUE(begin());
    EXPECT_FALSE(scanner->StreamFailed());
}

// A packet lost on a reset, sent by the driver or by its sender thread: the
// stream fails; the sender drops the job's remaining packets.
TEST_F(ScannerStream, APacketTheCardDidNotTakeFailsTheStream)
{
    for (const bool sender : {false, true}) {
        SCOPED_TRACE(sender ? "sender thread" : "driver");
        sim->clearFaults();
        sim->setGalvoDrainRate(1e7);
        scanner->SetStreamMode(sender, true);
        ASSERT_TRUE(begin());
        CardSimFault lose;
        lose.kind = CardSimFault::Lose;
        lose.match = "$";
        lose.skip = 1;
        sim->addFault(lose);
        streamJob(2000);
        ASSERT_TRUE(waitFor([this] { return scanner->StreamFailed(); }));
        ASSERT_TRUE(waitListDone());
        int packets = 0;
        for (const QByteArray &r : requests())
            packets += r.startsWith('$') ? 1 : 0;
        const int lines = sim->galvoLines().size();
        EXPECT_LT(lines, 2000);
        if (sender)
            EXPECT_EQ(packets, 2); // nothing after the lost one
        else
            EXPECT_GT(packets, 2);
    }
}
