/*
 * Checks the telnet client and its telnetCommand function against a simulated server on the
 * loopback address, a bare socket that never accepts, and the lasersim program run as a separate
 * process. Connecting already sends "UserStatus", so the server's command counts include one
 * greeting for each connection. A command then waits a fixed time and takes what has arrived,
 * which is why the tests measure elapsed time as well as text. Bounds on those waits go through
 * KWait::scaled and so follow the time scale, while the connect timeout is compared unscaled.
 */
#include "common/KWait.h"
#include "lasers/HITelnet.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimTelnetServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool connectTo(HITelnet &telnet, const LaserSimTelnetServer &server)
{
    // The port is read from the server, so it has to be started before this call.
    telnet.setHost(QStringLiteral("127.0.0.1"), server.port());
    return telnet.telnetConnect();
}

int command(HITelnet &telnet, const char *text, char *reply, int size)
{
    // Clearing the buffer first makes strlen valid even if nothing is written. The result keeps
    // two cases apart: 0 is a command that succeeded without a reply, -1 one that telnetCommand
    // refused.
    std::memset(reply, 0, size_t(size));
    return telnetCommand(&telnet, text, int(std::strlen(text)), reply, size) ? int(std::strlen(reply)) : -1;
}

} // namespace

TEST(HITelnet, ConnectGreetsWithUserStatusAndCommandsGetTheirReplies)
{
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    HITelnet telnet;
    EXPECT_TRUE(telnet.host().isEmpty());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(connectTo(telnet, server));
    // The lower bound holds even though the server answers quickly: connect sits out its whole
    // wait. The 5 ms allow for timer rounding.
    EXPECT_GE(clock.elapsed(), KWait::scaled(HITelnet::ConnectWaitMs) - 5);
    EXPECT_TRUE(telnet.isConnected());
    ASSERT_TRUE(server.waitForCommands(1, 2000));
    EXPECT_EQ(server.commandTexts(), QList<QByteArray>{"UserStatus\r\n"});

    // Must exist before the command, or the "CmdText" line would be logged uncaught.
    VarnokTest::MessageCapture log;
    char reply[256];
    clock.restart();
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 12);
    EXPECT_GE(clock.elapsed(), KWait::scaled(HITelnet::CommandWaitMs) - 5);
    EXPECT_STREQ(reply, "setsucceed\r\n");
    EXPECT_TRUE(log.contains(QStringLiteral("CmdText=LaserStart\r\n")));
    ASSERT_TRUE(server.waitForCommands(2, 2000));
    EXPECT_EQ(server.commandTexts().last(), QByteArray("LaserStart\r\n"));
    EXPECT_EQ(server.connectionCount(), 1);

    // A new connect replaces the old connection.
    ASSERT_TRUE(telnet.telnetConnect());
    // Three commands: the first greeting, LaserStart, and the greeting of the second connection.
    ASSERT_TRUE(server.waitForCommands(3, 2000));
    EXPECT_EQ(server.commands().last().connection, 2);
}

TEST(HITelnet, NoConnectionIsReportedAndSendsNothing)
{
    const quint16 port = LaserSimTelnetServer::unusedPort();
    HITelnet telnet;
    telnet.setHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(telnet.telnetConnect());
    EXPECT_LT(clock.elapsed(), HITelnet::ConnectTimeoutMs + 2000);
    EXPECT_FALSE(telnet.isConnected());

    char reply[16];
    // The filler shows that a refused command still empties the reply: without that, reply[0]
    // would stay 'z'.
    std::memset(reply, 'z', sizeof reply);
    EXPECT_FALSE(telnetCommand(&telnet, "LaserStart\r\n", 12, reply, sizeof reply));
    EXPECT_EQ(reply[0], 0);
    EXPECT_FALSE(telnetCommand(nullptr, "X\r\n", 3, reply, sizeof reply));

    for (const auto &host : {QString(), QStringLiteral("  ")}) {
        telnet.setHost(host, 4000);
        EXPECT_FALSE(telnet.telnetConnect());
    }
    // Above 65535, the highest port. Cut to 16 bits it would become 4464, so the number has to be
    // refused, not narrowed.
    telnet.setHost(QStringLiteral("127.0.0.1"), 70000);
    EXPECT_FALSE(telnet.telnetConnect());
}

// A service that takes no connection (its queue is full, so the kernel drops
// the handshake): connect gives up after its 3 s.
TEST(HITelnet, ConnectGivesUpAfterThreeSeconds)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still 0, so the kernel picks a free one; getsockname below
    // fetches it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    // Fill the accept queue with connections nobody accepts.
    std::vector<int> waiting;
    // Linux lets one connection into a queue of backlog 0, so several are started to be sure it is
    // full. They are non-blocking because those left over would otherwise hang in connect.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        waiting.push_back(fd);
    }
    // Gives the handshakes time to finish, so the queue is full before the client under test
    // tries.
    QThread::msleep(100);

    HITelnet telnet;
    telnet.setHost(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(telnet.telnetConnect());
    // The lower bound tells a real timeout from a quick refusal, which would also return false.
    EXPECT_GE(clock.elapsed(), HITelnet::ConnectTimeoutMs - 50);
    EXPECT_LT(clock.elapsed(), HITelnet::ConnectTimeoutMs + 1500);
    EXPECT_FALSE(telnet.isConnected());
    for (int fd : waiting)
        ::close(fd);
    ::close(listener);
}

// Each command waits its 300 ms and takes what came; a reply longer than
// the buffer is cut to its size less one, and what is left of it, like a
// reply that came too late, never passes for the next command's.
TEST(HITelnet, SilenceFloodLateRepliesAndAClosedConnection)
{
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    HITelnet telnet;
    ASSERT_TRUE(connectTo(telnet, server));
    char reply[256];

    server.setMode(LaserSimTelnetServer::Silent);
    QElapsedTimer clock;
    clock.start();
    // Silence is not an error: the command succeeds with an empty reply.
    EXPECT_EQ(command(telnet, "LaserStop\r\n", reply, sizeof reply), 0);
    EXPECT_LT(clock.elapsed(), KWait::scaled(HITelnet::CommandWaitMs) + 2000);

    server.setMode(LaserSimTelnetServer::Flood);
    server.setFlood(2000, "0123456789");
    // 256 bytes of buffer less one for the terminating zero.
    EXPECT_EQ(command(telnet, "LaserStop\r\n", reply, sizeof reply), 255);
    EXPECT_EQ(reply[255], 0);
    EXPECT_EQ(QByteArray(reply).left(12), QByteArray("012345678901"));

    server.setMode(LaserSimTelnetServer::Answer);
    server.setReply("second\r\n");
    // Exactly the 8 bytes of "second\r\n": the rest of the flood was discarded and does not
    // precede them.
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 8);
    EXPECT_STREQ(reply, "second\r\n");

    // The reply leaves 200 ms after the command has stopped waiting, so it belongs to no command.
    server.setReplyDelay(KWait::scaled(HITelnet::CommandWaitMs) + 200);
    server.setReply("late\r\n");
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 0);
    server.clearCommands();
    ASSERT_TRUE(server.waitForCommands(0, 3000)) << "the late reply has gone out";
    server.setReplyDelay(0);
    server.setReply("third\r\n");
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 7);
    EXPECT_STREQ(reply, "third\r\n");

    server.setMode(LaserSimTelnetServer::CloseOnCommand);
    // The command went out before the peer closed, so it counts as sent with no reply; only the
    // next one finds no connection and gives -1.
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 0);
    EXPECT_FALSE(telnet.isConnected()) << "the peer's close is seen";
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), -1);
}

// Commands from two threads at once: each gets its own reply, whole.
TEST(HITelnet, ServesAnyThreadOneExchangeAtATime)
{
    // Shortens the waits to a fifth, as the eight commands run one after another.
    KWait::setTimeScale(0.2);
    LaserSimTelnetServer server;
    ASSERT_TRUE(server.start());
    server.setReply("ok\r\n");
    HITelnet telnet;
    ASSERT_TRUE(connectTo(telnet, server));
    std::atomic<int> good{0};
    // Each pass has its own buffer and counts only an exact "ok\r\n", so a reply that is split,
    // doubled or lost leaves the total below 8.
    auto worker = [&](const char *text) {
        for (int i = 0; i < 4; ++i) {
            char reply[64];
            if (command(telnet, text, reply, sizeof reply) == 4 && std::strcmp(reply, "ok\r\n") == 0)
                ++good;
        }
    };
    std::thread a(worker, "A\r\n");
    std::thread b(worker, "B\r\n");
    a.join();
    b.join();
    EXPECT_EQ(good.load(), 8);
    // Eight commands and the greeting sent by connect.
    ASSERT_TRUE(server.waitForCommands(9, 2000));
    const QList<QByteArray> texts = server.commandTexts();
    EXPECT_EQ(texts.count("A\r\n"), 4);
    EXPECT_EQ(texts.count("B\r\n"), 4);
}

TEST(HITelnet, LasersimServesATelnetLaserByHand)
{
    QProcess program;
    // Port 0 lets the system choose a free port; the program prints the chosen one at the end of
    // its banner, from where it is parsed below.
    program.start(QStringLiteral(LASERSIM_PATH), {QStringLiteral("--telnet"), QStringLiteral("0")});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForReadyRead(5000));
    const QByteArray banner = program.readLine().trimmed();
    ASSERT_TRUE(banner.startsWith("lasersim telnet laser on 127.0.0.1:"));
    HITelnet telnet;
    telnet.setHost(QStringLiteral("127.0.0.1"), banner.mid(banner.lastIndexOf(':') + 1).toInt());
    // Scales the waits of this process only; the program runs on its own time.
    KWait::setTimeScale(0.3);
    ASSERT_TRUE(telnet.telnetConnect());
    char reply[64];
    EXPECT_EQ(command(telnet, "LaserStart\r\n", reply, sizeof reply), 12);
    EXPECT_STREQ(reply, "setsucceed\r\n");
    // On Unix this sends SIGTERM, and the program is expected to end by itself with code 0.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 0);
}
