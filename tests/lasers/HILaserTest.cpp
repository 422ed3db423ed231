/*
 * Pins down what the laser base classes do on their own, which is what a model gets for each slot
 * it does not override. Tables of calls run on models that override nothing, and a model with
 * scripted getters takes the composite status read through its mask. The remaining tests cover the
 * parameter records, the refusal of a foreign record, and the pulses that a TestLaser sends to a
 * RecordingScanner. Power and frequency are remembered between calls, so the order of calls
 * matters in the pulse tests.
 */
#include "RecordingScanner.h"
#include "TestLaser.h"

#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Models that override nothing: the interface alone, and a model on the full chain.
class BareLaser : public HILaser
{
};

class BareModel : public HILaserUV
{
public:
    // The test gives this line its port and opens it by hand, since openPort of this model answers
    // 0.
    HIRS232 rs232;
};

// One row runs on both kinds of model. The two expected columns differ where HILaserBase answers
// otherwise than the bare interface, as for reserved34 with -1 and 0.
struct SlotCase
{
    const char *slot;
    // Results are turned into double so that bool, int and double slots fit in one table: false
    // becomes 0 and true becomes 1.
    std::function<double(HILaser &)> call;
    double onHILaser;
    double onHILaserBase;
};

// Every slot of HILaser with its default; void slots answer 0.
const SlotCase laserSlots[] = {
    {"setPower", [](HILaser &l) { return double(l.setPower(50)); }, 0, 0},
    {"reserved2", [](HILaser &l) { return double(l.reserved2(1, 2, QStringLiteral("x"))); }, 0, 0},
    {"reserved3", [](HILaser &l) { return double(l.reserved3()); }, 0, 0},
    {"reserved4", [](HILaser &l) { return double(l.reserved4()); }, 0, 0},
    {"reserved5", [](HILaser &l) { return double(l.reserved5()); }, 0, 0},
    {"readStatus(mask 0)",
     [](HILaser &l) {
         // Mask 0 asks for nothing. The bare interface still answers false, while the composite
         // read of the base counts it as a success.
         TLaserStatus s;
         return double(l.readStatus(s, 0));
     },
     0, 1},
    {"reserved7", [](HILaser &l) { return double(l.reserved7()); }, 0, 0},
    {"setDiode", [](HILaser &l) { return double(l.setDiode(true)); }, 0, 0},
    {"getDiodeState", [](HILaser &l) { return double(l.getDiodeState()); }, 1, 1},
    {"setCurrent", [](HILaser &l) { return double(l.setCurrent(3.5)); }, 0, 0},
    {"getCurrent", [](HILaser &l) { return l.getCurrent(); }, -1, -1},
    {"reserved12", [](HILaser &l) { return l.reserved12(); }, -1, -1},
    {"getPower", [](HILaser &l) { return l.getPower(); }, -1, -1},
    {"setFrequency", [](HILaser &l) { return double(l.setFrequency(40000)); }, 0, 0},
    {"getFrequency", [](HILaser &l) { return double(l.getFrequency()); }, -1, -1},
    {"setDivider", [](HILaser &l) { return double(l.setDivider(2)); }, 0, 0},
    {"reserved17", [](HILaser &l) { return double(l.reserved17()); }, 0, 0},
    {"reserved18", [](HILaser &l) { return double(l.reserved18()); }, -1, -1},
    {"reserved19", [](HILaser &l) { return double(l.reserved19()); }, 0, 0},
    {"getCurrent2", [](HILaser &l) { return l.getCurrent2(); }, -1, -1},
    {"reserved21", [](HILaser &l) { return double(l.reserved21()); }, 0, 0},
    {"reserved22", [](HILaser &l) { return double(l.reserved22()); }, -1, -1},
    {"reserved23", [](HILaser &l) { return double(l.reserved23()); }, 0, 0},
    {"reserved24", [](HILaser &l) { return double(l.reserved24()); }, 1, 1},
    {"reserved25", [](HILaser &l) { return double(l.reserved25(0x5a)); }, 0, 0},
    {"reserved26", [](HILaser &l) { return double(l.reserved26()); }, 1, 1},
    {"reserved27", [](HILaser &l) { return l.reserved27(); }, -1, -1},
    {"reserved28", [](HILaser &l) { return double(l.reserved28()); }, 0, 0},
    {"setPulseParameter", [](HILaser &l) { return double(l.setPulseParameter(1.5)); }, 0, 0},
    {"setBurstNumber", [](HILaser &l) { return double(l.setBurstNumber(3)); }, 0, 0},
    {"reserved31", [](HILaser &l) { return double(l.reserved31()); }, -1, -1},
    {"setLaserIndex", [](HILaser &l) { return double(l.setLaserIndex(true)); }, 0, 0},
    {"reserved33", [](HILaser &l) { return double(l.reserved33(true)); }, 0, 0},
    {"reserved34", [](HILaser &l) { return double(l.reserved34()); }, -1, 0},
    {"setPC", [](HILaser &l) { return double(l.setPC(true)); }, 0, 0},
    {"setAOM", [](HILaser &l) { return double(l.setAOM(true)); }, 0, 0},
    {"reserved37", [](HILaser &l) { return double(l.reserved37(1)); }, 0, 0},
    {"openPort", [](HILaser &l) { return double(l.openPort()); }, 0, 0},
    {"connect", [](HILaser &l) { return double(l.connect()); }, 0, 0},
    {"closePort",
     [](HILaser &l) {
         // closePort returns nothing, so this row can show no more than that the call comes back;
         // the 0 is the table's own.
         l.closePort();
         return 0.0;
     },
     0, 0},
};

// These calls need an HILaserBase. BareLaser derives from HILaser alone and cannot run them, so
// one expected value is enough.
struct BaseSlotCase
{
    const char *slot;
    std::function<double(HILaserBase &)> call;
    double expected;
};

// A model that does not bring its own configure gets false, even when a port and settings are
// passed.
const BaseSlotCase baseSlots[] = {
    {"configure", [](HILaserBase &l) { return double(l.configure(TestLaserPara(), 3, "9600,N,8,1")); }, 0},
    {"setQSwitch", [](HILaserBase &l) { return double(l.setQSwitch(true)); }, 0},
    {"setShutter", [](HILaserBase &l) { return double(l.setShutter(true)); }, 0},
    {"setTriggerMode", [](HILaserBase &l) { return double(l.setTriggerMode(true)); }, 0},
    {"getTemperature", [](HILaserBase &l) { return l.getTemperature(); }, -1},
    {"setControlMode", [](HILaserBase &l) { return double(l.setControlMode(true, true, true, true)); }, 0},
    {"getErrorStatus", [](HILaserBase &l) { return double(l.getErrorStatus()); }, 0},
};

} // namespace

TEST(HILaserDefaults, EverySlotAnswersItsDefaultAndSendsNothing)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(1, std::make_unique<LaserSimScriptedResponder>()));
    BareModel model;
    // The simulated laser is already in place, and the line gets its port and settings before it
    // is opened. A failed open stops the test, because silence on a closed line would prove
    // nothing.
    model.rs232.setPort(1, QStringLiteral("9600,N,8,1"));
    model.rs232.applySettings();
    ASSERT_TRUE(model.rs232.reopen());
    RecordingScanner scanner;
    model.scanner = &scanner;

    BareLaser bare;
    // The rows share both models, so a row must not change what a later row answers.
    for (const SlotCase &c : laserSlots) {
        EXPECT_EQ(c.call(bare), c.onHILaser) << "HILaser::" << c.slot;
        EXPECT_EQ(c.call(model), c.onHILaserBase) << "HILaserBase::" << c.slot;
    }
    for (const BaseSlotCase &c : baseSlots)
        EXPECT_EQ(c.call(model), c.expected) << "HILaserBase::" << c.slot;

    QByteArray settle;
    // Gives stray bytes 30 ms to arrive before the records are checked. An immediate check could
    // pass while a command was still on its way.
    model.rs232.readFor(settle, 30);
    EXPECT_TRUE(sim->received(1).isEmpty());
    EXPECT_TRUE(sim->exchanges(1).isEmpty());
    EXPECT_TRUE(scanner.spwm.isEmpty());
}

namespace {

// Getters scripted by the test, the rest of the chain as the base gives it.
class StatusModel : public HILaserUV
{
public:
    // The starting values equal the defaults of the base: diode on, and -1 for the readings.
    // getCurrent2 is not scripted, so it keeps answering -1.
    bool diode = true;
    double current = -1.0;
    double power = -1.0;
    int frequency = -1;
    bool getDiodeState() override { return diode; }
    double getCurrent() override { return current; }
    double getPower() override { return power; }
    int getFrequency() override { return frequency; }
};

} // namespace

TEST(HILaserBaseStatus, CompositeReadFollowsTheMask)
{
    // No row produces 77, so a field that still holds it was not written.
    const int marker = 77;
    struct Case
    {
        const char *name;
        int mask;
        bool diode;
        double current;
        double power;
        int frequency;
        bool result;
        TLaserStatus expected; // fields the read must leave as they are hold the marker
    };
    // The arguments run in the order dio, qsw, sht, ext, prf, pwf, is, ia, so the place of a value
    // other than m in a row shows which field the mask bit writes.
    auto status = [&](int dio, int qsw, int sht, int ext, int prf, int pwf, double is, double ia) {
        TLaserStatus s;
        s.dio = dio;
        s.qsw = qsw;
        s.sht = sht;
        s.ext = ext;
        s.prf = prf;
        s.pwf = pwf;
        s.is = is;
        s.ia = ia;
        return s;
    };
    const int m = marker;
    // Power is stored in tenths: 2.59 * 10 = 25.9 is cut to 25. A reading of -1 is stored as -1,
    // not -10, and fails the read, while 0 is a valid power. The last row joins 0x01, 0x10 and
    // 0x20: the diode fails, yet the frequency 20000 and the power 15 are still stored.
    const Case cases[] = {
        {"mask 0 writes nothing", 0, true, 2, 2.5, 100, true, status(m, m, m, m, m, m, m, m)},
        {"power 2.5 reads as 25", 0x20, true, -1, 2.5, -1, true, status(m, m, m, m, m, 25, m, m)},
        {"power 2.59 truncates", 0x20, true, -1, 2.59, -1, true, status(m, m, m, m, m, 25, m, m)},
        {"power -1 fails", 0x20, true, -1, -1.0, -1, false, status(m, m, m, m, m, -1, m, m)},
        {"power 0 stays 0", 0x20, true, -1, 0.0, -1, true, status(m, m, m, m, m, 0, m, m)},
        {"diode on", 0x01, true, -1, -1, -1, true, status(1, m, m, m, m, m, m, m)},
        {"diode off fails", 0x01, false, -1, -1, -1, false, status(0, m, m, m, m, m, m, m)},
        {"Q-switch, shutter and trigger bits leave their fields", 0x0e, true, -1, -1, -1, true,
         status(m, m, m, m, m, m, m, m)},
        {"frequency", 0x10, true, -1, -1, 40000, true, status(m, m, m, m, 40000, m, m, m)},
        {"no frequency", 0x10, true, -1, -1, -1, false, status(m, m, m, m, -1, m, m, m)},
        {"current", 0x40, true, 3.5, -1, -1, true, status(m, m, m, m, m, m, 3.5, m)},
        {"second current is never read", 0x80, true, 3.5, -1, -1, false, status(m, m, m, m, m, m, m, -1)},
        {"a failure early does not stop the later fields", 0x31, false, -1, 1.5, 20000, false,
         status(0, m, m, m, 20000, 15, m, m)},
    };
    for (const Case &c : cases) {
        StatusModel model;
        model.diode = c.diode;
        model.current = c.current;
        model.power = c.power;
        model.frequency = c.frequency;
        // Every row starts from a status full of markers, so a value left by an earlier row cannot
        // pass as freshly written.
        TLaserStatus s = status(m, m, m, m, m, m, m, m);
        EXPECT_EQ(model.readStatus(s, c.mask), c.result) << c.name;
        EXPECT_EQ(s.dio, c.expected.dio) << c.name;
        EXPECT_EQ(s.qsw, c.expected.qsw) << c.name;
        EXPECT_EQ(s.sht, c.expected.sht) << c.name;
        EXPECT_EQ(s.ext, c.expected.ext) << c.name;
        EXPECT_EQ(s.prf, c.expected.prf) << c.name;
        EXPECT_EQ(s.pwf, c.expected.pwf) << c.name;
        EXPECT_EQ(s.is, c.expected.is) << c.name;
        EXPECT_EQ(s.ia, c.expected.ia) << c.name;
        // The composite read reports failure through its answer alone and leaves error false even
        // then, so a caller who looks only at the status would miss it.
        EXPECT_FALSE(s.error) << c.name;
    }
}

TEST(HILaserBaseStatus, PowerReadingsOutsideIntDoNotOverflow)
{
    StatusModel model;
    TLaserStatus s;
    // Ten times 1e300 is far outside int, and C++ leaves such a conversion undefined, so the value
    // has to be limited first. A reading that is too large still counts as a reading.
    model.power = 1e300;
    EXPECT_TRUE(model.readStatus(s, 0x20));
    EXPECT_EQ(s.pwf, 2147483647);
    // NaN compares false with every number, so a simple range check can let it through. Here it
    // ends as -1 and fails like a missing reading. The status is used again, so pwf really has to
    // change from 2147483647.
    model.power = std::nan("");
    EXPECT_FALSE(model.readStatus(s, 0x20));
    EXPECT_EQ(s.pwf, -1);
}

TEST(LaserRecords, TypeIdsAndFields)
{
    // The numbers are written out so that a renumbered record shows up here. They have gaps: 2, 3,
    // 4 and 7 do not occur.
    const struct {
        int type;
        int expected;
    } ids[] = {
        {TOPTOWAVEUV12Para().type, 0},         {PULSEO355Para().type, 1},
        {HUAEAYSPRUCEPara().type, 5},          {INNGUPLUSE355Para().type, 6},
        {TFIBERMODELPara().type, 8},           {HUAEAYSPRUCE_POPLAR355Para().type, 9},
        {HUAEAYSPRUCE_35512Para().type, 10},   {INNGUGRACE355Para().type, 11},
        {AIOSDH355Para().type, 12},            {TJPTFIBERMODELPara().type, 13},
        {EDGEWAVE_SN0910Para().type, 14},      {LASER_EDGEWAVE_BXPara().type, 15},
        {LASER_YPP_GN_20Para().type, 16},      {TOPTOWAVEAOPICOPara().type, 17},
        {JPTSEAL355Para().type, 18},           {LASER_HAIMUXING_NAMELESSPara().type, 19},
        {INNGU_PICOSECONDPara().type, 20},     {GUOSHEN_PICOSECONDPara().type, 21},
        {TGraceBlazerPara().type, 22},         {HUAEAYSPRUCE_35510Para().type, 23},
        {BellinPara().type, 24},               {LUOGENLNS532Para().type, 25},
        {BellinTelAmberNxPara().type, 26},     {KAIPULIN_PICOSECONDPara().type, 27},
    };
    for (const auto &id : ids)
        EXPECT_EQ(id.type, id.expected);

    // Unfilled fields are zero.
    EXPECT_EQ(TOPTOWAVEUV12Para().minFrequency, 0);
    EXPECT_EQ(INNGUPLUSE355Para().maxFrequency, 0);
    EXPECT_EQ(TJPTFIBERMODELPara().card, nullptr);
    EXPECT_TRUE(BellinTelAmberNxPara().host.isEmpty());

    // Records are deleted through the base.
    std::unique_ptr<TLaserUVPara> record(new TOPTOWAVEAOPICOPara);
    // The pointer has the base type, so deleting the record through it needs a virtual destructor
    // in TLaserUVPara.
    EXPECT_EQ(record->type, 17);
}

TEST(LaserConfigure, AForeignRecordIsRefusedAndLeavesPortAndSettingsUnset)
{
    TestLaser laser;
    // The plain base record is refused just like another model's. The same object then accepts its
    // own record, which shows that a refusal does not block a later configure.
    EXPECT_FALSE(laser.configure(BellinPara(), 3, QStringLiteral("38400,N,8,1")));
    EXPECT_FALSE(laser.configure(TLaserUVPara(), 3, QStringLiteral("38400,N,8,1")));
    EXPECT_EQ(laser.port(), 0);
    EXPECT_TRUE(laser.settings().isEmpty());
    EXPECT_TRUE(laser.configure(TestLaserPara(), 3, QStringLiteral("38400,N,8,1")));
    EXPECT_EQ(laser.port(), 3);
    EXPECT_EQ(laser.settings(), QStringLiteral("38400,N,8,1"));
}

TEST(CardPwm, PowerBeforeFrequencyWaitsForTheFrequency)
{
    RecordingScanner scanner;
    using Spwm = RecordingScanner::Spwm;

    TestLaser laser;
    // External trigger sends the settings through the card. The scanner is left out at first to
    // show that setPower fails without one.
    laser.setTriggerMode(true);
    EXPECT_FALSE(laser.setPower(50)) << "no scanner";

    laser.scanner = &scanner;
    // With a scanner the call succeeds although no pulse can be worked out yet. The 50 is
    // remembered and goes out with the first usable frequency.
    EXPECT_TRUE(laser.setPower(50));
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency yet: nothing to divide by";

    EXPECT_TRUE(laser.setFrequency(40000));
    ASSERT_EQ(scanner.spwm.size(), 1);
    // 8000000 / 40000 * 0.5 gives a half period of 100, and 100 * 2 * 50 / 100 gives a width of
    // 100.
    EXPECT_EQ(scanner.spwm.last(), (Spwm{100, 100, 100, false, 1}));

    // Zero cannot be divided by, and a negative frequency has no period. Both are accepted as
    // settings but send no pulse, and while they stand a new power sends none either.
    for (int f : {0, -40000}) {
        scanner.spwm.clear();
        EXPECT_TRUE(laser.setFrequency(f)) << f;
        EXPECT_TRUE(laser.setPower(30)) << f;
        EXPECT_TRUE(scanner.spwm.isEmpty()) << f;
    }
    EXPECT_TRUE(laser.setFrequency(100000));
    // The half period is 8000000 / 100000 * 0.5 = 40 and the width 40 * 2 * 30 / 100 = 24. The 30
    // was set while the frequency was unusable and has replaced the earlier 50.
    EXPECT_EQ(scanner.spwm.last(), (Spwm{40, 24, 24, false, 1})) << "the remembered power goes with it";

    laser.setLaserIndex(true);
    EXPECT_TRUE(laser.setPower(50));
    EXPECT_EQ(scanner.spwm.last(), (Spwm{40, 40, 40, true, 1}));
}

TEST(CardPwm, RealAndIntegerArithmetic)
{
    RecordingScanner scanner;
    using Spwm = RecordingScanner::Spwm;
    struct Case
    {
        HILaserUV::CardPwmArithmetic arithmetic;
        double power;
        int frequency;
        Spwm expected;
    };
    // Real arithmetic keeps the fraction: the half period is about 133.33 and the width about 88.
    // Integer arithmetic has 4000000 / 30000 = 133, and 133 * 2 * 33 / 100 is cut to 87.
    const double third = 8000000.0 / 30000 * 0.5;
    // The 33.9 row shows that the power is cut to 33 before multiplying, since 133 * 2 * 33.9 /
    // 100 would give 90. At frequency 1 the half period is too large for 16 bits: 4000000 - 61 *
    // 65536 leaves 2304.
    const Case cases[] = {
        {HILaserUV::RealPwm, 33, 30000, {third, third * 2 * 33 / 100, third * 2 * 33 / 100, false, 1}},
        {HILaserUV::Integer16Pwm, 33, 30000, {133, 87, 87, false, 1}},
        {HILaserUV::Integer16Pwm, 33.9, 30000, {133, 87, 87, false, 1}},
        {HILaserUV::Integer16Pwm, 50, 40000, {100, 100, 100, false, 1}},
        // 4000000 kept to its low 16 bits
        {HILaserUV::Integer16Pwm, 0, 1, {2304, 0, 0, false, 1}},
    };
    for (const Case &c : cases) {
        // The arithmetic is chosen at construction, and a new laser for each row carries no power
        // or frequency over from the row before.
        TestLaser laser("LASER_TEST", c.arithmetic);
        laser.scanner = &scanner;
        laser.setTriggerMode(true);
        // Power comes first, while no frequency is known, so the setFrequency below sends a single
        // pulse that holds both. The scanner is shared by the rows, so its older pulses are
        // cleared in between.
        laser.setPower(c.power);
        scanner.spwm.clear();
        EXPECT_TRUE(laser.setFrequency(c.frequency));
        ASSERT_EQ(scanner.spwm.size(), 1);
        const Spwm &got = scanner.spwm.last();
        // EXPECT_DOUBLE_EQ allows a difference in the last few bits, which fractions such as
        // 8000000 / 30000 can show when the same product is worked out in another order.
        EXPECT_DOUBLE_EQ(got.halfPeriod, c.expected.halfPeriod) << c.frequency;
        EXPECT_DOUBLE_EQ(got.width1, c.expected.width1) << c.frequency;
        EXPECT_DOUBLE_EQ(got.width2, c.expected.width2) << c.frequency;
        EXPECT_EQ(got.mode, 1);
    }
}
