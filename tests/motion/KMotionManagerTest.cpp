// The action library's card interface: command logs, command texts, the
// client on the simulator, and the thread body the program never starts.

#include "CardFixture.h"
#include "VarnokTest.h"

#include "motion/KMotionManager.h"
#include "settings/KDeviceConfig.h"

#include <QFile>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <memory>

namespace {

// The log's bytes (a std::string prints readably when a check fails).
std::string logText(const char *name)
{
    // The name is relative, so the log is looked for in the current directory. A file that cannot
    // be opened gives "<missing>", which keeps it apart from a log that exists but is empty.
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

QList<QByteArray> startingWith(const QList<QByteArray> &requests, const QByteArray &prefix)
{
    QList<QByteArray> out;
    for (const QByteArray &r : requests)
        if (r.startsWith(prefix))
            out << r;
    return out;
}

} // namespace

class ActionLibrary : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // Thirteen entries let the lists be indexed directly by motor numbers 1 to 12. The
        // configuration is a single shared instance, so both lists are set again before each test;
        // some tests change the entry of one motor.
        config.setCountPerUnit(QList<double>(QVector<double>(13, 1000.0).toList()));
        config.setJogReverse(QList<bool>(QVector<bool>(13, false).toList()));
        motion = std::make_unique<KMotionManager>();
    }
    void TearDown() override
    {
        // The manager and its client go first, while the base fixture they were used with is still
        // set up.
        motion.reset();
        CardFixture::TearDown();
    }
    // Connects the manager's client to the simulator, as the thread body would.
    void connectClient()
    {
        ASSERT_TRUE(motion->client().open(QStringLiteral("127.0.0.1"), port));
        // Clearing the log here lets tests compare the whole request list with just the commands
        // they send.
        sim->clearLog();
    }

    KDeviceConfig &config = *KDeviceConfig::instance();
    std::unique_ptr<KMotionManager> motion;
};

TEST_F(ActionLibrary, DisconnectedCommandsReachOnlyTheLogs)
{
    EXPECT_FALSE(motion->client().isConnected());
    EXPECT_EQ(motion->strCommPara(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(motion->commPort(), int(port));

    EXPECT_EQ(motion->getResponse(QStringLiteral("a")), QString());
    // The status loop's repeated queries stay out of "cmd.txt".
    for (const char *quiet : {"#1P", "PR", "*GPRIN1", "#12MI", "*GPOUT1=8"})
        EXPECT_EQ(motion->getResponse(QString::fromLatin1(quiet)), QString()) << quiet;
    motion->moveTo(1, 12.5);
    motion->moveTo(2, 0.0004); // below one count
    motion->moveStep(3, -1.25);
    motion->moveToXY({1.0, -2.0});
    motion->stopMoving(4);
    EXPECT_EQ(motion->getInputState(), 0);
    EXPECT_EQ(motion->getBufferCount(), 0);
    EXPECT_EQ(motion->getMotorInfo(5), QString());
    EXPECT_TRUE(motion->getDiffMeasure().isEmpty());
    // At 1000 counts per unit 12.5 becomes 12500, and 0.0004 is 0.4 counts, written as 0. "="
    // carries a target and ":" a step; moveToXY writes one line each for motors 1 and 2. The four
    // queries after stopMoving leave no line.
    EXPECT_EQ(logText("cmd.txt"),
              std::string("a\r\n#1j=12500\r\n#2j=0\r\n#3j:-1250\r\n#1j=1000\r\n#2j=-2000\r\n#4j/\r\n"));

    motion->sendLine(QStringLiteral("G01X1"));
    // An empty line is still logged, as a bare line end.
    motion->sendLine(QString());
    motion->sendLine(QStringLiteral("G01Y2"));
    EXPECT_EQ(logText("cnc.txt"), std::string("G01X1\r\n\r\nG01Y2\r\n"));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(sim->connectionCount(), 0);
}

TEST_F(ActionLibrary, LogsStartEmptyAndStayWithTheLastClient)
{
    motion->getResponse(QStringLiteral("old"));
    // The old manager is destroyed before the new one is built. A plain assignment would build the
    // new one while the old still lives, which is the separate case tested further down.
    motion.reset();
    motion = std::make_unique<KMotionManager>();
    EXPECT_EQ(logText("cmd.txt"), std::string());
    {
        KMccClient second; // empties the logs again, and its end leaves ours open
        motion->getResponse(QStringLiteral("kept"));
    }
    motion->getResponse(QStringLiteral("after"));
    EXPECT_EQ(logText("cmd.txt"), std::string("kept\r\nafter\r\n"));
}

TEST_F(ActionLibrary, JogsFollowTheReverseFlags)
{
    // Motor 2 is reversed and motor 1 is not, so each call is seen both ways: the jog sign is
    // swapped, and with a speed given the sign of the value is.
    config.jogReverseSetAt(2, true);
    motion->moveToPositivelimit(1);
    motion->moveToNegativelimit(1);
    motion->moveToPositivelimit(2);
    motion->moveToNegativelimit(2);
    motion->moveToPositivelimit(1, 300);
    motion->moveToNegativelimit(1, 300);
    motion->moveToPositivelimit(2, 300);
    motion->moveToNegativelimit(2, 300);
    motion->defineMotors();
    QByteArray expected = "#1j+\r\n#1j-\r\n#2j-\r\n#2j+\r\n#1F=300\r\n#1F=-300\r\n#2F=-300\r\n#2F=300\r\n";
    for (int motor = 1; motor <= 12; ++motor)
        expected += "#" + QByteArray::number(motor) + "->1000J\r\n";
    EXPECT_EQ(logText("cmd.txt"), expected.toStdString());
}

TEST_F(ActionLibrary, ConnectedClientExchangesWithTheCard)
{
    connectClient();
    sim->setGpOut(1, 0);
    motion->setOutputPinState(3, true);
    // The pin is changed by reading the whole output word and writing it back: pin 3 is bit 1 <<
    // 3, so 0 becomes 8.
    EXPECT_EQ(requests(), (QList<QByteArray>{"*GPOUT1", "*GPOUT1=8"}));
    EXPECT_EQ(sim->gpOut(1), 8);
    // 35 modulo 32 is 3, so this clears the bit set above and the word returns to 0.
    motion->setOutputPinState(35, false); // pins count modulo 32
    EXPECT_EQ(sim->gpOut(1), 0);
    // All 32 bits are set, so clearing pin 31 exercises the sign bit and must leave the other 31
    // as they were.
    sim->setL32Out(1, -1);
    motion->setExOutputPinState(31, false);
    EXPECT_EQ(sim->l32Out(1), 0x7fffffff);

    sim->setGpIn(1, 0x8005);
    // Bit 15 is set on purpose: a word read as signed 16 bits would come back negative.
    EXPECT_EQ(motion->getInputState(), 0x8005);
    EXPECT_EQ(motion->getResponse(QStringLiteral("I124")), QStringLiteral("0.0000"));
    CardSimFault twoFields;
    twoFields.kind = CardSimFault::Reply;
    twoFields.match = "PR";
    twoFields.reply = "17,3";
    sim->addFault(twoFields);
    // Only the first of the two reply fields is the count.
    EXPECT_EQ(motion->getBufferCount(), 17);
    // "*" commands never reach the command log, the others do.
    EXPECT_EQ(logText("cmd.txt"), std::string("I124\r\n"));

    // Program lines go to the card's open buffer; empty ones only to the log.
    ASSERT_EQ(motion->getResponse(QStringLiteral("open buffer")), QStringLiteral("OK"));
    motion->sendLine(QStringLiteral("G01X5"));
    motion->sendLine(QString());
    EXPECT_EQ(sim->programLines(), QList<QByteArray>{"G01X5"});
    EXPECT_EQ(logText("cnc.txt"), std::string("G01X5\r\n\r\n"));

    VarnokTest::MessageCapture log;
    EXPECT_EQ(motion->getMccResponse(QStringLiteral("ver")), QStringLiteral("VSIM MCC:20231115"));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].type, QtInfoMsg);
    EXPECT_EQ(messages[0].text, QStringLiteral("Mcc命令 -> ver"));
    EXPECT_EQ(messages[1].type, QtInfoMsg);
    EXPECT_EQ(messages[1].text, QStringLiteral("Mcc回应 <= VSIM MCC:20231115"));
    // A pattern character is plain text.
    log.clear();
    motion->getMccResponse(QStringLiteral("%s%n"));
    EXPECT_TRUE(log.contains(QStringLiteral("Mcc命令 -> %s%n")));
}

TEST_F(ActionLibrary, ConnectedTransfers)
{
    connectClient();
    // The payload has a zero byte in the middle, so it arrives whole only if it is handled by
    // length and not as a C string.
    sim->setUploadPayload(4, QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_EQ(motion->getDiffMeasure(), QByteArray("\x01\x02\x00\x03", 4));

    const QString path = VarnokTest::writeFile(QStringLiteral("路径/prog.txt"), QByteArray("G01X1\nG01Y1\n"));
    motion->fileDownload(path);
    // The text has 12 characters; the length of 13 takes in the literal's closing zero, so the
    // download is expected to end with a zero byte.
    EXPECT_EQ(sim->lastDownload(), QByteArray("G01X1\nG01Y1\n", 13));
    EXPECT_EQ(sim->downloadCount(), 1);

    // The five bytes include the closing zero, yet the file read back below holds four: the upload
    // drops it.
    sim->setUploadPayload(2, QByteArray("back", 5));
    const QString target = VarnokTest::workDir() + QStringLiteral("/back.txt");
    motion->fileUpload(target, 2);
    QFile back(target);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("back"));

    motion->client().close();
    ASSERT_TRUE(waitDisconnected());
    // Once disconnected, a transfer gives empty data or does nothing; the download count stays at
    // 1 from the earlier transfer.
    EXPECT_TRUE(motion->getDiffMeasure().isEmpty());
    motion->fileDownload(path);
    EXPECT_EQ(sim->downloadCount(), 1);
    EXPECT_EQ(sim->connectionCount(), 0);
}

TEST_F(ActionLibrary, StopAllWithoutAThreadReturnsAtOnce)
{
    QElapsedTimer t;
    t.start();
    // The thread was never started, so there is nothing to wait for, but the full stop sequence
    // still reaches the command log.
    motion->stopAll();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(logText("cmd.txt"), std::string("close buffer\r\nSPWM CLOSE\r\n#1k\r\n#2k\r\n#3k\r\n#4k\r\n#5k\r\n#6k\r\n"
                                             "#7k\r\n#8k\r\n#9k\r\n#10k\r\n#11k\r\n#12k\r\n"));
}

TEST_F(ActionLibrary, ThreadBodyConnectsPollsAndStops)
{
    KWait::setTimeScale(0.1);
    sim->setGpIn(1, 5);
    // Only motor 3 gets a status text. Its PACT of 4990 at 500 counts per unit must come out as
    // position 9.98.
    sim->setHandler("#3MI", [](CardSimEngine &, const QByteArray &, CardSimSession &) {
        return CardSimReply::text("MSTS:41 PCMD:5000 PACT:4990 VCMD:12.5 VACT:12.25");
    });
    // This is set before the thread starts because the body defines the motors first, which is why
    // "#3->500J" is expected below.
    config.countPerUnitSetAt(3, 500.0);
    QSignalSpy inputs(motion.get(), &KMotionManager::inputStateChanged);
    QSignalSpy states(motion.get(), &KMotionManager::motorStateChanged);

    motion->start();
    QElapsedTimer t;
    t.start();
    // The values are polled from this thread while the body runs, with a time limit so that a
    // failure cannot hang the test.
    while (motion->axisRealSpeed().value(3) == 0.0 && t.elapsed() < kHangBoundMs)
        QThread::msleep(2);
    // Motor 3's speed has been seen by now, and the start sequence checked below puts the first
    // status query after "*L32EXOUT1=0". Setting the word earlier could have it cleared again.
    sim->setL32Out(1, 12); // after the body cleared the word
    while (motion->exOutputState() != 12 && t.elapsed() < kHangBoundMs)
        QThread::msleep(2);
    EXPECT_EQ(motion->motorState().value(3), 41);
    EXPECT_EQ(motion->axisPos().value(3), 4990.0 / 500.0);
    EXPECT_EQ(motion->axisThoerySpeed().value(3), 12.5);
    EXPECT_EQ(motion->axisRealSpeed().value(3), 12.25);
    EXPECT_EQ(motion->motorState().value(1), 0); // "[ERR]" leaves the entries
    EXPECT_EQ(motion->inputState(), 5);
    EXPECT_EQ(motion->exOutputState(), 12);
    motion->stopAll();
    EXPECT_TRUE(motion->wait(kHangBoundMs));
    // The loop reads the same values many times, but each signal comes once, for the single change
    // from the initial state.
    EXPECT_EQ(inputs.count(), 1);
    EXPECT_EQ(states.count(), 1);

    const QList<QByteArray> log = requests();
    // Twelve motor definitions and five further commands make up the start sequence compared
    // below.
    ASSERT_GE(log.size(), 17);
    QList<QByteArray> start;
    for (int motor = 1; motor <= 12; ++motor)
        start << "#" + QByteArray::number(motor) + "->" + (motor == 3 ? "500" : "1000") + "J";
    start << "a" << "close buffer" << "*GPOUT1=0" << "*L32EXOUT1=0" << "#1MI";
    EXPECT_EQ(log.mid(0, start.size()), start);
    // One kill command for the last motor shows that the stop sequence was not sent twice.
    EXPECT_EQ(startingWith(log, "#12k"), QList<QByteArray>{"#12k"});
    EXPECT_TRUE(log.contains("SPWM CLOSE"));
    ASSERT_TRUE(waitDisconnected());
}

TEST_F(ActionLibrary, ThreadBodyEndsWhenTheCardIsAbsent)
{
    // Listening on port 0 lets the system choose a free port; closing the server then leaves a
    // number on which a connection is refused.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = gone.serverPort();
    gone.close(); // nothing listens there any more
    motion->setCommPort(closedPort);
    VarnokTest::MessageCapture log;
    motion->start();
    // No stopAll here: the body has to end by itself when opening fails.
    ASSERT_TRUE(motion->wait(kHangBoundMs));
    EXPECT_TRUE(log.contains(QStringLiteral("open mcc failed!")));
    EXPECT_FALSE(motion->client().isConnected());
}

TEST_F(ActionLibrary, ClientUnloadsOnlyTheLibraryItBound)
{
    // This manager's client bound the library: its end unloads it.
    motion.reset();
    EXPECT_FALSE(MccBinding::isLoaded());

    // The card object bound it first: a later client's end leaves it loaded.
    ASSERT_TRUE(open());
    {
        KMccClient late;
    }
    EXPECT_TRUE(MccBinding::isLoaded());
    // An exchange with the card shows that the library still works for its first user, beyond the
    // loaded flag.
    EXPECT_TRUE(card.SendCommand(QStringLiteral("ver")));
}
