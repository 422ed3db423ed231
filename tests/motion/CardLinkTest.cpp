// The card link's watchdog against the simulated card: a card that dies,
// hangs or answers too late is declared lost after a few failed exchanges;
// the running work stops with one alarm, nothing waits on the card while it is
// lost, failed reads are never shown as positions, inputs or motor faults, and
// a card that answers again is announced and wants a new homing.

#include "CardFixture.h"
#include "RecordingProcessControl.h"
#include "VarnokTest.h"

#include "motion/CMotionControlManager.h"
#include "motion/KCardLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int receiveBoundMs = 300;

} // namespace

class CardLink : public CardFixture
{
protected:
    void SetUp() override
    {
        qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(receiveBoundMs));
        CardFixture::SetUp();
        manager = std::make_unique<CMotionControlManager>();
        HIMCCBase *c = manager->card();
        ASSERT_TRUE(c->SetPara(CMotionControlManager::cardRecord()) && c->Config() && c->Open());
        manager->setCurPlatNo(1);
        sim->setGpOut(1, 5);
        sim->setMotorPosition(1, 12500.0);
        manager->pollCycle();
        ASSERT_EQ(manager->currentX(), 12.5);
        sim->clearLog();
    }
    void TearDown() override
    {
        sim->clearFaults();
        settle(); // a loss's handlers run in this test, not the next
        KCardLink::instance()->reset();
        manager->close();
        manager.reset();
        CardFixture::TearDown();
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    }
    // The card fails every request from now on; exchanges until the link is lost.
    void loseTheLink(CardSimFault::Kind kind)
    {
        CardSimFault f;
        f.kind = kind;
        f.times = -1;
        sim->addFault(f);
        while (!link->isLost())
            ASSERT_FALSE(manager->card()->SendCommand(QStringLiteral("ver")));
    }
    // Lets the queued handlers of the link run.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    KCardLink *link = KCardLink::instance();
    RecordingProcessControl process;
    VarnokTest::MessageCapture log;
    std::unique_ptr<CMotionControlManager> manager;
};

struct FailingLink
{
    const char *name;
    CardSimFault::Kind kind;
    int delayMs;
};

void PrintTo(const FailingLink &link, std::ostream *out)
{
    *out << link.name;
}

class CardLinkFaults : public CardLink, public ::testing::WithParamInterface<FailingLink>
{
};

TEST_P(CardLinkFaults, IsDeclaredLostStopsTheRunOnceAndComesBack)
{
    process.start = false; // a job runs
    CardSimFault f;
    f.kind = GetParam().kind;
    f.times = -1;
    f.delayMs = GetParam().delayMs;
    sim->addFault(f);

    QSignalSpy lost(link, &KCardLink::linkLost);
    QElapsedTimer clock;
    clock.start();
    HIMCCBase *card = manager->card();
    int exchanges = 0;
    while (!link->isLost() && clock.elapsed() < kHangBoundMs) {
        EXPECT_FALSE(card->SendCommand(QStringLiteral("ver")));
        ++exchanges;
    }
    ASSERT_TRUE(link->isLost());
    EXPECT_EQ(exchanges, KCardLink::lostAfterFailures);
    // A few receive bounds, not a wait without end.
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    EXPECT_EQ(lost.count(), 1);
    settle();
    EXPECT_EQ(process.commands(), (QStringList{"stopProcess", "signalAlarm(板卡通讯中断)"}));
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯中断")), 1);
    EXPECT_TRUE(link->homingNeeded());

    // While lost nothing waits on the card until a probe is due (a second
    // after the loss): a stop's commands fail at once.
    KWait::setTimeScale(1.0);
    sim->clearLog();
    clock.restart();
    for (int axis = 1; axis <= 8; ++axis)
        card->StopAxis(axis);
    double x = 0;
    EXPECT_FALSE(card->GetAxisPos(1, &x));
    EXPECT_FALSE(card->SendLine(QStringLiteral("G01X1")));
    EXPECT_LT(clock.elapsed(), receiveBoundMs);
    EXPECT_TRUE(requests().isEmpty());
    KWait::setTimeScale(0.0); // a probe is due at every look from here

    // The poll probes the card instead of reading it; a failed probe leaves
    // everything as it was, and no second alarm comes.
    sim->setMotorPosition(1, 20000.0);
    manager->pollCycle();
    EXPECT_TRUE(link->isLost());
    EXPECT_FALSE(manager->cardResponding());
    EXPECT_EQ(manager->currentX(), 12.5);
    EXPECT_EQ(requests(), (QList<QByteArray>{"ver"}));
    settle();
    EXPECT_EQ(lost.count(), 1);

    // The card answers again: announced, the poll reads it again, and a
    // homing is still owed.
    sim->clearFaults();
    QSignalSpy restored(link, &KCardLink::linkRestored);
    manager->pollCycle();
    EXPECT_FALSE(link->isLost());
    EXPECT_EQ(restored.count(), 1);
    settle();
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯恢复，请重新回零")), 1);
    manager->pollCycle();
    EXPECT_TRUE(manager->cardResponding());
    EXPECT_EQ(manager->currentX(), 20.0);
    EXPECT_TRUE(link->homingNeeded());
    link->homed();
    EXPECT_FALSE(link->homingNeeded());
}

INSTANTIATE_TEST_SUITE_P(Table, CardLinkFaults,
                         ::testing::Values(FailingLink{"Killed", CardSimFault::Drop, 0},
                                           FailingLink{"Hung", CardSimFault::Silence, 0},
                                           FailingLink{"LaterThanTheClientWaits", CardSimFault::Delay,
                                                       3 * receiveBoundMs}),
                         [](const ::testing::TestParamInfo<FailingLink> &info) { return info.param.name; });

// One failed exchange is no lost link, and an answer in between starts the
// count again.
TEST_F(CardLink, OnlyFailuresInARowLoseTheLink)
{
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "M39";
    drop.times = -1;
    sim->addFault(drop);
    HIMCCBase *card = manager->card();
    for (int i = 0; i < 5; ++i) {
        char reply[64];
        EXPECT_FALSE(card->GetResponse(reply, sizeof reply, QStringLiteral("M39")));
        EXPECT_TRUE(card->SendCommand(QStringLiteral("ver")));
    }
    EXPECT_FALSE(link->isLost());
}

// A poll whose reads go unanswered publishes nothing of them: no positions,
// output words or status words of zero, and says the card does not respond.
TEST_F(CardLink, UnansweredPollReadsAreNotPublished)
{
    const QList<int> words = manager->motorState();
    CardSimFault silence;
    silence.kind = CardSimFault::Silence;
    silence.match = "#2P";
    sim->addFault(silence);
    QSignalSpy x(manager.get(), &CMotionControlManager::currentXChanged);
    QSignalSpy responding(manager.get(), &CMotionControlManager::cardRespondingChanged);
    sim->setMotorPosition(1, 30000.0);
    manager->pollCycle();
    EXPECT_EQ(manager->currentX(), 12.5);
    EXPECT_EQ(x.count(), 0);
    EXPECT_EQ(manager->outputState(), 5);
    EXPECT_EQ(manager->motorState(), words);
    EXPECT_FALSE(manager->cardResponding());
    EXPECT_EQ(responding.count(), 1);

    manager->pollCycle();
    EXPECT_TRUE(manager->cardResponding());
    EXPECT_EQ(manager->currentX(), 30.0);
    EXPECT_EQ(responding.count(), 2);
}

// The card lock held elsewhere for longer than an exchange waits counts as a
// failed exchange: the link is lost, not frozen.
TEST_F(CardLink, ACardLockHeldElsewhereLosesTheLink)
{
    qputenv("VARNOK_MCC_LOCK_WAIT_MS", "200");
    process.start = false;
    // An flock of its own open file: another holder, as a second process is.
    const QByteArray path = QFile::encodeName(QString::fromLocal8Bit(qgetenv("VARNOK_LOCK_DIR"))
                                              + QStringLiteral("/MCC_PIPE.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QElapsedTimer clock;
    clock.start();
    HIMCCBase *card = manager->card();
    EXPECT_FALSE(card->SendCommand(QStringLiteral("ver")));
    EXPECT_FALSE(card->SendCommand(QStringLiteral("ver")));
    EXPECT_TRUE(link->isLost());
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    EXPECT_TRUE(requests().isEmpty());
    ::close(fd);
    qunsetenv("VARNOK_MCC_LOCK_WAIT_MS");
}

// No card at start: the link is lost from the start with its one alarm, the
// poll shows no values of a card that is not there, and opens the card once
// it answers.
TEST_F(CardLink, NoCardAtStartIsALostLinkUntilTheCardAnswers)
{
    quint16 freePort = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        freePort = server.serverPort();
        server.close();
    }
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), freePort);
    manager->close();
    unbindMccLibrary(); // the program's start binds the card client
    process.start = true; // nothing runs yet
    auto fresh = std::make_unique<CMotionControlManager>();
    fresh->init();
    fresh->stopPoll(); // the test polls itself
    EXPECT_TRUE(link->isLost());
    settle();
    EXPECT_EQ(log.count(QStringLiteral("板卡通讯中断")), 1);
    EXPECT_EQ(process.commands(), (QStringList{"signalAlarm(板卡通讯中断)"}));
    fresh->pollCycle();
    EXPECT_FALSE(fresh->cardResponding());

    CardSimRunner late;
    ASSERT_EQ(late.listen(freePort), freePort);
    late->setMotorPosition(1, 4000.0);
    fresh->pollCycle();
    EXPECT_FALSE(link->isLost());
    EXPECT_TRUE(fresh->cardResponding());
    fresh->pollCycle();
    EXPECT_EQ(fresh->currentX(), 4.0);
    EXPECT_TRUE(link->homingNeeded());
    fresh->close();
}

// A homing in progress when the link is lost ends: it cannot go on without the
// card's answers, nor wait out its time-out.
TEST_F(CardLink, ALostLinkEndsAHoming)
{
    KWait::setTimeScale(1.0); // the homing's own waits and time-out as they are
    CMotionControlManager *program = CMotionControlManager::instance();
    HIMCCBase *c = program->card();
    ASSERT_TRUE(c->SetPara(CMotionControlManager::cardRecord()));
    c->Config(); // the fixture's manager bound the card client and set the slot up
    ASSERT_TRUE(c->Open());
    for (int motor = 1; motor <= 8; ++motor)
        sim->setHomeSearchTime(motor, -1); // never ends by itself
    ASSERT_TRUE(program->returnHome(false));
    ASSERT_TRUE(program->isReturningHome());
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.times = -1;
    sim->addFault(drop);
    QElapsedTimer clock;
    clock.start();
    while ((!link->isLost() || program->isReturningHome()) && clock.elapsed() < kHangBoundMs) {
        settle();
        QThread::msleep(5);
    }
    EXPECT_TRUE(link->isLost());
    EXPECT_FALSE(program->isReturningHome());
    EXPECT_EQ(log.count(QStringLiteral("回零完成")), 0);
    c->Close();
}

// While a probe waits on a card that does not answer, every other call on the
// card object is refused at once: none waits behind the probe for the card
// object's lock (a run that ends would wait a whole receive bound for each).
TEST_F(CardLink, CallsAreRefusedAtOnceWhileAProbeWaitsOnTheCard)
{
    KWait::setTimeScale(1.0);
    loseTheLink(CardSimFault::Silence);
    HIMCCBase *card = manager->card();
    settle();
    // The probe, due a second after the loss, waits out a long bound.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "3000");
    sim->clearLog();
    std::atomic<bool> probeEnded{false};
    std::thread prober([&] {
        QThread::msleep(KCardLink::probeIntervalMs + 50);
        EXPECT_FALSE(card->SendCommand(QStringLiteral("ver")));
        probeEnded = true;
    });
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return requests().contains("ver"); }));

    for (int axis = 1; axis <= 8; ++axis)
        card->StopAxis(axis);
    double x = 0;
    EXPECT_FALSE(card->GetAxisPos(1, &x));
    EXPECT_FALSE(card->SendLine(QStringLiteral("G01X1")));
    EXPECT_FALSE(probeEnded) << "a refused call waited for the probe";
    EXPECT_EQ(requests(), (QList<QByteArray>{"ver"}));
    prober.join();
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", QByteArray::number(receiveBoundMs));
}

// Without a status poll an exchange due as the probe finds the card again:
// until then every exchange is refused at once, and only the probe reaches it.
TEST_F(CardLink, TheFirstExchangeDueAsTheProbeFindsTheCardAgain)
{
    KWait::setTimeScale(1.0);
    loseTheLink(CardSimFault::Drop);
    HIMCCBase *card = manager->card();
    sim->clearFaults();
    sim->clearLog();
    QElapsedTimer clock;
    clock.start();
    int refused = 0;
    while (!card->SendCommand(QStringLiteral("ver")) && clock.elapsed() < kHangBoundMs) {
        ++refused;
        QThread::msleep(10);
    }
    EXPECT_FALSE(link->isLost());
    EXPECT_GE(clock.elapsed(), KCardLink::probeIntervalMs - 50);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(requests(), (QList<QByteArray>{"ver"}));
}
