// One driver of each family against a hostile laser: garbage, a cut reply, a
// late reply followed by the next request, the answer to another request, a
// broken check, silence, a line that trickles noise, and a closed line. No
// call reports success or a value it did not receive, every call ends within
// its stated wait (plus one frame), and the next request gets its own answer.

#include "lasers/LASERUV_OPTOWAVE_UV12.h"
#include "lasers/LASERUV_SP_PULSEO355.h"
#include "lasers/LASER_AIO_DSH355.h"
#include "lasers/LASER_BELLIN.h"
#include "lasers/LASER_BELLIN_TELNET.h"
#include "lasers/LASER_GRACE_BLAZER.h"
#include "lasers/LASER_HAIMUXING_NAMELESS.h"
#include "lasers/LASER_HUAEAYSPRUCE_OLIVE_35510.h"
#include "lasers/LASER_HUAEAYSPRUCE_Q532.h"
#include "lasers/LASER_INNGU_GRACE355.h"
#include "lasers/LASER_JPT_FIBER.h"
#include "lasers/LASER_KAIPULIN_PICOSECOND.h"
#include "lasers/LaserTextLink.h"
#include "lasers/ModbusConnect.h"
#include "lasers/ModbusRegisterLink.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimAioDsh355.h"
#include "tools/lasersim/LaserSimBellin.h"
#include "tools/lasersim/LaserSimGraceBlazer.h"
#include "tools/lasersim/LaserSimHuaeayspruce.h"
#include "tools/lasersim/LaserSimHuaeayspruceOlive.h"
#include "tools/lasersim/LaserSimRKeyword.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"
#include "tools/lasersim/LaserSimTelnetServer.h"
#include "tools/lasersim/LaserSimSpPulseo355.h"
#include "tools/lasersim/LaserSimUvKeyword.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The serial drivers' reply wait here: long enough for a loaded machine to
// answer a sound request in time, so only the hostile modes make calls fail.
constexpr int kWaitMs = 100;
// What a loaded machine may add to a call's stated wait.
constexpr int kSlackMs = 1000;

enum Mode { Garbage, Cut, LateThenNext, WrongRequest, BadCheck, Silence, Trickle, Closed };

const char *modeName(Mode m)
{
    static const char *const names[] = {"garbage", "cut",     "late, then the next request", "another request's answer",
                                        "bad check", "silence", "trickling noise",            "closed line"};
    return names[m];
}

// A status field the driver must leave alone when its reply fails.
constexpr int kUntouched = -7;

// One family on its simulated laser. query() is the call under attack: a
// status read whose field stands at kUntouched before; next() a different
// request with a value of its own.
struct Family
{
    virtual ~Family() = default;
    virtual const char *name() const = 0;
    // The status read's success and the field it filled.
    virtual std::pair<bool, double> query() = 0;
    virtual double queryValue() const = 0;
    virtual double next() = 0;
    virtual double nextValue() const = 0;
    // Stated wait of query(), plus one frame of its reply.
    virtual int boundMs() const = 0;
    virtual bool can(Mode) const { return true; }
    // The request whose answer the laser gives to the next query() when it
    // answers the wrong question: next() unless the family names another.
    virtual void primeWrongRequest() { next(); }
    // Arms the mode for the next query().
    virtual void arm(Mode mode) = 0;
    // After the hostile query, before the next request (which the late
    // answer of LateThenNext may still reach).
    virtual void settle(Mode) {}
    // A sound laser and an open line again.
    virtual void disarm() = 0;
};

// A laser on a pty, served by a lasersim responder; faults act on the
// requests that begin with queryMatch.
struct SerialFamily : Family
{
    LaserSimRunner sim;
    int com;
    QByteArray queryMatch;
    QByteArray badCheck; // the query's reply with a broken check byte or sum

    explicit SerialFamily(int com) : com(com) {}

    void arm(Mode mode) override
    {
        LaserSimFault f;
        f.match = queryMatch;
        switch (mode) {
        case Garbage:
            f.kind = LaserSimFault::Replace;
            f.bytes = "#?%&*zq!x";
            break;
        case Cut:
            f.kind = LaserSimFault::Cut;
            f.at = 3;
            break;
        case LateThenNext:
            f.kind = LaserSimFault::Delay;
            f.delayMs = lateMs();
            break;
        case WrongRequest:
            primeWrongRequest(); // the laser answers this request once more
            f.kind = LaserSimFault::Previous;
            break;
        case BadCheck:
            f.kind = LaserSimFault::Replace;
            f.bytes = badCheck;
            break;
        case Silence: f.kind = LaserSimFault::Silence; break;
        case Trickle:
            f.kind = LaserSimFault::Trickle;
            f.bytes = "7";
            f.size = 30;
            f.delayMs = 10;
            break;
        case Closed: close(); return;
        }
        sim->addFault(com, f);
    }
    void disarm() override
    {
        sim->clearFaults(com);
        reopen();
    }
    virtual int lateMs() const { return kWaitMs + 60; }
    virtual void close() = 0;
    virtual void reopen() = 0;
};

// A status read of one field, which stands at kUntouched before.
template <class Laser, class Field>
std::pair<bool, double> readField(Laser &laser, int mask, Field TLaserStatus::*field)
{
    TLaserStatus status;
    status.*field = kUntouched;
    const bool ok = laser.readStatus(status, mask);
    return {ok, double(status.*field)};
}

// The field of a status read that must succeed, or -1.
template <class Laser, class Field>
double fieldOrFailure(Laser &laser, int mask, Field TLaserStatus::*field)
{
    const auto got = readField(laser, mask, field);
    return got.first ? got.second : -1;
}

// A serial family whose driver closes and reopens its own line.
template <class Laser>
struct DriverFamily : SerialFamily
{
    Laser laser;

    explicit DriverFamily(int com) : SerialFamily(com) {}
    void close() override { laser.closePort(); }
    void reopen() override { EXPECT_TRUE(laser.connect()); }
};

struct Uv12 : DriverFamily<LASERUV_OPTOWAVE_UV12>
{
    Uv12() : DriverFamily(3)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("uv"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &uv = static_cast<LaserSimUvKeyword &>(r);
            uv.setValue("IDI", "123");
            uv.setValue("TDI", "251234");
        });
        TOPTOWAVEUV12Para para;
        para.minFrequency = 30000;
        para.maxFrequency = 150000;
        EXPECT_TRUE(laser.configure(para, com, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        queryMatch = "?IDI";
    }
    const char *name() const override { return "LASERUV_OPTOWAVE_UV12 (keyword text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Current2, &TLaserStatus::ia); }
    double queryValue() const override { return 12.3; }
    double next() override { return laser.getTemperature(); }
    double nextValue() const override { return 25.1234; }
    int boundMs() const override { return kWaitMs; }
    // The dialect does not name the request in its answers: a well-formed
    // answer to another question can only be told by its time (late, then
    // the next request).
    bool can(Mode m) const override { return m != WrongRequest && m != BadCheck; }
};

struct GraceBlazer : DriverFamily<LASER_GRACE_BLAZER>
{
    GraceBlazer() : DriverFamily(4)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("grace-blazer"))));
        EXPECT_TRUE(laser.configure(TGraceBlazerPara(), com, QStringLiteral("19200,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        EXPECT_TRUE(laser.setFrequency(100000));
        EXPECT_TRUE(laser.setPower(50)); // 5000: byte 5 of the power reply is 0x88
        queryMatch = QByteArray::fromHex("1A03AA93");
        // The frequency reply (00 01 86 A0) with its XOR (B2) broken.
        badCheck = QByteArray::fromHex("1A07AA9300 0186A0 00EFF0");
    }
    const char *name() const override { return "LASER_GRACE_BLAZER (byte frames, XOR)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 100000; }
    double next() override { return laser.getPower(); }
    double nextValue() const override { return 0x88; }
    int boundMs() const override { return kWaitMs + 11 * 10000 / 19200 + 1; }
};

struct AioDsh355 : DriverFamily<LASER_AIO_DSH355>
{
    VarnokTest::ScriptedDialogs boxes; // "激光器没有接收到数据！" for each failed request

    AioDsh355() : DriverFamily(5)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("aio-dsh355"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &aio = static_cast<LaserSimAioDsh355 &>(r);
            aio.setValue(LASER_AIO_DSH355::Frequency, 0, 1234567);
            aio.setValue(LASER_AIO_DSH355::Power, 0, 500);
        });
        EXPECT_TRUE(laser.configure(AIOSDH355Para(), com, QStringLiteral("115200,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        queryMatch = "01000021";
        // The frequency read's reply (01 03 00 21 12 D6 87) with its sum broken.
        badCheck = QByteArray::fromHex("0103002112D687" "0000").toHex().toUpper() + '\r';
    }
    // The boxes queued for the GUI thread go to this family's dialogs.
    ~AioDsh355() override
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const char *name() const override { return "LASER_AIO_DSH355 (hex register frames)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 1234567; }
    double next() override { return laser.getPower(); }
    double nextValue() const override { return 50.0; }
    int boundMs() const override { return kWaitMs + 1; }
};

QByteArray withCrc(const QByteArray &body)
{
    const quint16 crc = ModbusConnect::crc16(reinterpret_cast<const quint8 *>(body.constData()), quint16(body.size()));
    return body + char(crc >> 8) + char(crc & 0xFF);
}

QByteArray readReply(quint16 value)
{
    return withCrc(QByteArray("\x01\x03\x02", 3) + char(value >> 8) + char(value & 0xFF));
}

// The Modbus laser on the scripted responder, which answers the request
// frames as libmodbus would and takes the faults libmodbus never makes.
struct Grace355 : DriverFamily<LASER_INNGU_GRACE355>
{
    Grace355() : DriverFamily(6)
    {
        using L = LASER_INNGU_GRACE355;
        auto responder = std::make_unique<LaserSimScriptedResponder>();
        const struct {
            quint16 reg;
            quint16 value;
        } registers[] = {{L::Diode, 1}, {L::QSwitch, 1}, {L::Shutter, 1}, {L::Frequency, 5000}, {L::Power, 220},
                         {L::Current, 123}};
        for (const auto &r : registers)
            responder->setReply(ModbusRegisterLink::request(L::Slave, ModbusRegisterLink::ReadHoldingRegisters, r.reg, 1),
                                readReply(r.value));
        EXPECT_TRUE(sim.addLaser(com, std::move(responder)));
        EXPECT_TRUE(laser.configure(INNGUGRACE355Para(), com, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        queryMatch = ModbusRegisterLink::request(L::Slave, ModbusRegisterLink::ReadHoldingRegisters, L::Diode, 1);
        badCheck = readReply(1);
        badCheck[badCheck.size() - 1] = char(badCheck.at(badCheck.size() - 1) ^ 0x5A);
    }
    ~Grace355() override { ModbusConnect::instance()->close(); }
    const char *name() const override { return "LASER_INNGU_GRACE355 (Modbus RTU)"; }
    // All of the status, six registers: the field read last.
    std::pair<bool, double> query() override { return readField(laser, 0xFF, &TLaserStatus::ia); }
    double queryValue() const override { return 12.3; }
    double next() override { return laser.getFrequency(); }
    double nextValue() const override { return 50000; }
    int boundMs() const override
    {
        const int frameMs = 8 * 10 * 1000 / 9600 + 1; // the reply and the byte after it
        return 6 * (LASER_INNGU_GRACE355::PauseMs + ModbusRegisterLink::ReplyWaitMs + frameMs);
    }
    int lateMs() const override { return 250; }
    // A read reply does not name its register: another register's answer
    // is told only by its time (late, then the next request).
    bool can(Mode m) const override { return m != WrongRequest; }
};

// The question-mark dialect: a number for "?C1", a state word for "?D".
struct HuaeayspruceQ532 : DriverFamily<LASER_HUAEAYSPRUCE_Q532>
{
    HuaeayspruceQ532() : DriverFamily(7)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("huaeayspruce-q532"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &l = static_cast<LaserSimHuaeayspruce &>(r);
            l.current = 12.3;
            l.diode = true;
        });
        EXPECT_TRUE(laser.configure(HUAEAYSPRUCEPara(), com, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        queryMatch = "?C1";
    }
    const char *name() const override { return "LASER_HUAEAYSPRUCE_Q532 (question-mark text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Current, &TLaserStatus::is); }
    double queryValue() const override { return 12.3; }
    // "ON" as the diode's state: a current's late answer would read "off".
    double next() override { return fieldOrFailure(laser, TLaserStatus::Diode, &TLaserStatus::dio); }
    double nextValue() const override { return 1; }
    int boundMs() const override { return kWaitMs; }
    bool can(Mode m) const override { return m != BadCheck; }
};

// The lower-case dialect: the value at a fixed character ("frequency:<Hz>").
struct HuaeayspruceOlive : DriverFamily<LASER_HUAEAYSPRUCE_OLIVE_35510>
{
    HuaeayspruceOlive() : DriverFamily(12)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("huaeayspruce-35510"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &l = static_cast<LaserSimHuaeayspruceOlive &>(r);
            l.frequency = 800000;
            l.perMille = 420;
        });
        EXPECT_TRUE(laser.configure(HUAEAYSPRUCE_35510Para(), com, QStringLiteral("19200,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        EXPECT_TRUE(laser.setTriggerMode(false));
        queryMatch = "tf?";
    }
    const char *name() const override { return "LASER_HUAEAYSPRUCE_OLIVE_35510 (lower-case text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 800000; }
    double next() override { return fieldOrFailure(laser, TLaserStatus::Power, &TLaserStatus::pwf); }
    double nextValue() const override { return 420; }
    int boundMs() const override { return 200; }
    int lateMs() const override { return 200 + 60; }
    bool can(Mode m) const override { return m != BadCheck; }
};

// The colon dialect: every query is a bare number closed by CR.
struct SpPulseo355 : DriverFamily<LASERUV_SP_PULSEO355>
{
    SpPulseo355() : DriverFamily(8)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("sp-pulseo355"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &l = static_cast<LaserSimSpPulseo355 &>(r);
            l.setValue("C1", "12.30");
            l.setValue("T1", "25.5");
        });
        EXPECT_TRUE(laser.configure(PULSEO355Para(), com, QStringLiteral("115200,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        laser.setMinimumWait(kWaitMs);
        EXPECT_TRUE(laser.connect());
        queryMatch = "?C\r";
    }
    const char *name() const override { return "LASERUV_SP_PULSEO355 (colon text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Current2, &TLaserStatus::ia); }
    double queryValue() const override { return 12.3; }
    double next() override { return laser.getTemperature(); }
    double nextValue() const override { return 25.5; }
    int boundMs() const override { return kWaitMs; }
    // Numbers answer numbers: the wrong question is a setting's "OK".
    void primeWrongRequest() override { EXPECT_TRUE(laser.setShutter(true)); }
    bool can(Mode m) const override { return m != BadCheck; }
};

// An R-keyword laser that repeats the keyword: "RF0200" answers "?RF" alone.
struct Kaipulin : DriverFamily<LASER_KAIPULIN_PICOSECOND>
{
    Kaipulin() : DriverFamily(9)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("kaipulin"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &l = static_cast<LaserSimRKeyword &>(r);
            l.frequency = 123000;
            l.power = 45;
        });
        EXPECT_TRUE(laser.configure(KAIPULIN_PICOSECONDPara(), com, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        queryMatch = "?RF";
    }
    const char *name() const override { return "LASER_KAIPULIN_PICOSECOND (R-keyword text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 123000; }
    double next() override { return fieldOrFailure(laser, TLaserStatus::Power, &TLaserStatus::pwf); }
    double nextValue() const override { return 45; }
    int boundMs() const override { return kWaitMs; }
    bool can(Mode m) const override { return m != BadCheck; }
};

// An R-keyword laser that answers with the bare number ("40000" to "RF").
struct Haimuxing : DriverFamily<LASER_HAIMUXING_NAMELESS>
{
    Haimuxing() : DriverFamily(13)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("haimuxing"))));
        sim->withResponder(com, [](LaserSimResponder &r) {
            auto &l = static_cast<LaserSimRKeyword &>(r);
            l.frequency = 45000;
            l.currentTenths = 123;
        });
        EXPECT_TRUE(laser.configure(LASER_HAIMUXING_NAMELESSPara(), com, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        queryMatch = "RF";
    }
    const char *name() const override { return "LASER_HAIMUXING_NAMELESS (R-keyword text, bare numbers)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 45000; }
    double next() override { return fieldOrFailure(laser, TLaserStatus::Current2, &TLaserStatus::ia); }
    double nextValue() const override { return 12.3; }
    int boundMs() const override { return 250; }
    int lateMs() const override { return 250 + 60; }
    // Numbers answer numbers: the wrong question is a setting's "OK".
    void primeWrongRequest() override { EXPECT_TRUE(laser.setShutter(true)); }
    bool can(Mode m) const override { return m != BadCheck; }
};

// The JPT fiber's serial side: a command is done when its register's frame
// comes back. query() is the frequency command, next() the burst command.
struct JptFiber : DriverFamily<LASER_JPT_FIBER>
{
    JptFiber() : DriverFamily(10)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("jpt-fiber"))));
        EXPECT_TRUE(laser.configure(TJPTFIBERMODELPara(), com, QStringLiteral("57600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        reopen();
        laser.setControlMode(false, true, true, false);
        queryMatch = "$28;";
    }
    const char *name() const override { return "LASER_JPT_FIBER (serial frames)"; }
    std::pair<bool, double> query() override
    {
        const bool ok = laser.setFrequency(50000);
        return {ok, ok ? 1.0 : double(kUntouched)};
    }
    double queryValue() const override { return 1; }
    double next() override { return laser.setBurstNumber(7) ? 1 : 0; }
    double nextValue() const override { return 1; }
    int boundMs() const override { return LASER_JPT_FIBER::serialWaitMs; }
    int lateMs() const override { return LASER_JPT_FIBER::serialWaitMs + 60; }
    bool can(Mode m) const override { return m != BadCheck; }
    // No card here: the serial line is what connect opens first.
    void reopen() override
    {
        laser.connect();
        EXPECT_TRUE(laser.transport().isOpen());
    }
};

// BELLIN on its serial line: one "STATUS" line carries frequency and power.
struct BellinSerial : DriverFamily<LASER_BELLIN>
{
    int power = 40; // what the laser reports now

    BellinSerial() : DriverFamily(11)
    {
        EXPECT_TRUE(sim.addLaser(com, LaserSimResponder::create(QStringLiteral("bellin"))));
        EXPECT_TRUE(laser.configure(BellinPara(), com, QStringLiteral("38400,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(kWaitMs);
        EXPECT_TRUE(laser.setFrequency(45000));
        setPower(40);
        queryMatch = "STATUS";
    }
    void setPower(int p)
    {
        power = p;
        sim->withResponder(com, [p](LaserSimResponder &r) { static_cast<LaserSimBellin &>(r).power = p; });
    }
    const char *name() const override { return "LASER_BELLIN (serial text)"; }
    std::pair<bool, double> query() override { return readField(laser, TLaserStatus::Frequency, &TLaserStatus::prf); }
    double queryValue() const override { return 45000; }
    double next() override { return fieldOrFailure(laser, TLaserStatus::Power, &TLaserStatus::pwf); }
    double nextValue() const override { return power; }
    int boundMs() const override { return kWaitMs; }
    // Both calls ask "STATUS": the late answer carries the power of before.
    void arm(Mode mode) override
    {
        if (mode == LateThenNext)
            setPower(30);
        SerialFamily::arm(mode);
    }
    void settle(Mode mode) override
    {
        if (mode == LateThenNext)
            setPower(40);
    }
    void primeWrongRequest() override { EXPECT_TRUE(laser.setQSwitch(true)); }
    bool can(Mode m) const override { return m != BadCheck; }
};

struct BellinTelnet : Family
{
    LaserSimTelnetServer server;
    LASER_BELLIN_TELNET laser;

    BellinTelnet()
    {
        EXPECT_TRUE(server.start());
        reconnect();
    }
    void reconnect()
    {
        BellinTelAmberNxPara para;
        para.host = QStringLiteral("127.0.0.1");
        EXPECT_TRUE(laser.configure(para, server.port(), QString()));
        EXPECT_TRUE(laser.connect());
    }
    const char *name() const override { return "LASER_BELLIN_TELNET (telnet text)"; }
    std::pair<bool, double> query() override
    {
        TLaserStatus status;
        const bool ok = laser.readStatus(status, 0);
        return {ok, ok ? 1.0 : double(kUntouched)};
    }
    double queryValue() const override { return 1.0; }
    double next() override { return laser.setQSwitch(true) ? 1.0 : 0.0; }
    double nextValue() const override { return 1.0; }
    int boundMs() const override { return HITelnet::CommandWaitMs; }
    bool can(Mode m) const override { return m != Trickle; }
    void arm(Mode mode) override
    {
        switch (mode) {
        case Garbage: server.setStatusReply("#?%&*zq!x\r\n"); break;
        // The text has no check byte: a status line with its fields garbled.
        case BadCheck: server.setStatusReply("UserStatus:\x01\x7f\r\n"); break;
        case Cut: server.setStatusReply("UserSta"); break;
        case LateThenNext: server.setReplyDelay(HITelnet::CommandWaitMs + 100); break;
        case WrongRequest: server.setStatusReply("setsucceed\r\n"); break;
        case Silence: server.setMode(LaserSimTelnetServer::Silent); break;
        case Closed: server.setMode(LaserSimTelnetServer::CloseOnCommand); break;
        case Trickle: break;
        }
    }
    void settle(Mode mode) override
    {
        if (mode == LateThenNext)
            server.setReplyDelay(0); // the next answer comes in time
    }
    void disarm() override
    {
        server.setMode(LaserSimTelnetServer::Answer);
        server.setStatusReply("UserStatus:Ready,Emission=Off,Temperature=25.0\r\n");
        server.setReplyDelay(0);
        reconnect();
    }
};

void runHostileTable(Family &family)
{
    SCOPED_TRACE(family.name());
    {
        const auto clean = family.query();
        ASSERT_TRUE(clean.first) << "the sound laser answers";
        ASSERT_DOUBLE_EQ(clean.second, family.queryValue());
    }
    for (Mode mode : {Garbage, Cut, LateThenNext, WrongRequest, BadCheck, Silence, Trickle, Closed}) {
        if (!family.can(mode))
            continue;
        SCOPED_TRACE(modeName(mode));
        family.arm(mode);
        QElapsedTimer clock;
        clock.start();
        const auto got = family.query();
        const qint64 took = clock.elapsed();
        EXPECT_FALSE(got.first) << "a hostile reply reported as success";
        EXPECT_EQ(got.second, double(kUntouched)) << "a value the laser did not send for this request";
        EXPECT_LE(took, family.boundMs() + kSlackMs) << "beyond its stated wait";
        family.settle(mode);
        if (mode == LateThenNext) {
            // Straight on, while the late answer is still under way.
            EXPECT_DOUBLE_EQ(family.next(), family.nextValue()) << "the next request takes the late answer";
        }
        family.disarm();
        EXPECT_DOUBLE_EQ(family.next(), family.nextValue()) << "the next request gets its own answer";
        const auto again = family.query();
        EXPECT_TRUE(again.first);
        EXPECT_DOUBLE_EQ(again.second, family.queryValue());
    }
}

} // namespace

TEST(HostileLaser, KeywordTextOverSerial)
{
    Uv12 family;
    runHostileTable(family);
}

TEST(HostileLaser, ByteFramesWithXor)
{
    GraceBlazer family;
    runHostileTable(family);
}

TEST(HostileLaser, HexRegisterFrames)
{
    AioDsh355 family;
    runHostileTable(family);
}

TEST(HostileLaser, ModbusRtu)
{
    Grace355 family;
    runHostileTable(family);
}

TEST(HostileLaser, QuestionMarkText)
{
    HuaeayspruceQ532 family;
    runHostileTable(family);
}

TEST(HostileLaser, LowerCaseText)
{
    HuaeayspruceOlive family;
    runHostileTable(family);
}

TEST(HostileLaser, RKeywordBareNumbers)
{
    Haimuxing family;
    runHostileTable(family);
}

TEST(HostileLaser, ColonText)
{
    SpPulseo355 family;
    runHostileTable(family);
}

TEST(HostileLaser, RKeywordText)
{
    Kaipulin family;
    runHostileTable(family);
}

TEST(HostileLaser, JptFiberSerialFrames)
{
    JptFiber family;
    runHostileTable(family);
}

TEST(HostileLaser, BellinSerialText)
{
    BellinSerial family;
    runHostileTable(family);
}

TEST(HostileLaser, Telnet)
{
    BellinTelnet family;
    runHostileTable(family);
}

// A Modbus line that trickles noise holds no read past its nominal wait and
// one frame (it used to take the wait twice and the whole buffer's time).
TEST(HostileLaser, ModbusTrickleIsBounded)
{
    Grace355 family;
    LaserSimFault trickle;
    trickle.kind = LaserSimFault::Trickle;
    trickle.bytes = "\x55";
    trickle.size = 60; // 600 ms of noise for each request
    trickle.delayMs = 10;
    trickle.times = -1;
    family.sim->addFault(family.com, trickle);
    const int frameMs = 8 * 10 * 1000 / 9600 + 1;
    const int readMs = LASER_INNGU_GRACE355::PauseMs + ModbusRegisterLink::ReplyWaitMs + frameMs;
    for (int bit : {TLaserStatus::Diode, TLaserStatus::Frequency, TLaserStatus::Current2}) {
        // The noise of the request before and the line's turnaround are over.
        QThread::msleep(700);
        TLaserStatus status;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(family.laser.readStatus(status, bit));
        EXPECT_LE(clock.elapsed(), readMs + 350) << "status bit " << bit;
    }
}
