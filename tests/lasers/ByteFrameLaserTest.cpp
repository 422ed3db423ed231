// What the byte-frame lasers share: their records, names and locks, and
// their frames against a golden table, each row's bytes also computed by an
// independent Python function from the frame's fields, so that a slip in
// the table and the same slip in the driver cannot agree.

#include "ByteFrameRig.h"

#include "lasers/LASER_AIO_DSH355.h"
#include "lasers/LASER_GRACE_BLAZER.h"
#include "lasers/LASER_JPT_SEAL355.h"
#include "lasers/LASER_YPP_GN_20.h"
#include "tools/lasersim/LaserSimAioDsh355.h"
#include "tools/lasersim/LaserSimGraceBlazer.h"
#include "tools/lasersim/LaserSimJptSeal355.h"
#include "tools/lasersim/LaserSimYppGn20.h"

#include <QFile>
#include <QMap>
#include <QProcess>

using namespace ByteFrame;

namespace {

// Each function builds a frame from its fields, with the checksum rule of one laser. aio writes
// ASCII hex and a 16-bit sum, high byte first; grace XORs all bytes before the checksum; jpt XORs
// from kind onward, starting at 0xA1; ypp sums the data bytes alone, low byte first. For "jpt
// power 50" that is A1 ^ 02 ^ 02 ^ 32 = 93, the last byte of the frame. The script prints one
// name=hex line per row.
const char *const framesPy = R"PY(
def aio(function, channel, register, data):
    b = [function, len(data), channel, register] + data
    s = sum(b) & 0xFFFF
    return ''.join('%02X' % x for x in b + [s >> 8, s & 0xFF]).encode() + b'\r'

def grace(command, data):
    b = [0x1A, 0x03 if command >= 0x90 else 0x06, 0xAA, command] + data
    x = 0
    for v in b:
        x ^= v
    return bytes(b + [x, 0xEF, 0xF0])

def jpt(kind, command, value):
    b = [0xFE, 0xEF, 0xFF, kind, command] + list(value.to_bytes(5, 'little'))
    x = 0xA1
    for v in b[3:10]:
        x ^= v
    return bytes(b + [x])

def ypp(group, command, d):
    s = sum(d)
    return bytes([0x55, group, command, 3] + d + [s & 0xFF, s >> 8])

def be(value, n):
    return list(value.to_bytes(n, 'big'))

rows = [
    ('aio setPower 5', aio(0, 0, 0x55, be(100, 2))),
    ('aio setFrequency 50000', aio(0, 0, 0x21, be(50000, 3))),
    ('aio setCurrent 4.0', aio(0, 0, 0x11, be(400, 2))),
    ('aio AOM on', aio(0, 0, 0x66, [1])),
    ('aio power read', aio(1, 0, 0x55, [])),
    ('grace setFrequency 100000', grace(0x23, be(100000, 4))),
    ('grace setPower 100', grace(0x25, be(9900, 2))),
    ('grace getPower', grace(0x95, [0, 0])),
    ('grace setQSwitch on', grace(0x1E, [0, 1])),
    ('jpt frequency query', jpt(1, 0x01, 0)),
    ('jpt power 50', jpt(2, 0x02, 50)),
    ('jpt setFrequency 10000', jpt(2, 0x01, 20000 // 1000)),
    ('jpt setCurrent 12.7', jpt(2, 0x0A, 12 * 10)),
    ('jpt Q-switch on', jpt(2, 0x04, 1)),
    ('ypp setQSwitch on', ypp(0x46, 0x2D, [0, 1, 0])),
    ('ypp setPower 50', ypp(0x41, 0x70, [9, 50, 0])),
    ('ypp setPower 120', ypp(0x41, 0x70, [9, 99, 0])),
    ('ypp setDiode on', ypp(0x00, 0x84, [0, 1, 0])),
    ('ypp setTriggerMode true', ypp(0x46, 0x2B, [0, 1, 0])),
    ('ypp setTriggerMode false', ypp(0x46, 0x2B, [0, 1, 0])),
    ('ypp setFrequency 500000', ypp(0x46, 0x20, [500 & 0xFF, 500 >> 8, 0])),
]
for name, frame in rows:
    print(name + '=' + frame.hex())
)PY";

// Runs the script once and maps each row name to its raw frame. On failure the map is empty, so
// the size check in GoldenFrames fails as well.
QMap<QByteArray, QByteArray> pythonFrames()
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(framesPy)});
    QMap<QByteArray, QByteArray> frames;
    // waitForFinished is also false when python3 could not be started, so a missing interpreter
    // ends here too. ADD_FAILURE marks the test failed but lets it go on to compare the drivers
    // with the table.
    if (!python.waitForFinished(20000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3: " << python.readAllStandardError().constData();
        return frames;
    }
    for (const QByteArray &line : python.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        // Splitting at newlines leaves an empty last piece, where indexOf gives -1. Row names must
        // hold no '=', since the first one ends the name.
        if (eq > 0)
            frames.insert(line.left(eq), QByteArray::fromHex(line.mid(eq + 1)));
    }
    return frames;
}

// One row of the table. The name does three jobs: it is the key into the Python map, the trace
// text, and its first letters choose the line to listen on.
struct Golden
{
    const char *name;
    std::function<void()> call;
    QByteArray frame;
};

} // namespace

// Compares twice per row, Python with the table and then the driver with the table, so a failure
// message tells which side differs.
TEST(ByteFrameLasers, GoldenFrames)
{
    // Each rig has a COM number of its own, so the four lasers can stay connected side by side
    // while the rows run.
    Rig<LASER_AIO_DSH355, LaserSimAioDsh355> aio(3, AIOSDH355Para(), "115200,N,8,1");
    Rig<LASER_GRACE_BLAZER, LaserSimGraceBlazer> grace(4, TGraceBlazerPara(), "19200,N,8,1");
    Rig<LASER_JPT_SEAL355, LaserSimJptSeal355> jpt(5, JPTSEAL355Para(), "19200,N,8,1");
    Rig<LASER_YPP_GN_20, LaserSimYppGn20> ypp(6, LASER_YPP_GN_20Para(), "115200,N,8,1");

    const QMap<QByteArray, QByteArray> python = pythonFrames();
    // The rows run in order on the same four drivers, so state left by one call is there for the
    // next. Some rows pin converted values: ypp power 120 goes out as 99 (0x63), and jpt current
    // 12.7 as 12 * 10 = 120 (0x78), without the fraction. The aio frames are ASCII text, the
    // others binary.
    const Golden rows[] = {
        {"aio setPower 5", [&] { aio.laser.setPower(5); }, "00020055006400BB\r"},
        {"aio setFrequency 50000", [&] { aio.laser.setFrequency(50000); }, "0003002100C3500137\r"},
        {"aio setCurrent 4.0", [&] { aio.laser.setCurrent(4.0); }, "00020011019000A4\r"},
        {"aio AOM on", [&] { aio.laser.setAOM(true); }, "00010066010068\r"},
        {"aio power read", [&] { aio.laser.getPower(); }, "010000550056\r"},
        {"grace setFrequency 100000", [&] { grace.laser.setFrequency(100000); },
         hex("1A 06 AA 23 00 01 86 A0 B2 EF F0")},
        {"grace setPower 100", [&] { grace.laser.setPower(100); }, hex("1A 06 AA 25 26 AC 19 EF F0")},
        {"grace getPower", [&] { grace.laser.getPower(); }, hex("1A 03 AA 95 00 00 26 EF F0")},
        {"grace setQSwitch on", [&] { grace.laser.setQSwitch(true); }, hex("1A 06 AA 1E 00 01 A9 EF F0")},
        {"jpt frequency query", [&] { jpt.laser.getFrequency(); }, hex("FE EF FF 01 01 00 00 00 00 00 A1")},
        {"jpt power 50", [&] { jpt.laser.setPower(50); }, hex("FE EF FF 02 02 32 00 00 00 00 93")},
        {"jpt setFrequency 10000", [&] { jpt.laser.setFrequency(10000); }, hex("FE EF FF 02 01 14 00 00 00 00 B6")},
        {"jpt setCurrent 12.7", [&] { jpt.laser.setCurrent(12.7); }, hex("FE EF FF 02 0A 78 00 00 00 00 D1")},
        {"jpt Q-switch on", [&] { jpt.laser.setQSwitch(true); }, hex("FE EF FF 02 04 01 00 00 00 00 A6")},
        {"ypp setQSwitch on", [&] { ypp.laser.setQSwitch(true); }, hex("55 46 2D 03 00 01 00 01 00")},
        {"ypp setPower 50", [&] { ypp.laser.setPower(50); }, hex("55 41 70 03 09 32 00 3B 00")},
        {"ypp setPower 120", [&] { ypp.laser.setPower(120); }, hex("55 41 70 03 09 63 00 6C 00")},
        {"ypp setDiode on", [&] { ypp.laser.setDiode(true); }, hex("55 00 84 03 00 01 00 01 00")},
        {"ypp setTriggerMode true", [&] { ypp.laser.setTriggerMode(true); }, hex("55 46 2B 03 00 01 00 01 00")},
        {"ypp setTriggerMode false", [&] { ypp.laser.setTriggerMode(false); }, hex("55 46 2B 03 00 01 00 01 00")},
        {"ypp setFrequency 500000", [&] { ypp.laser.setFrequency(500000); }, hex("55 46 20 03 F4 01 00 F5 00")},
    };
    // Catches a row added on one side only. A name used twice in the script would collapse to one
    // map entry and show up here too.
    EXPECT_EQ(python.size(), int(sizeof rows / sizeof rows[0]));
    for (const Golden &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(python.value(row.name).toHex(' '), row.frame.toHex(' ')) << "the table against Python";
        // A name with none of the three tested prefixes falls through to the YPP line, so rows for
        // a further laser need their own branch here.
        LaserLineProbe &line = QByteArray(row.name).startsWith("aio")     ? aio.line
                               : QByteArray(row.name).startsWith("grace") ? grace.line
                               : QByteArray(row.name).startsWith("jpt")   ? jpt.line
                                                                          : ypp.line;
        EXPECT_EQ(line.sentBy(row.call).toHex(' '), row.frame.toHex(' ')) << "the driver against the table";
    }
}

namespace {

// Checks a bare driver that is never opened first, then a second one inside a Rig on the same COM
// number.
template <class Laser, class Responder>
void expectModel(const TLaserUVPara &own, const char *settings, const char *name, int power, bool locked)
{
    SCOPED_TRACE(name);
    // Picks a type that differs from the driver's own: 22 for most, 18 when the own record is
    // itself 22.
    TLaserUVPara foreign(own.type == 22 ? 18 : 22);
    Laser laser;
    EXPECT_STREQ(laser.modelName(), name);
    EXPECT_FALSE(laser.configure(foreign, 3, QString::fromLatin1(settings)));
    EXPECT_EQ(laser.port(), 0) << "a foreign record leaves the driver without port";
    EXPECT_TRUE(laser.configure(own, 3, QString::fromLatin1(settings)));
    EXPECT_EQ(laser.port(), 3);
    EXPECT_EQ(laser.settings(), QString::fromLatin1(settings));
    // The values right after configure, before the port is opened or anything is sent.
    EXPECT_EQ(laser.power(), power);
    EXPECT_EQ(laser.frequency(), 0);
    EXPECT_FALSE(laser.isExternalTrigger());

    // The lock file is looked for after a command that is shown to have put bytes on the line.
    Rig<Laser, Responder> rig(3, own, settings);
    EXPECT_EQ(rig.line.sentBy([&] { rig.laser.setShutter(true); }).isEmpty(), false);
    const QString lockFile = qEnvironmentVariable("VARNOK_LOCK_DIR") + QLatin1Char('/') + QLatin1String(name)
                             + QStringLiteral(".lock");
    // With locked false the file must be absent, so a stale one of that name in the lock directory
    // would fail the test.
    EXPECT_EQ(QFile::exists(lockFile), locked) << "the exchange lock is the model's name";
}

} // namespace

TEST(ByteFrameLasers, RecordsNamesAndLocks)
{
    expectModel<LASER_AIO_DSH355, LaserSimAioDsh355>(AIOSDH355Para(), "115200,N,8,1", "LASER_AIO_DSH355", 0, false);
    expectModel<LASER_GRACE_BLAZER, LaserSimGraceBlazer>(TGraceBlazerPara(), "19200,N,8,1", "LASER_GRACE_BLAZER", 95,
                                                         true);
    expectModel<LASER_JPT_SEAL355, LaserSimJptSeal355>(JPTSEAL355Para(), "19200,N,8,1", "LASER_JPT_SEAL355", 95,
                                                       true);
    expectModel<LASER_YPP_GN_20, LaserSimYppGn20>(LASER_YPP_GN_20Para(), "115200,N,8,1", "LASER_YPP_GN_20", 95,
                                                  false);
}
