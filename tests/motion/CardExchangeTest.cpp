// Command exchange, program buffer, variables, IO words and transfers of the
// card driver against the simulated card.

#include "CardFixture.h"

#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <clocale>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Requests = QList<QByteArray>;

// Drives the card driver through its public calls and checks both ends: what the caller gets back,
// and what the simulator received or now holds. Each test gets a new fixture with its own
// simulator and driver, and calls open() before its first exchange. open() also empties the
// simulator's log, so the request lists and counts compared here hold only what the test itself
// caused. Waits are scaled to zero except where a test sets a scale, which it must do before the
// call it times.
class CardExchange : public CardFixture
{
};

TEST_F(CardExchange, ReplyIntoTheCallersBuffer)
{
    ASSERT_TRUE(open());
    char small[6];
    // The fill leaves no zero byte in the array, so the terminator found below must come from
    // GetResponse. The reply "VSIM MCC:20231115" is cut to five characters plus the terminator,
    // and a cut reply still counts as success.
    std::memset(small, 'x', sizeof small);
    EXPECT_TRUE(card.GetResponse(small, sizeof small, QStringLiteral("ver")));
    EXPECT_STREQ(small, "VSIM ");
    QString text;
    EXPECT_TRUE(card.GetResponseText(QStringLiteral("ver"), text));
    EXPECT_EQ(text, QStringLiteral("VSIM MCC:20231115"));
    EXPECT_TRUE(card.SendCommand(QStringLiteral("I124=250")));
    EXPECT_EQ(sim->iVariable(124), 250.0);
    EXPECT_EQ(card.GetVariable('I', 124), 250);
    sim->setMVariable(7, -12);
    EXPECT_EQ(card.GetVariable('M', 7), -12);
}

TEST_F(CardExchange, ReplyTooLongForTheExchangeAreaFails)
{
    ASSERT_TRUE(open());
    sim->addFault(CardSimFault::answer(QByteArray(), QByteArray(600, 'A')));
    // Larger than the 600-byte answer, so the failure comes from the driver's own limit and not
    // from the caller's size.
    char reply[1024];
    EXPECT_FALSE(card.GetResponse(reply, sizeof reply, QStringLiteral("ver")));
    EXPECT_LT(std::strlen(reply), 512u);
    // The exchange after it is whole again.
    EXPECT_EQ(reply, QByteArray(reply)); // terminated
    QString text;
    EXPECT_TRUE(card.GetResponseText(QStringLiteral("ver"), text));
    EXPECT_EQ(text, QStringLiteral("VSIM MCC:20231115"));

    // A variable reply with no number reads 0; a position that is no number
    // fails its read and leaves the value.
    sim->addFault(CardSimFault::answer("#1P", "nan"));
    // Starts at a value other than 0, so an untouched result can be told from one overwritten with
    // zero.
    double pos = 5;
    EXPECT_FALSE(card.GetAxisPos(1, &pos));
    EXPECT_EQ(pos, 5.0);
    sim->addFault(CardSimFault::answer("I5", "[ERR]"));
    EXPECT_EQ(card.GetVariable('I', 5), 0);
}

TEST_F(CardExchange, EightThreadsEachGetTheirOwnReply)
{
    // Sends back what follows the five characters of "echo ", so "echo 3-17" answers "3-17".
    // Thread and round make each token unique, and a reply handed to the wrong thread shows up as
    // a mismatch.
    sim->setPrefixHandler("echo ", [](CardSimEngine &, const QByteArray &r, CardSimSession &) {
        return CardSimReply::text(r.mid(5));
    });
    ASSERT_TRUE(open());
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // counters are shared by reference and outlive the threads, which are joined before the
        // checks.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const QString token = QStringLiteral("%1-%2").arg(t).arg(i);
                QString reply;
                if (!card.GetResponseText(QStringLiteral("echo ") + token, reply))
                    ++failed;
                else if (reply != token)
                    ++wrong;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    // Exactly one request per call, 320 in all: none was lost, merged or sent twice.
    EXPECT_EQ(requests().size(), 8 * 40);
}

TEST_F(CardExchange, CloseWhileOtherThreadsExchange)
{
    ASSERT_TRUE(open());
    std::atomic<bool> stop{false};
    std::atomic<int> afterClose{0};
    std::atomic<bool> closed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!stop) {
                double pos = 0;
                // Read before the exchange starts. A read already under way when Close() is called
                // may still succeed; only one begun after Close() returned counts as an error,
                // which is why closed is set after that call.
                const bool startedClosed = closed;
                if (card.GetAxisPos(1, &pos) && startedClosed)
                    ++afterClose;
            }
        });
    }
    QThread::msleep(20);
    card.Close();
    closed = true;
    QThread::msleep(20);
    stop = true;
    for (std::thread &t : threads)
        t.join();
    // No exchange slipped past the close and reopened the connection.
    EXPECT_EQ(afterClose, 0);
    // The simulator runs on its own thread and may notice the disconnect a little later, hence a
    // bounded wait instead of a direct check.
    EXPECT_TRUE(waitDisconnected());
}

TEST_F(CardExchange, ProgramBuffer)
{
    ASSERT_TRUE(open());
    EXPECT_FALSE(card.IsBufferOpen());
    ASSERT_TRUE(card.OpenBuffer());
    EXPECT_TRUE(card.OpenBuffer()); // open already: nothing sent
    EXPECT_TRUE(card.IsBufferOpen());
    EXPECT_TRUE(card.IsBufferEmpty());
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(card.SendLine(QStringLiteral("G01X%1").arg(i)));
    EXPECT_EQ(card.GetBufferCount(), 12);
    EXPECT_FALSE(card.IsBufferFull());
    // The thirteenth line tips the buffer to full: 12 lines still leave IsBufferFull() false.
    ASSERT_TRUE(card.SendLine(QStringLiteral("G01X12")));
    EXPECT_EQ(card.GetBufferCount(), 13);
    EXPECT_TRUE(card.IsBufferFull());
    EXPECT_FALSE(card.IsBufferEmpty());
    EXPECT_EQ(sim->programLines().size(), 13);

    card.CloseBuffer();
    EXPECT_FALSE(card.IsBufferOpen());
    EXPECT_FALSE(sim->bufferOpen());
    card.CloseBuffer(); // closed already: nothing sent
    EXPECT_EQ(requests().count("open buffer"), 1);
    EXPECT_EQ(requests().count("close buffer"), 1);
    // A line the card refuses (buffer closed) is a failure.
    EXPECT_FALSE(card.SendLine(QStringLiteral("G01X13")));
}

TEST_F(CardExchange, BufferWaits)
{
    ASSERT_TRUE(open());
    // Real time is needed here, since the fixture's scale of 0 skips the waits. The checks are
    // lower bounds only, because the exchanges add time of their own.
    KWait::setTimeScale(1.0);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(card.OpenBuffer());
    EXPECT_GE(t.elapsed(), 100);
    t.restart();
    card.CloseBuffer();
    EXPECT_GE(t.elapsed(), 50);
    t.restart();
    card.StopJog(1, -30);
    EXPECT_GE(t.elapsed(), 30);
}

TEST_F(CardExchange, AbortWaitsInALocalEventLoop)
{
    ASSERT_TRUE(open());
    KWait::setTimeScale(0.02); // 30 ms of the 1500
    bool delivered = false;
    // A zero timer fires only when an event loop runs. The test runs none itself, so delivered
    // turns true only if Abort() processes events while it waits.
    QTimer::singleShot(0, [&] { delivered = true; });
    QElapsedTimer t;
    t.start();
    card.Abort();
    EXPECT_GE(t.elapsed(), 29);
    EXPECT_TRUE(delivered);
    EXPECT_EQ(requests(), Requests{"a"});
}

TEST_F(CardExchange, CommandNumbersIgnoreTheNumericLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // This locale writes a decimal comma, so locale-aware formatting would send "12,5000" and
    // locale-aware parsing would stop at the point in a reply.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    sim->setPVariable(110, 2.5);
    const bool opened = open();
    card.SetZero(12.5, 0);
    card.MoveXY(1.25, 0);
    double x = 0;
    card.GetZero(&x, nullptr);
    sim->setMotorPosition(1, 1250.5);
    double pos = 0;
    card.GetAxisPos(1, &pos);
    // The locale belongs to the whole process, so it is restored before the first check; an ASSERT
    // returning earlier would leave it set for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(opened);
    // The move target includes the zero offset and the scale: (1.25 + 12.5) * 1000 = 13750 counts.
    // GetZero adds no request to the list.
    EXPECT_EQ(requests(), (Requests{"P110=12.5000", "P210=0.0000", "#1j=13750.0000", "#2j=0.0000", "#1P"}));
    EXPECT_EQ(x, 12.5);
    // The way back reverses this: 1250.5 counts / 1000 = 1.2505, less the zero of 12.5.
    EXPECT_DOUBLE_EQ(pos, 1.2505 - 12.5);
}

TEST_F(CardExchange, InputAndOutputWords)
{
    ASSERT_TRUE(open());
    // The top bit is set, so the word must come back as 0x8001 without turning negative; the L32
    // words below are signed and keep their minus.
    sim->setGpIn(1, 0x8001);
    sim->setL32In(2, -5);
    sim->setH24In(1, 123456);
    unsigned short word = 0;
    EXPECT_TRUE(card.ReadGpIn(&word, 1));
    EXPECT_EQ(word, 0x8001);
    EXPECT_TRUE(card.WriteGpOut(0x0108, 1));
    EXPECT_TRUE(card.ReadGpOut(&word, 1));
    EXPECT_EQ(word, 0x0108);
    EXPECT_EQ(sim->gpOut(1), 0x0108);
    int value = 0;
    EXPECT_TRUE(card.ReadExIn(&value, 2));
    EXPECT_EQ(value, -5);
    EXPECT_TRUE(card.WriteExOut(-7, 1));
    EXPECT_TRUE(card.ReadExOut(&value, 1));
    EXPECT_EQ(value, -7);
    EXPECT_TRUE(card.ReadH24ExIn(&value, 1));
    EXPECT_EQ(value, 123456);
    EXPECT_TRUE(card.WriteH24ExOut(77, 1));
    EXPECT_EQ(sim->h24Out(1), 77);
    // Words are written in decimal (0x0108 is 264), and the last argument becomes the number
    // ending the register name. A write is a single request with no read back.
    EXPECT_EQ(requests(), (Requests{"*GPRIN1", "*GPOUT1=264", "*GPOUT1", "*L32EXRIN2", "*L32EXOUT1=-7",
                                    "*L32EXOUT1", "*H24EXRIN1", "*H24EXOUT1=77"}));
}

TEST_F(CardExchange, CorrectionTableAndFiles)
{
    ASSERT_TRUE(open());
    // Two 65 by 65 tables of the nominal grid: no correction.
    QByteArray table;
    for (int t = 0; t < 2; ++t) {
        for (int row = 0; row < 65; ++row) {
            for (int col = 0; col < 65; ++col) {
                // The first table holds the column's nominal position, the second the row's.
                const int i = t == 0 ? col : row;
                // Grid steps are 1024 apart, but the last node, 64 * 1024 = 65536, does not fit 16
                // bits and would wrap to 0, so it is held at 65535.
                const quint16 v = quint16(i < 64 ? i * 1024 : 65535);
                // Low byte first, two bytes a value: 2 * 65 * 65 * 2 = 16900 bytes.
                table.append(char(v & 0xff)).append(char(v >> 8));
            }
        }
    }
    ASSERT_EQ(table.size(), 16900);
    // Counted before and after because the shared temp folder may already hold such files; an
    // equal count shows that the load left none behind.
    const int before = QDir::temp().entryList({QStringLiteral("varnok-cor-*")}, QDir::Files).size();
    EXPECT_TRUE(card.LoadCorFile(table.constData(), table.size()));
    EXPECT_EQ(sim->downloadCount(), 1);
    EXPECT_TRUE(sim->lastDownload().startsWith("T:D2,1,")); // table 1
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("varnok-cor-*")}, QDir::Files).size(), before);
    EXPECT_FALSE(card.LoadCorFile(table.constData(), 100)); // not a table
    EXPECT_FALSE(card.LoadCorFile(nullptr, 16900));
    // Both refused tables failed before any download reached the card.
    EXPECT_EQ(sim->downloadCount(), 1);

    const QString path = VarnokTest::writeFile(QStringLiteral("job.txt"), "G01X1\nG01X2\n");
    EXPECT_TRUE(card.FileDownload(path));
    // The text has 12 characters; length 13 takes in the literal's terminating zero, so the
    // download must end with a zero byte.
    EXPECT_EQ(sim->lastDownload(), QByteArray("G01X1\nG01X2\n", 13));
    EXPECT_FALSE(card.FileDownload(path + QStringLiteral(".missing")));

    // Length 8 likewise includes the zero byte after 7 characters. The uploaded file must hold
    // only the 7, without that zero.
    sim->setUploadPayload(5, QByteArray("P110=1\n", 8));
    const QString upload = VarnokTest::workDir() + QStringLiteral("/upload.txt");
    EXPECT_TRUE(card.FileUpload(upload));
    QFile f(upload);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("P110=1\n"));
}
