/*
 * Drives the exported mcc_ calls against a simulated card, over TCP through PelcardFixture and
 * over a pseudo-terminal pair through PelcardSerial. A test typically arms a fault in the
 * simulator, makes a client call, then checks the return code, the text logged to stderr and the
 * requests the card saw. Exchanges are serialised by a file lock shared between processes, so
 * several tests take that lock themselves or start a second process to compete for it. Time limits
 * are set through environment variables that act on the whole test process.
 */
#include "PelcardFixture.h"

#include "VarnokTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The client has to lock this very file too, or the tests that hold it would block nobody.
QString lockFilePath()
{
    return QString::fromLocal8Bit(qgetenv("VARNOK_LOCK_DIR")) + QStringLiteral("/MCC_PIPE.lock");
}

// Holds the system-wide card lock from outside the library while alive.
class ForeignLockHolder
{
public:
    // A flock lock belongs to the open file description, so this separate open competes with the
    // client's own descriptor even though both live in one process. That lets a test play the
    // foreign holder without starting a child.
    ForeignLockHolder()
    {
        // O_CREAT covers a lock file that does not exist yet. O_CLOEXEC keeps a started child from
        // inheriting the descriptor, which would hold the lock on after this object closed its
        // copy.
        m_fd = ::open(QFile::encodeName(lockFilePath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        EXPECT_GE(m_fd, 0);
        // Without LOCK_NB this waits until a current holder lets go, so the lock is held once the
        // constructor is through.
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    // Closing the only descriptor of the open file releases the flock, so no LOCK_UN is needed.
    ~ForeignLockHolder() { ::close(m_fd); }

private:
    int m_fd = -1;
};

} // namespace

// Compares the dynamic symbols the library defines with a fixed list, so both a missing function
// and an additional exported symbol fail the test. A new export has to be added to the list here.
TEST(PelcardExports, OnlyTheMccFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(PELCARD_LIBRARY_PATH)});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    QStringList names;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // A defined symbol prints as address, type and name. The empty piece after the last
        // newline splits into fewer than three parts and is skipped.
        if (parts.size() >= 3)
            names << QString::fromLatin1(parts.last());
    }
    names.sort();
    QStringList expected = {
        "mcc_config",        "mcc_open",          "mcc_close",          "mcc_get_response",   "mcc_send_line",
        "mcc_get_version",   "mcc_buffer_open",   "mcc_buffer_close",   "mcc_buffer_getcmdcnt", "mcc_gpin_read",
        "mcc_gpout_read",    "mcc_gpout_write",   "mcc_l32exin_read",   "mcc_l32exout_read",  "mcc_l32exout_write",
        "mcc_h24exin_read",  "mcc_h24exout_read", "mcc_h24exout_write", "mcc_data_download", "mcc_data_upload",
        "mcc_file_download", "mcc_file_upload",   "mcc_gm_load_corfile", "mcc_do_cpwm",
    };
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(PelcardFixture, VersionAndCommands)
{
    char reply[64];
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    // Cleared so that the second comparison cannot pass on the text the first call left behind.
    std::memset(reply, 0, sizeof reply);
    ASSERT_EQ(mcc_get_version(1, reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    // The two calls send different words, "ver" and "version", although the simulator answers both
    // with the same text.
    EXPECT_EQ(requests(), (QList<QByteArray>{"ver", "version"}));

    ASSERT_EQ(mcc_get_response(1, "I120=2.5", reply, sizeof reply), 0);
    ASSERT_EQ(mcc_get_response(1, "I120", reply, sizeof reply), 0);
    // The variable was set as 2.5 and comes back with four decimals, so the text is compared in
    // that form while the simulator's own value is compared as a number.
    EXPECT_STREQ(reply, "2.5000");
    EXPECT_DOUBLE_EQ(sim->iVariable(120), 2.5);

    EXPECT_EQ(mcc_buffer_open(1), 0);
    EXPECT_TRUE(sim->bufferOpen());
    EXPECT_EQ(mcc_send_line(1, "G01 X1.0000 Y2.0000"), 0);
    EXPECT_EQ(mcc_send_line(1, "G01 X3.0000 Y4.0000"), 0);
    // Two lines went into the open buffer, and the count is read before the close.
    EXPECT_EQ(mcc_buffer_getcmdcnt(1), 2);
    EXPECT_EQ(mcc_buffer_close(1), 0);
    EXPECT_FALSE(sim->bufferOpen());
    EXPECT_EQ(sim->programLines(), (QList<QByteArray>{"G01 X1.0000 Y2.0000", "G01 X3.0000 Y4.0000"}));
}

TEST_F(PelcardFixture, CommandLengthLimits)
{
    VarnokTest::StderrCapture log;
    char reply[64];
    // 4095 characters and the terminating NUL make 4096 bytes, the longest command accepted; one
    // character more is refused below.
    const std::string longest(4095, 'G');
    EXPECT_EQ(mcc_get_response(1, longest.c_str(), reply, sizeof reply), 0);
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().at(0).size(), 4095);

    {
        // Refused requests neither send nor wait for the card lock.
        ForeignLockHolder holder;
        const std::string tooLong(4096, 'G');
        // The lock is held by this same thread, so a call that went for it before checking its
        // text would sit out its lock wait and could not return -2.
        EXPECT_EQ(mcc_get_response(1, tooLong.c_str(), reply, sizeof reply), -2);
        EXPECT_EQ(mcc_get_response(1, "", reply, sizeof reply), -2);
        EXPECT_EQ(mcc_send_line(1, tooLong.c_str()), -2);
    }
    // Still the single request of 4095 characters.
    EXPECT_EQ(requests().size(), 1);
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("[Pelcard.dll][Critical][mcc_get_response][-2][the cmd text is too long!\n"));
    EXPECT_TRUE(text.contains("[Pelcard.dll][Critical][mcc_get_response][-2]empty command!\n"));
}

TEST_F(PelcardFixture, ReplySizes)
{
    sim->setVersionText("ABCDEFGHIJ"); // 10 characters, 11 bytes on the wire
    struct Case
    {
        int replySize;
        int result;
        const char *text;
    };
    // The reply needs 11 bytes. A size of 11 just holds it; 10 gives -3 with nine characters and a
    // NUL; 1 leaves room for the NUL alone, hence the empty text. A reply cut short is still
    // terminated.
    const Case cases[] = {{64, 0, "ABCDEFGHIJ"}, {11, 0, "ABCDEFGHIJ"}, {10, -3, "ABCDEFGHI"}, {2, -3, "A"}, {1, -3, ""}};
    for (const Case &c : cases) {
        // A new capture for each case keeps the message of one size from being counted for the
        // next.
        VarnokTest::StderrCapture log;
        char reply[80];
        // The 'x' filling makes an overrun visible: the byte just behind the stated size must
        // still be 'x'. The array has 80 bytes so that this byte exists for the largest size, 64.
        std::memset(reply, 'x', sizeof reply);
        EXPECT_EQ(mcc_get_response(1, "ver", reply, c.replySize), c.result) << c.replySize;
        EXPECT_STREQ(reply, c.text) << c.replySize;
        EXPECT_EQ(reply[c.replySize], 'x') << "wrote past the buffer of " << c.replySize;
        EXPECT_EQ(log.text().contains("the response buffer is too small!"), c.result == -3) << c.replySize;
    }
    char reply[4];
    // A size of 0 or a null buffer is an argument error, -2, while a buffer that is merely too
    // small gives -3.
    EXPECT_EQ(mcc_get_response(1, "ver", reply, 0), -2);
    EXPECT_EQ(mcc_get_response(1, "ver", nullptr, 10), -2);
    // Five cases, five requests: the short buffers were noticed only after the exchange, whereas
    // the two refused calls sent nothing.
    EXPECT_EQ(requests().size(), int(std::size(cases)));
}

TEST_F(PelcardFixture, ProgramLineReplies)
{
    struct Case
    {
        QByteArray reply;
        int result;
        // Null means the call must log nothing at all.
        const char *logged;
    };
    // Only the exact text "[CNC]" counts as success. A newline or a space after it already turns
    // the result into -2, with the reply quoted in a warning, and a reply of 60 characters
    // overflows the buffer that mcc_send_line keeps for it.
    const Case cases[] = {
        {"[CNC]", 0, nullptr},
        {"[FUL]", -3, "[Pelcard.dll][Critical][mcc_send_line][-3]prog buffer is full!\n"},
        {"[ERR]", -2, "[Pelcard.dll][Critical][mcc_send_line][-2]cnc is invalid:[G01 X1]\n"},
        {"[CNC]\n", -2, "[Pelcard.dll][Warning][mcc_send_line][-2][G01 X1]=>[[CNC]\n]\n"},
        {"[CNC] ", -2, "[Pelcard.dll][Warning][mcc_send_line][-2][G01 X1]=>[[CNC] ]\n"},
        {QByteArray(60, 'R'), -2, "the response buffer is too small!"},
    };
    for (const Case &c : cases) {
        // Drops the fault of the previous case, so that the reply under test is the one the card
        // gives.
        sim->clearFaults();
        sim->addFault(replyWith(c.reply));
        VarnokTest::StderrCapture log;
        EXPECT_EQ(mcc_send_line(1, "G01 X1"), c.result) << c.reply.constData();
        if (c.logged)
            EXPECT_TRUE(log.text().contains(c.logged)) << log.text().constData();
        else
            EXPECT_TRUE(log.text().isEmpty()) << log.text().constData();
    }
}

TEST_F(PelcardFixture, InputOutputWords)
{
    sim->setGpIn(1, 0xBEEF);
    unsigned short word = 0;
    EXPECT_EQ(mcc_gpin_read(1, 1, &word), 0);
    EXPECT_EQ(word, 0xBEEF);
    // 65535 is the largest value of a 16-bit word, and it must travel as 65535 and not as -1. The
    // 32-bit words below are signed and do travel as "-1".
    EXPECT_EQ(mcc_gpout_write(1, 1, 65535), 0);
    EXPECT_EQ(sim->gpOut(1), 65535);
    EXPECT_EQ(mcc_gpout_read(1, 1, &word), 0);
    EXPECT_EQ(word, 65535);
    EXPECT_EQ(mcc_l32exout_write(1, 1, -1), 0);
    EXPECT_EQ(sim->l32Out(1), -1);
    int value = 0;
    EXPECT_EQ(mcc_l32exout_read(1, 1, &value), 0);
    EXPECT_EQ(value, -1);
    sim->setL32In(2, 123456789);
    EXPECT_EQ(mcc_l32exin_read(1, 2, &value), 0);
    EXPECT_EQ(value, 123456789);
    EXPECT_EQ(mcc_h24exout_write(1, 3, -7), 0);
    EXPECT_EQ(mcc_h24exout_read(1, 3, &value), 0);
    EXPECT_EQ(value, -7);
    sim->setH24In(0, 42);
    EXPECT_EQ(mcc_h24exin_read(1, 0, &value), 0);
    EXPECT_EQ(value, 42);
    // A write appends "=" and the value, and a read of an output sends the bare name. Reads of
    // inputs use names with an R before IN, such as "*GPRIN1".
    EXPECT_EQ(requests(), (QList<QByteArray>{"*GPRIN1", "*GPOUT1=65535", "*GPOUT1", "*L32EXOUT1=-1", "*L32EXOUT1",
                                             "*L32EXRIN2", "*H24EXOUT3=-7", "*H24EXOUT3", "*H24EXRIN0"}));

    // Reply texts: the leading number counts, no number reads 0, GP keeps 16 bits.
    sim->addFault(replyWith("123abc"));
    // Each of these faults answers one request, so the next one added takes effect without
    // clearing the last.
    EXPECT_EQ(mcc_l32exin_read(1, 1, &value), 0);
    EXPECT_EQ(value, 123);
    sim->addFault(replyWith("abc"));
    EXPECT_EQ(mcc_l32exin_read(1, 1, &value), 0);
    EXPECT_EQ(value, 0);
    sim->addFault(replyWith("70000"));
    EXPECT_EQ(mcc_gpin_read(1, 1, &word), 0);
    // 70000 - 65536 = 4464 is what remains in the 16-bit word.
    EXPECT_EQ(word, 70000 & 0xffff);

    // A null value still exchanges, then -2; a failed exchange leaves the value alone.
    const int before = requests().size();
    // The result is -2 although the card did answer, so -2 from a read does not prove that nothing
    // was sent; the count below shows both requests.
    EXPECT_EQ(mcc_gpin_read(1, 1, nullptr), -2);
    EXPECT_EQ(mcc_h24exin_read(1, 1, nullptr), -2);
    EXPECT_EQ(requests().size(), before + 2);
    sim->addFault(replyWith(QByteArray(30, '9')));
    // A recognisable value, to show that the failed read does not store a 0 or part of a number.
    value = 5;
    EXPECT_EQ(mcc_l32exin_read(1, 1, &value), -1); // 30 digits do not fit 20 bytes
    EXPECT_EQ(value, 5);
    sim->addFault(replyWith(QByteArray(30, '9')));
    // Only the result is checked, since thirty nines do not fit an int.
    EXPECT_EQ(mcc_h24exin_read(1, 1, &value), 0); // the H24 reads take 256 bytes

    // The command count of the program buffer.
    sim->addFault(replyWith("0,I,0,0,R"));
    // The count is the number at the start of the comma-separated reply: "17,R,0,0,R" gives 17,
    // and a bare "R" gives 0.
    EXPECT_EQ(mcc_buffer_getcmdcnt(1), 0);
    sim->addFault(replyWith("17,R,0,0,R"));
    EXPECT_EQ(mcc_buffer_getcmdcnt(1), 17);
    sim->addFault(replyWith("R"));
    EXPECT_EQ(mcc_buffer_getcmdcnt(1), 0);
    sim->addFault(replyWith(QByteArray(25, '1')));
    // Failure is -1 and not 0, so a caller can tell it from an empty program buffer.
    EXPECT_EQ(mcc_buffer_getcmdcnt(1), -1);
}

TEST_F(PelcardFixture, RefusalsTouchNothing)
{
    VarnokTest::StderrCapture log;
    char reply[32];
    unsigned short word = 0;
    int value = 0;
    // -1 and 33 lie close outside the slot numbers in use; the two extremes would expose index
    // arithmetic that overflows or a check of one side only.
    for (int slot : {-1, 33, INT_MIN, INT_MAX}) {
        EXPECT_EQ(mcc_config(slot, MCC_MODE_TCP, port, "127.0.0.1"), -1);
        EXPECT_EQ(mcc_open(slot), -1);
        // There is no result to look at here; the call only has to return without touching any
        // slot.
        mcc_close(slot);
        // For most calls just the sign of the result is fixed. Configuring, opening and the
        // command count promise exactly -1.
        EXPECT_LT(mcc_get_response(slot, "ver", reply, sizeof reply), 0);
        EXPECT_LT(mcc_send_line(slot, "G01"), 0);
        EXPECT_LT(mcc_get_version(slot, reply, sizeof reply), 0);
        EXPECT_LT(mcc_buffer_open(slot), 0);
        EXPECT_LT(mcc_buffer_close(slot), 0);
        EXPECT_EQ(mcc_buffer_getcmdcnt(slot), -1);
        EXPECT_LT(mcc_gpin_read(slot, 1, &word), 0);
        EXPECT_LT(mcc_gpout_write(slot, 1, 1), 0);
        EXPECT_LT(mcc_l32exout_write(slot, 1, 1), 0);
        EXPECT_LT(mcc_h24exin_read(slot, 1, &value), 0);
    }
    EXPECT_EQ(mcc_config(1, 2, 1, "127.0.0.1"), -1);
    EXPECT_EQ(mcc_config(1, -1, 1, "127.0.0.1"), -1);
    // 19 characters and the NUL fill 20 bytes. The text is no usable address and is accepted all
    // the same: mcc_config checks its length, not its form.
    EXPECT_EQ(mcc_config(1, MCC_MODE_TCP, 1, "1234567890123456789"), 0) << "19 characters fit";
    // Puts the simulator's address back before the refused call below, which must leave this
    // configuration in place.
    EXPECT_EQ(mcc_config(1, MCC_MODE_TCP, port, "127.0.0.1"), 0);
    EXPECT_EQ(mcc_config(1, MCC_MODE_TCP, 1, "12345678901234567890"), -1) << "20 characters do not";

    // IO texts that do not fit their buffers are refused before sending.
    EXPECT_EQ(mcc_l32exin_read(1, INT_MIN, &value), -2);
    EXPECT_EQ(mcc_h24exout_read(1, INT_MIN, &value), -2);
    EXPECT_EQ(mcc_gpout_write(1, INT_MIN, 65535), -2);
    EXPECT_EQ(mcc_gpout_write(1, 100000000, 65535), -2);
    EXPECT_EQ(mcc_gpin_read(1, INT_MIN, &word), 0) << "\"*GPRIN-2147483648\" fits";

    // Slot 1 kept its configuration and its connection; only one request went out.
    EXPECT_EQ(requests(), (QList<QByteArray>{"*GPRIN-2147483648"}));
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    // The one connection is that of SetUp. Neither the refusals nor the accepted configuration
    // calls made the slot connect again.
    EXPECT_EQ(sim->connectionCount(), 1);
    EXPECT_FALSE(log.text().contains("Resend"));
}

TEST_F(PelcardFixture, SilentCardTimesOutAndRecovers)
{
    // SetUp has opened the slot by now, so the limit must be picked up when an exchange runs and
    // not when the connection is made.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "300");
    sim->addFault(fault(CardSimFault::Silence, "ver"));
    VarnokTest::StderrCapture log;
    char reply[64];
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    const qint64 elapsed = clock.elapsed();
    // 20 ms below the limit, as slack for timer rounding.
    EXPECT_GE(elapsed, 280);
    EXPECT_LT(elapsed, 2000);
    // 110 is ETIMEDOUT on Linux.
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Error][pf_net_recv]Recv failed::[110]-["));
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Critical][mcc_get_response][-4]recv data from mcc failed!\n"));

    // The fault was good for one "ver", so this one is answered, on a new connection, as the
    // logged resend shows.
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Warning][pf_net_send]Resend OK!\n"));

    // A late answer is never taken for the next request's.
    sim->clearFaults();
    CardSimFault late = fault(CardSimFault::Delay, "I1");
    // 600 ms lies beyond the 300 ms limit, so the call for I1 gives up first.
    late.delayMs = 600;
    sim->addFault(late);
    sim->setIVariable(1, 1.0);
    sim->setIVariable(2, 2.0);
    EXPECT_EQ(mcc_get_response(1, "I1", reply, sizeof reply), -4);
    // 300 ms of waiting and 500 ms of sleep pass the 600 ms delay, so the old answer is out before
    // I2 is asked. A client that took the next bytes on offer would return "1.0000".
    QThread::msleep(500);
    ASSERT_EQ(mcc_get_response(1, "I2", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "2.0000");
}

// The exchange after an unanswered one reconnects and resends inside the rest
// of the recovery budget (two fifths of a receive bound), so two exchanges
// with a hung card end within 1.4 receive bounds; once that budget is spent,
// or the card answered, an exchange waits the whole bound again.
TEST_F(PelcardFixture, TheExchangeAfterAnUnansweredOneSharesTheRecoveryBudget)
{
    constexpr int boundMs = 1000;
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(boundMs));
    CardSimFault silence = fault(CardSimFault::Silence);
    // -1 keeps the fault in force for every request, and without a match text it applies to any
    // command.
    silence.times = -1;
    sim->addFault(silence);
    VarnokTest::StderrCapture log;
    char reply[64];
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    EXPECT_GE(clock.elapsed(), boundMs - 20);
    // The clock runs on from the first call, so the checks below see both exchanges together: 1000
    // ms for the first and 400 ms of recovery budget make 1400 ms, between the accepted 1380 and
    // 2000.
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    EXPECT_LT(clock.elapsed(), 2 * boundMs) << "a second whole receive bound";
    EXPECT_GE(clock.elapsed(), boundMs * 7 / 5 - 20) << "the card had the budget to answer";
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Warning][pf_net_send]Resend OK!\n")) << "one reconnect";

    // The budget is spent: the next exchange counts anew.
    clock.restart();
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    EXPECT_GE(clock.elapsed(), boundMs - 20);

    // An answer ends the doubt.
    sim->clearFaults();
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    sim->addFault(silence);
    clock.restart();
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    // Had the earlier failures still counted, this exchange would have shared a budget and ended
    // well before a whole bound.
    EXPECT_GE(clock.elapsed(), boundMs - 20);
    // The environment belongs to the process, so the short limit would otherwise reach the tests
    // that run after this one.
    qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
}

// A fault armed by the nth request of a kind leaves that request and all
// before it alone and acts on the requests after it (a card that fails in the
// middle of a job); its hook runs once, as the nth comes in.
TEST_F(PelcardFixture, AnArmedFaultActsOnlyAfterItsNthArmingRequest)
{
    CardSimFault f = replyWith("[ERR]");
    f.times = -1;
    f.armedBy = "ver";
    // In the loop below the second "ver" arms the fault and is itself still answered normally. The
    // "M69" and "ver" after the loop are the first to get "[ERR]".
    f.armedAfter = 2;
    // Atomic because the hook runs on the simulator's thread while the test reads the counter.
    std::atomic<int> armed{0};
    f.onArmed = [&] { ++armed; };
    sim->addFault(f);
    for (const char *request : {"M69", "ver", "M69", "ver"}) {
        SCOPED_TRACE(request);
        EXPECT_NE(ask(request), "[ERR]");
    }
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(ask("M69"), "[ERR]");
    EXPECT_EQ(ask("ver"), "[ERR]");
    // A further "ver" came in after arming and did not run the hook again.
    EXPECT_EQ(armed, 1);
}

// Exchanges of other threads queued on the card lock behind a hung card: the
// first one after the failure shares its recovery budget, and one that gets
// the lock only after that budget ran out fails at once, nothing sent,
// instead of waiting on the hung card a whole bound more. A single late reply
// stays one failure: the exchange after it is answered, and so are those
// queued behind them.
TEST_F(PelcardFixture, ExchangesQueuedBehindAHungCardFailWithIt)
{
    constexpr int boundMs = 2000; // room for the queued callers to reach the lock
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(boundMs));
    for (const bool hung : {true, false}) {
        SCOPED_TRACE(hung ? "hung" : "one late reply");
        sim->clearFaults();
        // The wait for "ver" and the count of "M69" below read this log, so entries of the first
        // round would spoil the second.
        sim->clearLog();
        CardSimFault silence = fault(CardSimFault::Silence);
        // Hung: no request is answered. Otherwise only the first "ver" goes unanswered and the
        // requests behind it get their replies.
        silence.times = hung ? -1 : 1;
        sim->addFault(silence);
        VarnokTest::StderrCapture log;
        QElapsedTimer clock;
        clock.start();
        // 1 is none of the expected results, so a call that stored nothing is noticed.
        std::atomic<int> first{1};
        std::thread hanging([&] {
            char reply[64];
            first = mcc_get_response(1, "ver", reply, sizeof reply);
        });
        // Once the card has seen "ver", the first thread holds the card lock, and the two callers
        // started next must queue behind it.
        ASSERT_TRUE(VarnokTest::waitUntil([&] { return sim->requests().contains("ver"); }));
        // Two more callers wait for the card lock while the first one hangs.
        std::atomic<int> results[2] = {{1}, {1}};
        std::atomic<qint64> ended[2] = {{-1}, {-1}};
        std::vector<std::thread> queued;
        for (int i = 0; i < 2; ++i) {
            queued.emplace_back([&, i] {
                char reply[64];
                results[i] = mcc_get_response(1, "M69", reply, sizeof reply);
                ended[i] = clock.elapsed();
            });
        }
        hanging.join();
        for (std::thread &t : queued)
            t.join();
        EXPECT_EQ(first, -4);
        if (hung) {
            // Either caller may get the lock first, so both are checked alike and no order is
            // assumed.
            EXPECT_EQ(results[0], -4);
            EXPECT_EQ(results[1], -4);
            // The first failure takes 2000 ms and the recovery budget 800 ms, so both callers
            // should be back near 2800 ms. A further whole bound would reach 4000 ms.
            EXPECT_LT(qMax(ended[0], ended[1]), 2 * boundMs) << "a queued exchange waited a whole bound more";
            EXPECT_TRUE(log.text().contains("[Pelcard.dll][Critical][mcc_get_response][-4]mcc did not answer the "
                                            "exchanges before!\n"));
            EXPECT_EQ(sim->requests().count("M69"), 1) << "the exchange that failed at once sent nothing";
        } else {
            EXPECT_EQ(results[0], 0);
            EXPECT_EQ(results[1], 0);
            EXPECT_FALSE(log.text().contains("did not answer the exchanges before"));
        }
    }
    sim->clearFaults();
    qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
}

TEST_F(PelcardFixture, ClosedConnectionReconnects)
{
    sim->addFault(fault(CardSimFault::Drop, "ver"));
    VarnokTest::StderrCapture log;
    char reply[64];
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Critical][mcc_get_response][-4]recv data from mcc failed!\n"));
    // The exchange that lost its reply does not send again by itself; the reconnect and resend
    // belong to the next call.
    EXPECT_FALSE(log.text().contains("Resend OK!"));
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Warning][pf_net_send]Resend OK!\n"));

    // The card goes away altogether: the resend's reconnect fails.
    mcc_close(1);
    EXPECT_EQ(mcc_config(1, MCC_MODE_TCP, 1, "127.0.0.1"), 0); // nothing listens on port 1
    EXPECT_EQ(mcc_open(1), -1);
    // 111 is ECONNREFUSED on Linux.
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Error][pf_net_connect]Connect Error::111\n"));
    // -1 stands for a request that could not be sent, -4 for one whose reply did not come.
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -1);
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Critical][mcc_get_response][-1]send data to mcc failed!\n"));
}

TEST_F(PelcardFixture, SplitReplyIsReadToItsTerminator)
{
    CardSimFault split = fault(CardSimFault::Split, "G01");
    split.splitAt = 3; // "[CN", then "C]\0"
    // The pause makes it likely that a read returns "[CN" alone. Taken for the whole reply, that
    // would give -2, as only "[CNC]" is success.
    split.delayMs = 50;
    sim->addFault(split);
    ASSERT_EQ(mcc_buffer_open(1), 0);
    EXPECT_EQ(mcc_send_line(1, "G01 X1"), 0);
    char reply[64];
    // A second piece left unread would turn up here in place of the version text.
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    // Still the connection of SetUp, so no reconnect has covered up a badly read reply.
    EXPECT_EQ(sim->connectionCount(), 1);
}

TEST_F(PelcardFixture, OneExchangeAtATimeAcrossThreadsAndProcesses)
{
    CardSimFault slow = fault(CardSimFault::Delay);
    slow.times = -1;
    // Every answer comes 2 ms late, which keeps each request open long enough for an unserialised
    // one to overlap it.
    slow.delayMs = 2;
    sim->addFault(slow);

    QProcess child;
    child.start(QStringLiteral(PELCARD_HAMMER_PATH), {QString::number(port), QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted(10000));

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 60; ++i) {
                char reply[64];
                // Counts failed calls as well as replies with a wrong text, which mixed-up
                // exchanges would produce.
                if (mcc_get_response(1, "ver", reply, sizeof reply) != 0 || std::strcmp(reply, "VSIM MCC:20231115"))
                    ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().constData();
    EXPECT_EQ(failures.load(), 0);
    // 60 exchanges from each of the two threads and 60 from the child.
    EXPECT_EQ(requests().size(), 180);
    // At no time were two requests waiting for an answer together, which is the property the lock
    // has to provide.
    EXPECT_EQ(sim->maxOutstanding(), 1);
}

TEST_F(PelcardFixture, ExchangeWaitsForAnotherProcessHoldingTheLock)
{
    // Declared outside the block because the worker goes on using both after the holder is gone.
    char reply[64];
    std::atomic<bool> done{false};
    std::thread worker;
    {
        ForeignLockHolder holder;
        worker = std::thread([&] {
            EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
            done = true;
        });
        // Time for the worker to reach the lock; with the lock free the exchange would be over by
        // then.
        QThread::msleep(200);
        EXPECT_FALSE(done.load());
        EXPECT_TRUE(requests().isEmpty());
    }
    // Joined only after the block has released the lock. Inside it, the join would wait for a
    // worker that itself waits for the lock.
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(requests().size(), 1);
}

// Another process of this user holds the card lock for longer than the
// exchange may wait: the exchange and a transfer each give up as on a
// time-out, within their bound, without a byte to the card, and the next
// exchange after the holder let go goes through.
TEST_F(PelcardFixture, ALockHeldByAnotherProcessFailsTheExchangeWithinItsBound)
{
    constexpr int boundMs = 400;
    qputenv("VARNOK_MCC_LOCK_WAIT_MS", QByteArray::number(boundMs));
    VarnokTest::StderrCapture log;
    QProcess holder;
    holder.start(QStringLiteral(PELCARD_HAMMER_PATH),
                 {QStringLiteral("--hold"), lockFilePath(), QString::number(kHangBoundMs)});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(kHangBoundMs));
    // The child prints "held" when it has the lock, so the clock below does not start before the
    // lock is really taken.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

    char reply[64];
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), -4);
    // restart() returns the time so far and begins again at zero, so the two calls that follow are
    // timed apart from this one.
    const qint64 exchangeMs = clock.restart();
    EXPECT_GE(exchangeMs, boundMs - 50);
    EXPECT_LT(exchangeMs, kHangBoundMs);
    EXPECT_EQ(mcc_send_line(1, "G01 X1"), -4);
    const char data[] = "open prog 1\r\nclose";
    // The transfer reports the held lock as -1, its general failure, where the exchanges return
    // -4. The size leaves out the literal's NUL.
    EXPECT_EQ(mcc_data_download(1, data, int(sizeof data - 1), nullptr, nullptr), -1);
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    EXPECT_TRUE(requests().isEmpty());
    const QByteArray text = log.text();
    EXPECT_TRUE(text.contains("[Pelcard.dll][Critical][mcc_get_response][-4]the card lock MCC_PIPE is held elsewhere!\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("[mcc_data_download]the card lock MCC_PIPE is held elsewhere!\n")) << text.constData();

    holder.kill();
    // The kernel drops the lock when the process ends, so the next exchange must not start before
    // that.
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    qunsetenv("VARNOK_MCC_LOCK_WAIT_MS");
}

// Joins client and simulator by a serial line made of two linked pseudo-terminals. The simulator
// sits on "cardside", and slot 1 opens port number 7, which is the link COM7 in VARNOK_SERIAL_DIR.
// It does not build on PelcardFixture, whose SetUp would connect slot 1 over TCP.
class PelcardSerial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        serialDir = QString::fromLocal8Bit(qgetenv("VARNOK_SERIAL_DIR"));
        ASSERT_FALSE(serialDir.isEmpty());
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("pty,raw,echo=0,link=%1/COM7").arg(serialDir),
                     QStringLiteral("pty,raw,echo=0,link=%1/cardside").arg(serialDir)});
        ASSERT_TRUE(socat.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        // socat creates the links some time after its process has started, so both are awaited,
        // for at most 5 seconds.
        while (!(QFile::exists(serialDir + "/COM7") && QFile::exists(serialDir + "/cardside")) && clock.elapsed() < 5000)
            QThread::msleep(10);
        ASSERT_TRUE(QFile::exists(serialDir + "/COM7"));
        ASSERT_TRUE(sim.attachPty(serialDir + "/cardside"));
        ASSERT_EQ(mcc_config(1, MCC_MODE_SERIAL, 7, nullptr), 0);
        ASSERT_EQ(mcc_open(1), 0);
    }
    void TearDown() override
    {
        // The port is closed while the line still exists; socat, which carries it, goes
        // afterwards.
        mcc_close(1);
        socat.terminate();
        socat.waitForFinished(3000);
    }

    QString serialDir;
    QProcess socat;
    CardSimRunner sim;
};

TEST_F(PelcardSerial, ExchangesOverTheLine)
{
    char reply[64];
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");
    sim->setGpIn(2, 513);
    unsigned short word = 0;
    EXPECT_EQ(mcc_gpin_read(1, 2, &word), 0);
    EXPECT_EQ(word, 513);
    EXPECT_EQ(mcc_buffer_open(1), 0);
    EXPECT_EQ(mcc_send_line(1, "G01 X5"), 0);
    EXPECT_EQ(sim->programLines(), (QList<QByteArray>{"G01 X5"}));

    // A reply in two pieces is one reply on a serial line too, even with a
    // pause longer than the 50 ms that ends a raw read.
    CardSimFault split;
    split.kind = CardSimFault::Split;
    // Splits the version text into "VSIM" and the rest.
    split.splitAt = 4;
    split.delayMs = 120;
    sim->addFault(split);
    ASSERT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "VSIM MCC:20231115");

    // The port is set up as the card expects it.
    const int fd = ::open(QFile::encodeName(serialDir + "/COM7").constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    // The settings belong to the terminal and not to a descriptor, so this second descriptor reads
    // what the client has set.
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetispeed(&tio), speed_t(B115200));
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B115200));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
    // With line assembly, echo or signal characters on, the driver would hold back, repeat or
    // swallow bytes of an exchange. The two checks below rule out rewritten line ends and XON/XOFF
    // in the same way.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON), 0u);

    // The port is not shared.
    ASSERT_EQ(mcc_config(2, MCC_MODE_SERIAL, 7, nullptr), 0);
    VarnokTest::StderrCapture log;
    // Slot 1 still has COM7 open, so a second slot set to the same port must fail to open it.
    EXPECT_EQ(mcc_open(2), -1);
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Error][pf_com_open]open com failed!\n"));
    ASSERT_EQ(mcc_config(3, MCC_MODE_SERIAL, 8, nullptr), 0);
    // socat has linked only COM7, so port 8 has no device.
    EXPECT_EQ(mcc_open(3), -1);
}

TEST_F(PelcardSerial, SilenceDiscardsTheLateReply)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "300");
    CardSimFault late;
    late.kind = CardSimFault::Delay;
    late.match = "I1";
    late.delayMs = 500;
    sim->addFault(late);
    sim->setIVariable(1, 1.0);
    sim->setIVariable(2, 2.0);
    VarnokTest::StderrCapture log;
    char reply[64];
    EXPECT_EQ(mcc_get_response(1, "I1", reply, sizeof reply), -4);
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Error][pf_com_read]read com failed!\n"));
    // The late answer arrives and waits in the port's input queue (on a
    // loaded machine the card and the serial pair may carry it late).
    const int port = ::open(QFile::encodeName(serialDir + "/COM7").constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port, 0);
    // FIONREAD counts the waiting bytes without reading them; a read would take away the very
    // answer the client must discard. sizeof "1.0000" is 7, the six characters and the NUL that
    // ends a reply.
    const bool arrived = VarnokTest::waitUntil([port] {
        int bytes = 0;
        return ::ioctl(port, FIONREAD, &bytes) == 0 && bytes >= int(sizeof "1.0000");
    });
    ::close(port);
    ASSERT_TRUE(arrived);
    // Unless the queued bytes are dropped before the new request, this call would return the old
    // "1.0000".
    ASSERT_EQ(mcc_get_response(1, "I2", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "2.0000");
}
