/*
 * Runs the laser class against a simulated laser on a serial line and checks the frames it sends,
 * the values it reads from replies and what it does when no usable reply comes. A frame is hex
 * text: 00 for a write or 01 for a read, the number of data bytes, the channel, the register, the
 * data, a two-byte sum of all of these, and a carriage return. The rig joins both ends, so a test
 * can set a register in the simulator and read it through the class, or send a command and look at
 * the register. An unanswered request queues a warning box for the GUI thread, so the tests run
 * that thread's events before they count boxes. With the external trigger on, power and frequency
 * go to the scanner card instead of the line.
 */
#include "ByteFrameRig.h"
#include "RecordingScanner.h"

#include "../support/VarnokTest.h"
#include "lasers/LASER_AIO_DSH355.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimAioDsh355.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <thread>

using namespace ByteFrame;

namespace {

using L = LASER_AIO_DSH355;
using Sim = LaserSimAioDsh355;

// The common rig with this laser's parameters and line settings. The register helpers look at the
// simulated laser's side, which shows what the laser was told apart from what the class remembers.
struct AioRig : Rig<L, Sim>
{
    explicit AioRig(int com = 3) : Rig<L, Sim>(com, AIOSDH355Para(), "115200,N,8,1") {}

    void setRegister(quint8 reg, int channel, quint32 v) { setValue(reg, channel, v); }
    quint32 registerValue(quint8 reg, int channel = 0) { return value(reg, channel); }
};

// The laser's own reading of a frame: bytes as hex text with their sum.
QByteArray text(const char *bytes)
{
    // The simulator builds the expected frame, so the class's own encoding is not compared with
    // itself. For example, 00 01 00 66 00 sums to 67 and gives 00010066000067 and a carriage
    // return.
    return Sim::frameText(hex(bytes));
}

const QString noData = QStringLiteral("激光器没有接收到数据！");

// The boxes asked for so far, without running what is queued for the GUI thread.
int boxesAsked(const VarnokTest::ScriptedDialogs &dialogs)
{
    // Also checks the text and icon of each request, so a count is trusted to mean this one
    // warning and no other dialog.
    int n = 0;
    for (const KInteraction::MessageRequest &m : dialogs.messages()) {
        EXPECT_EQ(m.text, noData);
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        ++n;
    }
    return n;
}

// The boxes once the GUI thread has run what was queued for it (the box,
// and its deletion, after which a new miss may ask for the next one).
int boxes(const VarnokTest::ScriptedDialogs &dialogs)
{
    // processEvents does not carry out deferred deletions when called like this, so they are sent
    // explicitly. While the old box object still exists, a new miss asks for no further box and
    // the next count would come out too low.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return boxesAsked(dialogs);
}

LaserTextLink::Reply reply(const QByteArray &bytes)
{
    // The bytes must fit the reply's text buffer. No terminator is written: count carries the
    // length, which lets a case hold a NUL byte.
    LaserTextLink::Reply r;
    r.count = bytes.size();
    std::memcpy(r.text, bytes.constData(), size_t(bytes.size()));
    return r;
}

} // namespace

TEST(LASER_AIO_DSH355, CommandsOnTheLine)
{
    AioRig rig;
    VarnokTest::ScriptedDialogs dialogs;
    const double nan = std::nan("");
    // Each row gives a name, the call, the frame expected on the line and the return value. The
    // rows share one laser and run in order, so later ones depend on earlier ones: getPower reads
    // 100 because setPower 150 was clamped, and reserved37(1) redirects the current and diode
    // writes after it. Power travels in tenths of a percent (03E8 is 100.0), current in hundredths
    // of an ampere (00FA is 2.5), and frequency in hertz over three bytes.
    runCommandCases<AioRig, L>(
        rig, {
                 {"setPower 5 is clamped to 10 %", [](L &l) { return l.setPower(5); }, "00020055006400BB\r", 1},
                 {"setPower 150 is clamped to 100 %", [](L &l) { return l.setPower(150); },
                  text("00 02 00 55 03 E8"), 1},
                 {"setPower not a number", [=](L &l) { return l.setPower(nan); }, "", 0},
                 {"setFrequency above 2 MHz", [](L &l) { return l.setFrequency(3000000); },
                  text("00 03 00 21 1E 84 80"), 1},
                 {"setFrequency below 0", [](L &l) { return l.setFrequency(-5); }, text("00 03 00 21 00 00 00"), 1},
                 {"setFrequency 50000", [](L &l) { return l.setFrequency(50000); }, "0003002100C3500137\r", 1},
                 {"setCurrent 4.0 on channel 0", [](L &l) { return l.setCurrent(4.0); }, "00020011019000A4\r", 1},
                 {"setCurrent above 100 A", [](L &l) { return l.setCurrent(250); }, text("00 02 00 11 27 10"), 1},
                 {"setCurrent below 0", [](L &l) { return l.setCurrent(-1); }, text("00 02 00 11 00 00"), 1},
                 {"setCurrent not a number", [=](L &l) { return l.setCurrent(nan); }, "", 0},
                 {"setDiode on", [](L &l) { return l.setDiode(true); }, text("00 01 00 10 01"), 1},
                 {"setShutter closed", [](L &l) { return l.setShutter(false); }, text("00 01 00 04 00"), 1},
                 {"setShutter open", [](L &l) { return l.setShutter(true); }, text("00 01 00 04 01"), 1},
                 {"setTriggerMode internal", [](L &l) { return l.setTriggerMode(false); },
                  text("00 01 00 24 00"), 0},
                 {"setPC on", [](L &l) { return l.setPC(true); }, text("00 01 00 65 01"), 1},
                 {"setAOM on", [](L &l) { return l.setAOM(true); }, "00010066010068\r", 1},
                 {"setAOM off", [](L &l) { return l.setAOM(false); }, text("00 01 00 66 00"), 1},
                 {"setQSwitch sends nothing", [](L &l) { return l.setQSwitch(true); }, "", 1},
                 {"getTemperature sends nothing", [](L &l) { return l.getTemperature(); }, "", 0},
                 {"getPower", [](L &l) { return l.getPower(); }, "010000550056\r", 100},
                 {"getFrequency", [](L &l) { return l.getFrequency(); }, text("01 00 00 21"), 50000},
                 {"getDiodeState", [](L &l) { return l.getDiodeState(); }, text("01 00 00 10"), 1},
                 {"getCurrent measures channel 0", [](L &l) { return l.getCurrent(); }, text("01 00 00 12"), 0},
                 {"reserved37 addresses channel 1", [](L &l) { return l.reserved37(1); }, "", 1},
                 {"setCurrent 2.5 on channel 1", [](L &l) { return l.setCurrent(2.5); }, text("00 02 01 11 00 FA"),
                  1},
                 {"setDiode off on channel 1", [](L &l) { return l.setDiode(false); }, text("00 01 01 10 00"), 1},
                 {"getCurrent measures channel 1", [](L &l) { return l.getCurrent(); }, text("01 00 01 12"), 2.5},
                 {"getDiodeState reads channel 0", [](L &l) { return l.getDiodeState(); }, text("01 00 00 10"), 1},
                 {"reserved37 refuses channel 3", [](L &l) { return l.reserved37(3); }, "", 0},
                 {"reserved37 refuses channel -1", [](L &l) { return l.reserved37(-1); }, "", 0},
             });
    EXPECT_EQ(rig.laser.channel(), 1);
    // The last number set on channel 0 was -1, which is remembered as the clamped 0. The call with
    // not a number after it changed nothing.
    EXPECT_EQ(rig.laser.currentSetpoint(0), 0.0) << "the clamped amperes";
    EXPECT_EQ(rig.laser.currentSetpoint(1), 2.5);
    EXPECT_EQ(rig.laser.power(), 100);
    EXPECT_EQ(rig.laser.frequency(), 50000);
    EXPECT_FALSE(rig.laser.isExternalTrigger());
    EXPECT_EQ(rig.registerValue(0x66), 0u);
    EXPECT_EQ(rig.registerValue(0x65), 1u);
    // The diode was switched off on channel 1 alone, so channel 0 must still be on.
    EXPECT_EQ(rig.registerValue(0x10, 0), 1u);
    EXPECT_EQ(rig.registerValue(0x10, 1), 0u);
    EXPECT_EQ(boxes(dialogs), 0) << "every request was answered";
}

TEST(LASER_AIO_DSH355, ReplyValues)
{
    // The data starts after the eight header characters and is taken in hex pairs, high byte
    // first, up to the expected count. A missing pair is left out, so 01 alone gives 1, while an
    // unreadable pair counts as 0 and still takes its place: ZZ90 gives 0x0090. Some rows carry no
    // sum, since replyValue does not check one. The row with a NUL passes its length of 13
    // explicitly and splits the literal so that the escape \x80 does not swallow the digits after
    // it.
    const struct {
        QByteArray reply;
        int dataBytes;
        quint32 value;
    } cases[] = {
        {"01010010010013\r", 1, 1},          // bytes 01 01 00 10 01 and their sum
        {"0102001201F4010A\r", 2, 0x01F4},
        {"0103002100C3500137\r", 3, 50000},
        {"0102001201", 2, 0x01},             // one whole pair arrived
        {"010200120", 2, 0},                 // half a pair is none
        {"01020012", 2, 0},
        {"01020012ZZ90\r", 2, 0x0090},       // a pair that is not hex reads as 0
        {"010200120G90\r", 2, 0x0090},
        {"01020012ab01\r", 2, 0xAB01},
        {QByteArray("01020012\0\x80" "01\r", 13), 2, 0x0001},
        {"", 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        EXPECT_EQ(L::replyValue(reply(c.reply), c.dataBytes), c.value);
    }
    // Nothing received: the buffer's "COMMUNICATION ERROR" is not read.
    LaserTextLink::Reply none;
    // With a count of 0 the text must be ignored, whatever it holds.
    none.count = 0;
    std::strcpy(none.text, "COMMUNICATION ERROR");
    EXPECT_EQ(L::replyValue(none, 1), 0u);
}

TEST(LASER_AIO_DSH355, DiodeStateFromTheLaser)
{
    AioRig rig;
    rig.setRegister(0x10, 0, 1);
    // Empties the record so that first() below is the diode read.
    rig.sim->clearRecords(rig.com);
    EXPECT_TRUE(rig.laser.getDiodeState());
    ASSERT_TRUE(rig.sim->waitForExchanges(rig.com, 1, 2000));
    EXPECT_EQ(rig.sim->exchanges(rig.com).first().reply, QByteArray("01010010010013\r"));
    rig.setRegister(0x10, 0, 0);
    EXPECT_FALSE(rig.laser.getDiodeState());
}

// The box comes after the call, on the GUI thread: never inside a command
// (a modal box there ran the operator's input in the middle of it), one at a
// time however many requests go unanswered before it opens.
TEST(LASER_AIO_DSH355, AnUnansweredRequestReportsItsBoxAfterTheCall)
{
    AioRig rig;
    VarnokTest::ScriptedDialogs dialogs;
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    // A count of -1 keeps the fault in force until clearFaults, and without a match text it hits
    // whatever frame is sent.
    silence.times = -1;
    rig.sim->addFault(rig.com, silence);

    EXPECT_EQ(rig.laser.getPower(), 0.0);
    // boxesAsked runs no events, so it shows that the request is still waiting in the queue. The
    // next line runs them and finds the box.
    EXPECT_EQ(boxesAsked(dialogs), 0) << "no box inside the call";
    EXPECT_EQ(boxes(dialogs), 1);
    EXPECT_EQ(rig.laser.getFrequency(), 0);
    EXPECT_FALSE(rig.laser.getDiodeState());
    EXPECT_EQ(rig.laser.getCurrent(), 0.0);
    EXPECT_FALSE(rig.laser.setShutter(true)) << "an unanswered setting failed";
    EXPECT_FALSE(rig.laser.setPower(50));
    // setTriggerMode also returns false when it is answered, so this line adds a sixth miss rather
    // than telling failure from success.
    EXPECT_FALSE(rig.laser.setTriggerMode(false));
    EXPECT_EQ(boxesAsked(dialogs), 1);
    EXPECT_EQ(boxes(dialogs), 2) << "six misses before the box opened: one box";

    // The status read ends at its first unanswered request, the fields untouched.
    TLaserStatus status;
    // No register read gives -7, so a field that still holds it was not written.
    status.prf = status.pwf = status.qsw = -7;
    EXPECT_FALSE(rig.laser.readStatus(status, TLaserStatus::QSwitch | TLaserStatus::Frequency | TLaserStatus::Power));
    EXPECT_EQ(status.qsw, -7);
    EXPECT_EQ(status.prf, -7);
    EXPECT_EQ(status.pwf, -7);
    EXPECT_EQ(boxes(dialogs), 3);

    // A closed port reaches no laser: nothing goes out, and each request is unanswered.
    rig.sim->clearFaults(rig.com);
    rig.sim->clearRecords(rig.com);
    rig.laser.closePort();
    EXPECT_FALSE(rig.laser.setPC(true));
    EXPECT_EQ(boxes(dialogs), 4);
    EXPECT_EQ(rig.laser.getPower(), 0.0);
    EXPECT_EQ(boxes(dialogs), 5);
    EXPECT_TRUE(rig.laser.connect());
    // Nothing was sent while the port was closed, and reconnecting sends no frame of its own
    // either.
    EXPECT_EQ(rig.line.drained(), QByteArray());
}

// A miss on a worker: the call returns without waiting for anybody, and the
// box is asked on the GUI thread with the line free, so the operator's next
// command (here from the box itself) gets through at once.
TEST(LASER_AIO_DSH355, AWorkersMissIsReportedOnTheGuiThreadWithTheLineFree)
{
    AioRig rig;
    // 500 tenths of a percent, the 50.0 that the box's own command must read.
    rig.setRegister(0x55, 0, 500);
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    // Limits the silence to the frequency read, so the power read made from inside the box gets
    // its answer.
    silence.match = "01000021"; // the frequency read
    silence.times = -1;
    rig.sim->addFault(rig.com, silence);

    QThread *boxThread = nullptr;
    double powerFromTheBox = -1;
    qint64 powerMs = -1;
    int asked = 0;
    // Replaces the handler directly because the box has to issue a laser command itself. The
    // handler refers to this test's locals, so the old one must be back in place before they go
    // out of scope.
    const KInteraction::MessageHandler old = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &m) {
        ++asked;
        EXPECT_EQ(m.text, noData);
        boxThread = QThread::currentThread();
        QElapsedTimer clock;
        clock.start();
        powerFromTheBox = rig.laser.getPower();
        powerMs = clock.elapsed();
        return QMessageBox::Ok;
    });
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        EXPECT_EQ(rig.laser.getFrequency(), 0);
        returned = true;
    });
    // The GUI thread runs no events while it waits here. A worker that waited for its box to be
    // answered would never finish, and the join would hang.
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(asked, 0) << "the worker's call did not wait for a box";
    QElapsedTimer clock;
    clock.start();
    // The queued box needs the event loop, so events are run until it has been asked, for at most
    // five seconds.
    while (asked == 0 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Restored before the fatal assertion below, which would otherwise leave the test with the
    // handler still installed.
    KInteraction::setMessageHandler(old);
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(powerFromTheBox, 50.0) << "the box's own command got its answer";
    // Its wait, and the turnaround after the worker's miss; not the lock's second.
    EXPECT_LT(powerMs, LaserTextLink::DefaultLongestAnswerMs + generousWaitMs + 500);
}

TEST(LASER_AIO_DSH355, ExternalTriggerDrivesTheCardPwm)
{
    AioRig rig;
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    // The switch to the external trigger itself still goes over the line, and its return value is
    // false although it was carried out.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_FALSE(rig.laser.setTriggerMode(true)); }), text("00 01 00 24 01"));
    EXPECT_EQ(rig.registerValue(0x24), 1u);

    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray());
    // The pulse needs both values, so the power is just remembered until a frequency arrives.
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency yet";
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(40000)); }), QByteArray());
    // Changes the flag in the fourth field of the pulses that follow but sends no pulse itself,
    // which is why three entries are expected below.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setLaserIndex(true)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(5)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(50000)); }), QByteArray());
    // In the last row, 8000000 / 50000 x 0.5 gives 80, and the remembered 10 % gives 80 x 2 x 10 /
    // 100 = 16.
    const QList<RecordingScanner::Spwm> expected = {
        {100, 100, 100, false, 1}, // 8000000 / 40000 x 0.5, period x 2 x 50 / 100
        {100, 20, 20, true, 1},    // power clamped to 10 %
        {80, 16, 16, true, 1},
    };
    EXPECT_EQ(scanner.spwm, expected);
    EXPECT_EQ(rig.laser.frequency(), 50000);
    EXPECT_EQ(rig.registerValue(0x21), 0u) << "the laser was never told";

    // Without a card there is nothing to drive, so both settings report failure.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setFrequency(60000));
    EXPECT_FALSE(rig.laser.setPower(60));
}

TEST(LASER_AIO_DSH355, StatusRead)
{
    AioRig rig;
    rig.setRegister(0x10, 0, 1);
    rig.setRegister(0x65, 0, 1);
    rig.setRegister(0x66, 0, 0);
    rig.setRegister(0x04, 0, 1);
    rig.setRegister(0x21, 0, 123456);
    rig.setRegister(0x55, 0, 456); // 45.6 %
    // The measured current, register 0x12, counts in hundredths of an ampere like the setpoint:
    // 310 is 3.1 A. The three channels get different values so that a read of the wrong one shows.
    rig.setRegister(0x12, 0, 310);
    rig.setRegister(0x12, 1, 320);
    rig.setRegister(0x12, 2, 330);

    // One status read: the mask of wanted fields, an optional preparation, the frames the read
    // must send and a check of the fields filled in.
    struct Case
    {
        const char *name;
        int mask;
        std::function<void(AioRig &)> before;
        QByteArray sent;
        std::function<void(const TLaserStatus &)> check;
    };
    // The rows run in order on one laser and inherit its channel and setpoints, so moving or
    // removing one can change the rows after it. When both a setpoint and a measurement apply, ia
    // takes the measured current and is takes the setpoint. Power is cut to whole percent: 456
    // tenths become 45.
    const Case cases[] = {
        {"0x01 diode", 0x01, nullptr, text("01 00 00 10"), [](const TLaserStatus &s) { EXPECT_EQ(s.dio, 1); }},
        {"0x02 pulse controller", 0x02, nullptr, text("01 00 00 65"),
         [](const TLaserStatus &s) { EXPECT_EQ(s.qsw, 1); }},
        {"0x04 shutter", 0x04, nullptr, text("01 00 00 04"), [](const TLaserStatus &s) { EXPECT_EQ(s.sht, 1); }},
        {"0x08 AOM", 0x08, nullptr, text("01 00 00 66"), [](const TLaserStatus &s) { EXPECT_EQ(s.ext, 0); }},
        {"0x0E in order", 0x0E, nullptr, text("01 00 00 65") + text("01 00 00 04") + text("01 00 00 66"),
         [](const TLaserStatus &s) { EXPECT_EQ(s.qsw + s.sht + s.ext, 2); }},
        {"0x10 frequency", 0x10, nullptr, text("01 00 00 21"),
         [](const TLaserStatus &s) { EXPECT_EQ(s.prf, 123456); }},
        {"0x20 power truncated", 0x20, nullptr, text("01 00 00 55"),
         [](const TLaserStatus &s) { EXPECT_EQ(s.pwf, 45); }},
        {"0x40 channel 0 without a setpoint: measured", 0x40, nullptr, text("01 00 00 12"),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.ia, 3.1);
             EXPECT_EQ(s.is, 3.1);
         }},
        {"0x80 channel 0 with a setpoint", 0x80,
         [](AioRig &r) {
             // The setpoint comes first because the simulator's measured current follows it.
             // Writing 480 afterwards makes the two differ, so the check can tell them apart.
             r.laser.setCurrent(5.0);
             r.setRegister(0x12, 0, 480);
         },
         text("01 00 00 12"),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.ia, 4.8);
             EXPECT_EQ(s.is, 5.0);
         }},
        {"0x40 channel 2 without setpoint 1: measured", 0x40,
         [](AioRig &r) {
             r.laser.reserved37(2);
             r.laser.setCurrent(6.0);
             r.setRegister(0x12, 2, 590);
         },
         text("01 00 02 12"),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.ia, 5.9);
             EXPECT_EQ(s.is, 5.9);
         }},
        {"0x40 channel 2 looks at setpoint 1", 0x40,
         [](AioRig &r) {
             r.laser.reserved37(1);
             r.laser.setCurrent(2.0);
             r.laser.reserved37(2);
             r.laser.setCurrent(7.0);
             r.setRegister(0x12, 2, 690);
         },
         text("01 00 02 12"),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.ia, 6.9);
             EXPECT_EQ(s.is, 7.0);
         }},
        {"0xC0 channel 1 with a setpoint", 0xC0,
         [](AioRig &r) {
             // Sets no current here: the 2.0 expected below is the setpoint that the row before
             // left on channel 1.
             r.laser.reserved37(1);
             r.setRegister(0x12, 1, 195);
         },
         text("01 00 01 12"),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.ia, 1.95);
             EXPECT_EQ(s.is, 2.0);
         }},
        {"external trigger: remembered frequency and power", 0x30,
         [](AioRig &r) {
             // From here on the values come from memory, so no frame is expected. The power of
             // 37.9 is cut to 37 here as well.
             r.laser.setTriggerMode(true);
             r.laser.setPower(37.9);
             r.laser.setFrequency(77000);
         },
         QByteArray(),
         [](const TLaserStatus &s) {
             EXPECT_EQ(s.prf, 77000);
             EXPECT_EQ(s.pwf, 37);
         }},
    };
    RecordingScanner scanner;
    // The last row needs a card, since setPower and setFrequency fail under the external trigger
    // without one.
    rig.laser.scanner = &scanner;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            c.before(rig);
            // Discards the frames sent by the preparation, so that the comparison below sees the
            // status read alone.
            rig.line.drained();
        }
        TLaserStatus status;
        bool ok = false;
        EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, c.mask); }), c.sent);
        EXPECT_TRUE(ok);
        c.check(status);
    }

}

TEST(LASER_AIO_DSH355, BadReplies)
{
    AioRig rig;
    VarnokTest::ScriptedDialogs dialogs;
    rig.setRegister(0x21, 0, 1234567);
    // The dialogs keep their requests for the whole test, so each failed request is judged by how
    // much the total grew.
    int before = 0;
    // A broken reply is no reply: the warning box for it as for silence.
    runBadReplies(
        rig, "01000021", [&] { return double(rig.laser.getFrequency()); }, 0, 1234567,
        [&](const BadReplyCase &, bool) {
            // Counting through boxes also deletes the last box object, without which the next
            // broken reply would ask for none.
            const int now = boxes(dialogs);
            EXPECT_EQ(now - before, 1) << "the box once for each failed request";
            before = now;
        });
}

TEST(LASER_AIO_DSH355, RepliesAreWaitedFor20Ms)
{
    AioRig rig;
    VarnokTest::ScriptedDialogs dialogs;
    // An answered read gives 50.0, which cannot be mistaken for the 0 of a missed reply.
    rig.setRegister(0x55, 0, 500);
    rig.laser.setMinimumWait(0);
    rig.line.expectWait(150, 20, [&] { return rig.laser.getPower() == 50.0; });
}

TEST(LaserSimAioDsh355, AnswersItsFrames)
{
    // Turns the channel 0 diode on, so the plain read has a 1 to return instead of an empty
    // register's 0.
    const auto setup = [](Sim &laser) { laser.setValue(0x10, 0, 1); };
    // Each row gives the input, the expected answer and the number of bytes consumed. A refused
    // line is consumed with its carriage return, while an incomplete one stays in the buffer and
    // counts 0. The rows refused for register, channel, width or data carry a correct sum, so the
    // fault they are named for is the reason: 00 02 00 66 00 01 does add up to 69, but this
    // register takes one byte.
    const std::vector<AnswerCase> cases = {
        {"write echoed", "00010066010068\r", "00010066010068\r", 15},
        {"lower-case write", "00020055006400bb\r", "00020055006400BB\r", 17},
        {"read", "010000100011\r", "01010010010013\r", 13},
        {"LF of a CR LF line passed over", "\n010000100011\r", "01010010010013\r", 14},
        {"read of channel 2", "010002120015\r", text("01 02 02 12 00 00"), 13},
        {"wrong sum", "00010066010069\r", "", 15},
        {"odd length", "0001006601006\r", "", 14},
        {"not hex", "0001006601XX68\r", "", 15},
        {"unknown register", "00010030010032\r", "", 15},
        {"channel 3", "010003100014\r", "", 13},
        {"channel 1 of a register without channels", "010001550057\r", "", 13},
        {"write of the wrong width", "0002006600010069\r", "", 17},
        {"read carrying data", "01010055010058\r", "", 15},
        {"marker line", "#1\r", "", 3},
        {"incomplete", "0001006601", "", 0},
    };
    expectAnswers<Sim>("aio-dsh355", setup, cases);
}
