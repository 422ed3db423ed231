/*
 * Drives a motion card with up to eight axes through a card client bound at run time: positions in
 * user units become text commands such as "#1j=25000.0000", and the card's text replies are parsed
 * back into units. SetPara fills the axis table, Config hands the stored address to the client,
 * and Open sends the axis definitions and sets bConnected, without which moves, position reads and
 * I/O calls refuse to work. Commands on the open card mostly pass through exchange(), which
 * serialises them with Close under m_exchangeLock. The axis table has its own lock, m_axesLock;
 * methods work on a copy from axes(), so a calculation sees one consistent set and no card traffic
 * runs under that lock.
 */
#include "motion/MCC_TEST_BASIC.h"

#include "common/CLocaleFormat.h"
#include "common/CrashLockDeadline.h"
#include "common/KWait.h"
#include "motion/CardNumbers.h"
#include "motion/KCardLink.h"
#include "motion/MccBinding.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryFile>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// Reply areas of the exchanges.
constexpr int exchangeArea = 512;
// The areas below also bound how much of a reply is kept: exchange() cuts a longer reply to fit
// the area and ends it with a NUL.
constexpr int textArea = 256;
constexpr int positionArea = 50;
constexpr int setupArea = 255;

// Guards the table indexes: axis numbers start at 1, while the arrays of TMCCPara start at 0 and
// are read with axis - 1.
bool validAxis(int axis)
{
    return axis >= 1 && axis <= 8;
}

// Multiplies in 64 bits and saturates, because the product can leave the int range: scale 10000
// with limit 300000 gives 3000000000, which is stored as 2147483647. An int multiplication would
// overflow before it could be checked.
int limitCounts(int scale, int limit)
{
    const long long v = (long long)scale * limit;
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

// Replies read as numbers from their start; text that is no number reads 0.
double replyDouble(const char *reply)
{
    // An infinity or NaN taken as a zero would spread into each position and target computed from
    // it, so it also reads 0.
    const double v = parseDoubleC(reply);
    return std::isfinite(v) ? v : 0.0;
}

// Card counts to user units: 25000 counts at scale 10000 are 2.5. A scale of 0, the value before
// SetPara, gives 0 instead of an infinity or NaN.
double units(double counts, double scale)
{
    return scale != 0.0 ? counts / scale : 0.0;
}

// Runs a call on the card link without m_exchangeLock and without looking at bConnected, so the
// caller tests the connection and the bound function pointer first.
int onLink(const std::function<int()> &call)
{
    return KCardLink::instance()->call(call);
}

} // namespace

// Starts with motor n on axis n, scales of 0 and limits off. Entry 0 is filled too but is not a
// valid axis.
MCC_TEST_BASIC::MCC_TEST_BASIC()
{
    for (int axis = 0; axis <= 8; ++axis) {
        m_axes.nMotor[axis] = axis;
        m_axes.nScale[axis] = 0;
        m_axes.nLimitMin[axis] = 0;
        m_axes.nLimitMax[axis] = 0;
        m_axes.bLimitMin[axis] = false;
        m_axes.bLimitMax[axis] = false;
    }
    std::memset(szAddr, 0, sizeof szAddr);
}

MCC_TEST_BASIC::~MCC_TEST_BASIC() = default;

// --- records ----------------------------------------------------------------

MCC_TEST_BASIC::Axes MCC_TEST_BASIC::axes() const
{
    // The copy is made before the lock is released, so the caller gets scales, zeros and limits
    // that belong together.
    QMutexLocker lock(&m_axesLock);
    return m_axes;
}

// The caller holds m_axesLock. applyLimits must follow, since it computes the limits from the
// scales set here.
void MCC_TEST_BASIC::applyScales(Axes &a, const TMCCPara &para)
{
    for (int axis = 1; axis <= 8; ++axis) {
        // A Z scale of 1000.2 is stored as 1001 in nScale, while fScaleZ keeps 1000.2.
        const double scale = para.fAxisScale[axis - 1];
        // Z and W round up; their exact values drive the modes that need them.
        a.nScale[axis] = axis == AxisZ || axis == AxisW ? truncCounts(std::ceil(scale)) : truncCounts(scale);
    }
    // A scale that is not finite becomes 0, which units() reads as "no scale".
    a.fScaleZ = std::isfinite(para.fAxisScale[2]) ? para.fAxisScale[2] : 0.0;
    a.fScaleW = std::isfinite(para.fAxisScale[3]) ? para.fAxisScale[3] : 0.0;
}

void MCC_TEST_BASIC::applyLimits(Axes &a, const TMCCPara &para)
{
    // The soft limits come in pairs, positive before negative: axis 3 takes entries 4 and 5. Axes
    // 5 to 8 have no entries, so their limit flags stay off as the constructor set them and
    // clampCounts() passes their targets through.
    for (int axis = 1; axis <= 4; ++axis) {
        const int positive = 2 * (axis - 1);
        const int negative = positive + 1;
        a.nLimitMax[axis] = limitCounts(a.nScale[axis], para.nSoftLimit[positive]);
        a.nLimitMin[axis] = limitCounts(a.nScale[axis], para.nSoftLimit[negative]);
        a.bLimitMax[axis] = para.bSoftLimit[positive] != 0;
        a.bLimitMin[axis] = para.bSoftLimit[negative] != 0;
    }
}

bool MCC_TEST_BASIC::SetPara(const TMCCPara &para)
{
    // Both refusals come before the first assignment, so a rejected record leaves the object as it
    // was.
    if (para.nType != 2 || para.nLinkParam < 1 || para.nLinkParam > 255)
        return false;
    // strnlen returns the full array size when it finds no NUL. Such an address would later be
    // read past its end as a C string.
    if (strnlen(para.szAddr, sizeof para.szAddr) >= sizeof para.szAddr)
        return false; // no room for its NUL
    QMutexLocker lock(&m_axesLock);
    for (int axis = 1; axis <= 8; ++axis)
        m_axes.nMotor[axis] = para.nMotorNo[axis - 1];
    applyScales(m_axes, para);
    applyLimits(m_axes, para);
    nReserved3 = para.nReserved3;
    nPort = para.nPort;
    std::memcpy(szAddr, para.szAddr, sizeof szAddr);
    m_axes.nPlatMode = para.nPlatMode;
    nCardNo = para.nCardNo;
    return true;
}

// Switches the limits on or off without touching their counts. The eight flags use the pair order
// of applyLimits: positive, then negative, for axes 1 to 4.
bool MCC_TEST_BASIC::SetLimitFlags(const unsigned char *flags)
{
    if (!flags)
        return false;
    QMutexLocker lock(&m_axesLock);
    for (int axis = 1; axis <= 4; ++axis) {
        m_axes.bLimitMax[axis] = flags[2 * (axis - 1)] != 0;
        m_axes.bLimitMin[axis] = flags[2 * (axis - 1) + 1] != 0;
    }
    return true;
}

int MCC_TEST_BASIC::GetScaleX()
{
    return axes().nScale[AxisX];
}

int MCC_TEST_BASIC::GetScaleY()
{
    return axes().nScale[AxisY];
}

// Gives the rounded-up integer scale, not the exact one that modes 2 and 3 use for some axes.
int MCC_TEST_BASIC::GetScaleZ()
{
    return axes().nScale[AxisZ];
}

int MCC_TEST_BASIC::GetScaleW()
{
    return axes().nScale[AxisW];
}

int MCC_TEST_BASIC::GetScaleX2()
{
    return axes().nScale[AxisX2];
}

int MCC_TEST_BASIC::GetScaleY2()
{
    return axes().nScale[AxisY2];
}

int MCC_TEST_BASIC::GetScaleZ2()
{
    return axes().nScale[AxisZ2];
}

int MCC_TEST_BASIC::GetScaleW2()
{
    return axes().nScale[AxisW2];
}

const char *MCC_TEST_BASIC::GetName()
{
    return "MCC_TEST_BASIC";
}

// --- connection -------------------------------------------------------------

bool MCC_TEST_BASIC::Config()
{
    // Slot 1 binds the card library. Another slot does not bind it and fails at the next test as
    // long as the function pointer is null, so slot 1 has to be configured first.
    if (slot() == 1 && bindMccLibrary() != 0)
        return false;
    if (!MccBinding::mcc_config)
        return false;
    char address[sizeof szAddr];
    int port;
    {
        // Address and port are copied so that a connection attempt of any length does not block
        // users of the axis table.
        QMutexLocker lock(&m_axesLock);
        std::memcpy(address, szAddr, sizeof address);
        port = nPort;
    }
    return MccBinding::mcc_config(slot(), MCC_MODE_TCP, port, address) == 0;
}

// The exchange for setting up the card. It does not test bConnected, because Open needs it before
// that flag is set. A reply buffer must hold setupArea bytes, as the whole area is copied; it
// stays untouched when the function is not bound, and the result is then -1.
int MCC_TEST_BASIC::setupExchange(const char *command, char *reply)
{
    char area[setupArea];
    std::memset(area, 0, sizeof area);
    if (!MccBinding::mcc_get_response)
        return -1;
    const int r = onLink([&] { return MccBinding::mcc_get_response(slot(), command, area, sizeof area); });
    if (reply)
        std::memcpy(reply, area, sizeof area);
    return r;
}

// Tells the card which motor drives which axis letter and at what scale: motor 1 with scale 2000
// on X is sent as "#1->2000X". The platform mode decides whether X2 and Y2 are defined as well.
void MCC_TEST_BASIC::defineAxes(const Axes &a, bool withZ2W2)
{
    const int mode = a.nPlatMode;
    auto define = [&](int axis, const char *letter) {
        setupExchange(formatC("#%d->%d%s", a.nMotor[axis], a.nScale[axis], letter).c_str());
    };
    if (mode == 2 || mode == 7) {
        define(AxisX2, "X2");
        define(AxisY2, "Y2");
    }
    if (mode == 2 || mode == 4 || mode == 6 || mode == 7) {
        setupExchange("I502=1");
        setupExchange("I602=1");
    }
    define(AxisX, "X");
    define(AxisY, "Y");
    define(AxisZ, "Z");
    define(AxisW, "W");
    // Open leaves these two out; InitAxes asks for them.
    if (withZ2W2) {
        define(AxisZ2, "Z2");
        define(AxisW2, "W2");
    }
}

// bConnected stays false through the whole set-up, so exchange() refuses commands from other
// callers until the axes are defined and the zeros loaded.
bool MCC_TEST_BASIC::Open()
{
    bConnected = false;
    if (!MccBinding::mcc_open || MccBinding::mcc_open(slot()) != 0)
        return false;
    KWait::sleep(30);
    // Closes a motion buffer before the definitions are sent. InitAxes uses the same order of "&1"
    // first and axis definitions after it.
    setupExchange("close gmbuf");
    KWait::sleep(50);
    setupExchange("&1");
    defineAxes(axes(), false);

    // The relative zeros live on the card; a zero that cannot be read keeps
    // the value the object had.
    double zeros[4];
    // Remembers which of the four reads succeeded. The names here and the targets below must stay
    // in the same order, as they are matched by index.
    bool read[4];
    const char *names[4] = {"P110", "P210", "P120", "P220"};
    for (int i = 0; i < 4; ++i) {
        char reply[setupArea];
        read[i] = setupExchange(names[i], reply) == 0;
        zeros[i] = read[i] ? replyDouble(reply) : 0.0;
    }
    {
        // The four reads are finished before the lock is taken, and the zeros then change
        // together, so axes() cannot return a mix of old and new ones.
        QMutexLocker lock(&m_axesLock);
        double *targets[4] = {&m_axes.fZeroX, &m_axes.fZeroY, &m_axes.fZeroX2, &m_axes.fZeroY2};
        for (int i = 0; i < 4; ++i) {
            if (read[i])
                *targets[i] = zeros[i];
        }
    }
    bConnected = true;
    return true;
}

// Replaces scales and limits, but not motor numbers, platform mode or address, which SetPara sets.
// The result is true for a card that is not connected too, since the new values are then kept for
// the next Open.
bool MCC_TEST_BASIC::InitAxes(TMCCPara para)
{
    Axes a;
    {
        QMutexLocker lock(&m_axesLock);
        applyScales(m_axes, para);
        applyLimits(m_axes, para);
        // Copied under the same lock as the update, so the definitions sent below are the ones
        // just stored.
        a = m_axes;
    }
    // On a card that is not connected the next Open defines the new axes;
    // sending now would reopen the slot behind the object's back.
    if (bConnected) {
        setupExchange("&1");
        defineAxes(a, true);
    }
    return true;
}

void MCC_TEST_BASIC::Close()
{
    // During a crash's safe-off a lock held by a stuck thread skips the close.
    if (!CrashLockDeadline::available(m_exchangeLock))
        return;
    // Both commands need bConnected still set, because exchange() sends nothing without it. They
    // also take m_exchangeLock themselves, so they must run before this method takes it.
    send("save");
    CloseBuffer();
    // Under the exchange lock: an exchange in flight ends first, and none
    // after it reaches the library, whose next send would reconnect the slot.
    if (!CrashLockDeadline::take(m_exchangeLock))
        return;
    // Cleared under the lock, so a call that was waiting in exchange() or SendLine() finds it
    // false once it gets its turn and does not reach the library.
    bConnected = false;
    if (MccBinding::mcc_close)
        MccBinding::mcc_close(slot());
    m_exchangeLock.unlock();
}

// --- exchanges --------------------------------------------------------------

bool MCC_TEST_BASIC::exchange(const char *command, char *reply, int size)
{
    // A quick refusal that leaves the reply buffer untouched. Callers that parse the buffer
    // without looking at the result therefore empty it first. The test is repeated under the lock,
    // since Close may run in between.
    if (!bConnected)
        return false;
    char area[exchangeArea];
    std::memset(area, 0, sizeof area);
    const int r = KCardLink::instance()->call(m_exchangeLock, [&]() -> std::optional<int> {
        if (!bConnected || !MccBinding::mcc_get_response)
            return std::nullopt; // closed while this call waited
        return MccBinding::mcc_get_response(slot(), command, area, sizeof area);
    });
    if (reply && size > 0) {
        // Copies at most size - 1 characters and adds the NUL: a 50-byte buffer gets up to 49. The
        // copy is made after a failed call as well; as the area was zeroed, the caller then gets
        // an empty string if the library wrote nothing.
        const size_t n = qMin(strnlen(area, sizeof area - 1), size_t(size - 1));
        std::memcpy(reply, area, n);
        reply[n] = 0;
    }
    return r == 0;
}

// Sends a command and drops the reply. True means that the library call succeeded; the card's
// answer is not looked at, so an error text in it does not make the result false.
bool MCC_TEST_BASIC::send(const std::string &command)
{
    char area[textArea];
    return exchange(command.c_str(), area, sizeof area);
}

bool MCC_TEST_BASIC::GetResponse(char *reply, int size, const QString &command)
{
    return exchange(command.toUtf8().constData(), reply, size);
}

bool MCC_TEST_BASIC::GetResponseText(const QString &command, QString &reply)
{
    char area[textArea];
    // Keeps the reply empty when the exchange is refused before it writes anything.
    area[0] = 0;
    const bool ok = GetResponse(area, textArea - 1, command);
    reply = QString::fromUtf8(area);
    return ok;
}

bool MCC_TEST_BASIC::SendCommand(const QString &command)
{
    char area[textArea];
    return GetResponse(area, textArea, command);
}

bool MCC_TEST_BASIC::SendLine(const QString &line)
{
    if (!bConnected)
        return false;
    // Named so that the bytes outlive the call: the lambda uses them by reference and may wait for
    // the lock first. No reply is fetched, but the lock is the one exchange() uses, so a line
    // cannot fall into the middle of an exchange.
    const QByteArray bytes = line.toUtf8();
    return KCardLink::instance()->call(m_exchangeLock, [&]() -> std::optional<int> {
        if (!bConnected || !MccBinding::mcc_send_line)
            return std::nullopt;
        return MccBinding::mcc_send_line(slot(), bytes.constData());
    }) == 0;
}

// Asks with "PR" for the buffer's line count. A card that is not connected counts as 0, which a
// caller cannot tell from an empty buffer.
int MCC_TEST_BASIC::GetBufferCount()
{
    if (!bConnected)
        return 0;
    char area[positionArea];
    area[0] = 0;
    exchange("PR", area, positionArea - 1);
    return replyInt(area);
}

bool MCC_TEST_BASIC::IsBufferFull()
{
    // Full means the busy threshold is reached, and the threshold itself already counts as full.
    return GetBufferCount() >= nBusyLines;
}

bool MCC_TEST_BASIC::IsBufferEmpty()
{
    // Also true without a connection, because the count is then 0.
    return GetBufferCount() == 0;
}

// Opening twice is harmless: the flag makes the second call return true without sending anything.
bool MCC_TEST_BASIC::OpenBuffer()
{
    if (bBufferOpen)
        return true;
    if (!bConnected || !MccBinding::mcc_get_response)
        return false;
    char area[textArea];
    std::memset(area, 0, sizeof area);
    const int r = onLink([&] { return MccBinding::mcc_get_response(slot(), "open buffer", area, sizeof area); });
    KWait::sleep(100);
    bBufferOpen = r == 0;
    return r == 0;
}

// Does nothing when no buffer is open, which lets Close call it without asking first.
void MCC_TEST_BASIC::CloseBuffer()
{
    if (!bBufferOpen)
        return;
    send("close buffer");
    KWait::sleep(50);
    bBufferOpen = false;
}

bool MCC_TEST_BASIC::IsBufferOpen()
{
    return bBufferOpen;
}

// Builds the variable's name from letter and number: 'P' and 110 ask for "P110". The failure value
// -1 can also be a variable's real value, so a caller that must tell them apart should use
// GetResponse.
int MCC_TEST_BASIC::GetVariable(char letter, int number)
{
    if (!bConnected)
        return -1;
    char area[setupArea];
    area[0] = 0;
    if (!exchange(formatC("%c%d", letter, number).c_str(), area, setupArea))
        return -1;
    return replyInt(area);
}

// --- transfers --------------------------------------------------------------

bool MCC_TEST_BASIC::LoadCorFile(const char *data, int size)
{
    if (!data || size <= 0 || !MccBinding::mcc_gm_load_corfile)
        return false;
    // The card client loads correction tables from a file.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/varnok-cor-XXXXXX.bin"));
    // The flush matters because the card client opens the file by name and would not see bytes
    // still held in Qt's buffer. A short write is refused, so a cut table is not loaded.
    if (!file.open() || file.write(data, size) != size || !file.flush())
        return false;
    // The temporary file is deleted when this method returns, so the load has to finish within the
    // call.
    const QByteArray path = QFile::encodeName(file.fileName());
    return MccBinding::mcc_gm_load_corfile(slot(), path.constData(), 1, nullptr, nullptr) == 0;
}

bool MCC_TEST_BASIC::FileDownload(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // The pointer is tested first, so an unbound function gives false instead of a call through
    // null.
    return MccBinding::mcc_file_download
        && MccBinding::mcc_file_download(slot(), name.constData(), nullptr, nullptr) == 0;
}

bool MCC_TEST_BASIC::FileUpload(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return MccBinding::mcc_file_upload
        && MccBinding::mcc_file_upload(slot(), name.constData(), 5, nullptr, nullptr) == 0;
}

// --- input and output words -------------------------------------------------

bool MCC_TEST_BASIC::ReadGpIn(unsigned short *value, int bank)
{
    // The order of the tests matters in this whole group: connection, then bound pointer, then the
    // call. The value counts only when the result is true.
    return bConnected && MccBinding::mcc_gpin_read
        && onLink([&] { return MccBinding::mcc_gpin_read(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::ReadGpOut(unsigned short *value, int bank)
{
    return bConnected && MccBinding::mcc_gpout_read
        && onLink([&] { return MccBinding::mcc_gpout_read(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::WriteGpOut(unsigned short value, int bank)
{
    // Writes the whole word of the bank. To change one bit, read the word with ReadGpOut first and
    // keep the others.
    return bConnected && MccBinding::mcc_gpout_write
        && onLink([&] { return MccBinding::mcc_gpout_write(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::ReadExIn(int *value, int bank)
{
    return bConnected && MccBinding::mcc_l32exin_read
        && onLink([&] { return MccBinding::mcc_l32exin_read(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::WriteExOut(int value, int bank)
{
    return bConnected && MccBinding::mcc_l32exout_write
        && onLink([&] { return MccBinding::mcc_l32exout_write(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::ReadExOut(int *value, int bank)
{
    return bConnected && MccBinding::mcc_l32exout_read
        && onLink([&] { return MccBinding::mcc_l32exout_read(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::ReadH24ExIn(int *value, int bank)
{
    return bConnected && MccBinding::mcc_h24exin_read
        && onLink([&] { return MccBinding::mcc_h24exin_read(slot(), bank, value); }) == 0;
}

bool MCC_TEST_BASIC::WriteH24ExOut(int value, int bank)
{
    return bConnected && MccBinding::mcc_h24exout_write
        && onLink([&] { return MccBinding::mcc_h24exout_write(slot(), bank, value); }) == 0;
}

// --- positions --------------------------------------------------------------

// Axes 5 and 6 of platform 2 are X and W of platform 1 in mode 1.
int MCC_TEST_BASIC::targetAxis(const Axes &a, int axis)
{
    // In mode 1 a command for X2 goes to the motor of X and one for Y2 to the motor of W, with
    // that axis's scale and limits. Other modes and axes pass unchanged.
    if (a.nPlatMode == 1) {
        if (axis == AxisX2)
            return AxisX;
        if (axis == AxisY2)
            return AxisW;
    }
    return axis;
}

// The relative zero of an axis: platform 1's for X and Y, platform 2's for X2
// and Y2 where platform 2 has XY operations (modes 0 and 1).
double MCC_TEST_BASIC::positionZero(const Axes &a, int axis)
{
    // Takes the axis the caller asked for, not the one from targetAxis(): in mode 1, X2 shares the
    // motor of X but keeps its own zero. Passing the mapped axis would apply platform 1's zero.
    switch (axis) {
    case AxisX:
        return a.fZeroX;
    case AxisY:
        return a.fZeroY;
    case AxisX2:
        return a.nPlatMode == 0 || a.nPlatMode == 1 ? a.fZeroX2 : 0.0;
    case AxisY2:
        return a.nPlatMode == 0 || a.nPlatMode == 1 ? a.fZeroY2 : 0.0;
    default:
        return 0.0;
    }
}

// Works in counts and per direction, so an axis may be limited on one side only. With a positive
// limit of 300000, a target of 350000 becomes 300000. NaN would pass both comparisons, which is
// why the moves refuse values that are not finite.
double MCC_TEST_BASIC::clampCounts(const Axes &a, int axis, double counts)
{
    if (a.bLimitMin[axis] && counts < a.nLimitMin[axis])
        counts = a.nLimitMin[axis];
    if (a.bLimitMax[axis] && counts > a.nLimitMax[axis])
        counts = a.nLimitMax[axis];
    return counts;
}

bool MCC_TEST_BASIC::readCounts(int motor, int areaSize, double *counts)
{
    char area[textArea];
    area[0] = 0;
    // Asks for a motor's position, for example "#3P". The output is written only after a good
    // read.
    if (!exchange(formatC("#%dP", motor).c_str(), area, qMin(areaSize, textArea)))
        return false;
    // "[ERR]" or any other text that is no number is a failed read, not 0.
    char *end = nullptr;
    const double v = parseDoubleC(area, &end);
    if (end == area || !std::isfinite(v))
        return false;
    *counts = v;
    return true;
}

bool MCC_TEST_BASIC::GetAxisPos(int axis, double *pos)
{
    if (!validAxis(axis))
        return false;
    if (!bConnected) {
        // The poll keeps showing -1 for a card that is not there.
        if (pos)
            *pos = -1.0;
        return false;
    }
    // The position is counts over scale, less the zero: 25000 counts at scale 10000 with zero 0.5
    // give 2.0. A failed read leaves the caller's value as it was.
    const Axes a = axes();
    const int t = targetAxis(a, axis);
    double counts = 0.0;
    if (!readCounts(a.nMotor[t], positionArea, &counts))
        return false;
    double value;
    // Here the exact scale is needed. With a scale of 1000.4, 10004 counts are 10.0, while the
    // rounded-up 1001 would show about 9.994.
    if (a.nPlatMode == 2 && (t == AxisZ || t == AxisW))
        value = units(counts, t == AxisZ ? a.fScaleZ : a.fScaleW);
    else if (a.nPlatMode == 3 && t == AxisW)
        value = units(counts, a.fScaleW);
    else
        value = units(counts, a.nScale[t]);
    if (pos)
        *pos = value - positionZero(a, axis);
    return true;
}

bool MCC_TEST_BASIC::readUnits(const Axes &a, int axis, double zero, double *out, int areaSize)
{
    double counts = 0.0;
    if (!readCounts(a.nMotor[axis], areaSize, &counts))
        return false;
    *out = units(counts, a.nScale[axis]) - zero;
    return true;
}

bool MCC_TEST_BASIC::GetPos(double *x, double *y, double *z, double *w)
{
    if (!bConnected) {
        for (double *out : {x, y, z, w}) {
            if (out)
                *out = -1.0;
        }
        return false;
    }
    const Axes a = axes();
    const bool mode2 = a.nPlatMode == 2;
    // In mode 2 the third and fourth outputs carry X2 and Y2 instead of Z and W. Relative zeros
    // apply to X and Y alone.
    const struct
    {
        double *out;
        int axis;
        double zero;
    } reads[] = {
        {x, AxisX, a.fZeroX},
        {y, AxisY, a.fZeroY},
        {z, mode2 ? AxisX2 : AxisZ, 0.0},
        {w, mode2 ? AxisY2 : AxisW, 0.0},
    };
    bool asked = false;
    bool ok = true;
    for (const auto &r : reads) {
        if (r.out) {
            asked = true;
            // The read stands before "&& ok" so that one failed axis does not keep the remaining
            // ones from being read. With four null pointers nothing is asked and the result is
            // false.
            ok = readUnits(a, r.axis, r.zero, r.out) && ok;
        }
    }
    return asked && ok;
}

bool MCC_TEST_BASIC::GetPos2(double *x, double *y, double *z, double *w)
{
    if (!bConnected) {
        for (double *out : {x, y, z, w}) {
            if (out)
                *out = -1.0;
        }
        return false;
    }
    const Axes a = axes();
    bool ok = true;
    // Outside modes 0 and 1 platform 2 has no XY: x and y stay as given.
    if (a.nPlatMode == 0 || a.nPlatMode == 1) {
        // Mode 0 reads platform 2's own X2 and Y2, mode 1 reads the X and W axes it shares; both
        // subtract platform 2's zeros.
        if (x)
            ok = readUnits(a, a.nPlatMode == 0 ? AxisX2 : AxisX, a.fZeroX2, x) && ok;
        if (y)
            ok = readUnits(a, a.nPlatMode == 0 ? AxisY2 : AxisW, a.fZeroY2, y) && ok;
    }
    if (z)
        ok = readUnits(a, AxisZ, 0.0, z) && ok;
    if (w)
        ok = readUnits(a, AxisW2, 0.0, w) && ok;
    return ok;
}

// --- moves ------------------------------------------------------------------

bool MCC_TEST_BASIC::MoveXY(double x, double y)
{
    if (!bConnected || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const Axes a = axes();
    // The zero is added before scaling and the limit applied last, so the limit holds for the real
    // card position: x = 2 with zero 0.5 and scale 10000 becomes 25000.
    const double tx = clampCounts(a, AxisX, (x + a.fZeroX) * a.nScale[AxisX]);
    const double ty = clampCounts(a, AxisY, (y + a.fZeroY) * a.nScale[AxisY]);
    const bool okX = send(formatC("#%dj=%.4f", a.nMotor[AxisX], tx));
    // Sent even when the first command failed; the result then reports the failure although Y may
    // be moving.
    const bool okY = send(formatC("#%dj=%.4f", a.nMotor[AxisY], ty));
    return okX && okY;
}

bool MCC_TEST_BASIC::MoveXY2(double x, double y)
{
    if (!bConnected || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const Axes a = axes();
    x += a.fZeroX2;
    y += a.fZeroY2;
    int ax, ay;
    double tx, ty;
    if (a.nPlatMode == 0) {
        ax = AxisX2;
        ay = AxisY2;
        // X2 and Y2 have no soft limits, so no clamp here; the shared X and W axes of mode 1 have
        // them.
        tx = x * a.nScale[AxisX2];
        ty = y * a.nScale[AxisY2];
    } else if (a.nPlatMode == 1) {
        ax = AxisX;
        ay = AxisW;
        tx = clampCounts(a, AxisX, x * a.nScale[AxisX]);
        ty = clampCounts(a, AxisW, y * a.nScale[AxisW]);
    } else {
        return false; // platform 2 has no XY of its own
    }
    const bool okX = send(formatC("#%dj=%.4f", a.nMotor[ax], tx));
    const bool okY = send(formatC("#%dj=%.4f", a.nMotor[ay], ty));
    return okX && okY;
}

bool MCC_TEST_BASIC::MoveAxis(int axis, double pos)
{
    if (!validAxis(axis) || !bConnected || !std::isfinite(pos))
        return false;
    const Axes a = axes();
    const int t = targetAxis(a, axis);
    pos += positionZero(a, axis);
    // Targets go out as whole counts, unlike the four decimals of MoveXY. The two exact-scale
    // cases do not pass through the soft limits; the ordinary case does.
    int counts;
    if (a.nPlatMode == 2 && (t == AxisZ || t == AxisW))
        counts = truncCounts(pos * (t == AxisZ ? a.fScaleZ : a.fScaleW));
    else if (a.nPlatMode == 3 && t == AxisW)
        counts = truncCounts(pos * a.fScaleW);
    else
        counts = int(clampCounts(a, t, truncCounts(a.nScale[t] * pos)));
    return send(formatC("#%dj=%d", a.nMotor[t], counts));
}

bool MCC_TEST_BASIC::MoveAxisRel(int axis, double distance)
{
    if (!validAxis(axis) || !bConnected || !std::isfinite(distance))
        return false;
    // The relative zero plays no part, since a distance is the same from any zero.
    const Axes a = axes();
    const int t = targetAxis(a, axis);
    const int motor = a.nMotor[t];
    double current = 0.0;
    // Read before the kind of move is chosen, so an axis whose position cannot be read is not
    // moved at all.
    if (!readCounts(motor, positionArea, &current))
        return false;
    if (a.nPlatMode == 2 && (t == AxisZ || t == AxisW))
        return send(formatC("#%dj:%.4f", motor, distance * (t == AxisZ ? a.fScaleZ : a.fScaleW)));
    // From 290000 counts, a distance of 2 at scale 10000 aims at 310000; with a positive limit of
    // 300000 the axis is sent to 300000.
    if (a.bLimitMin[t] || a.bLimitMax[t]) {
        // A limited axis goes to an absolute goal that stays inside its limits.
        const double goal = clampCounts(a, t, current + a.nScale[t] * distance);
        return send(formatC("#%dj=%.4f", motor, goal));
    }
    return send(formatC("#%dj:%.4f", motor, a.nScale[t] * distance));
}

bool MCC_TEST_BASIC::JogAxis(int axis, bool positive)
{
    if (!validAxis(axis) || !bConnected)
        return false;
    // Without a limit the command carries no goal, so the caller has to end the jog with StopAxis
    // or StopJog.
    const Axes a = axes();
    const int t = targetAxis(a, axis);
    const int motor = a.nMotor[t];
    // A limited direction runs to its limit, never past it.
    if (positive)
        return send(a.bLimitMax[t] ? formatC("#%dj=%d", motor, a.nLimitMax[t]) : formatC("#%dj+", motor));
    return send(a.bLimitMin[t] ? formatC("#%dj=%d", motor, a.nLimitMin[t]) : formatC("#%dj-", motor));
}

void MCC_TEST_BASIC::StopAxis(int axis)
{
    if (!validAxis(axis) || !bConnected)
        return;
    const Axes a = axes();
    send(formatC("#%dj/", a.nMotor[targetAxis(a, axis)]));
}

void MCC_TEST_BASIC::StopJog(int axis, int ms)
{
    if (!validAxis(axis) || !bConnected)
        return;
    StopAxis(axis);
    // The sign of the wait is ignored, so -200 waits as long as 200. The value is widened first
    // because the smallest int has no positive counterpart; its 2147483648 is then capped to the
    // largest int.
    KWait::sleep(int(qMin<long long>(std::llabs((long long)ms), std::numeric_limits<int>::max())));
}

void MCC_TEST_BASIC::KillAxis(int axis)
{
    if (!validAxis(axis) || !bConnected)
        return;
    const Axes a = axes();
    send(formatC("#%dk", a.nMotor[targetAxis(a, axis)]));
}

void MCC_TEST_BASIC::Abort()
{
    // The wait is skipped when the command did not go out.
    if (!send("a"))
        return;
    KWait::eventLoop(1500);
}

// --- relative zero ----------------------------------------------------------

void MCC_TEST_BASIC::GetZero(double *x, double *y)
{
    const Axes a = axes();
    if (x)
        *x = a.fZeroX;
    if (y)
        *y = a.fZeroY;
}

void MCC_TEST_BASIC::GetZero2(double *x, double *y)
{
    const Axes a = axes();
    if (x)
        *x = a.fZeroX2;
    if (y)
        *y = a.fZeroY2;
}

// Stores the zero in the card variables that Open reads back. The card gets four decimals and the
// object the full value, so 1.23456 can come back as 1.2346 after the next Open.
void MCC_TEST_BASIC::SetZero(double x, double y)
{
    if (!bConnected || !std::isfinite(x) || !std::isfinite(y))
        return;
    char area[positionArea];
    exchange(formatC("P110=%.4f", x).c_str(), area, positionArea);
    exchange(formatC("P210=%.4f", y).c_str(), area, positionArea);
    QMutexLocker lock(&m_axesLock);
    m_axes.fZeroX = x;
    m_axes.fZeroY = y;
}

void MCC_TEST_BASIC::SetZero2(double x, double y)
{
    if (!bConnected || !std::isfinite(x) || !std::isfinite(y))
        return;
    char area[positionArea];
    exchange(formatC("P120=%.4f", x).c_str(), area, positionArea);
    exchange(formatC("P220=%.4f", y).c_str(), area, positionArea);
    QMutexLocker lock(&m_axesLock);
    m_axes.fZeroX2 = x;
    m_axes.fZeroY2 = y;
}

void MCC_TEST_BASIC::SetZeroHere(double *x, double *y)
{
    if (!bConnected)
        return;
    const Axes a = axes();
    // Read with a zero of 0.0 to get the absolute position. Both axes must be read before anything
    // is stored, so X and Y change together or not at all.
    double zx = 0.0, zy = 0.0;
    // A position that cannot be read never becomes the zero.
    if (!readUnits(a, AxisX, 0.0, &zx, textArea) || !readUnits(a, AxisY, 0.0, &zy, textArea))
        return;
    if (x)
        *x = zx;
    if (y)
        *y = zy;
    {
        QMutexLocker lock(&m_axesLock);
        m_axes.fZeroX = zx;
        m_axes.fZeroY = zy;
    }
    // Sent after the lock is released, so users of the axis table do not wait for the card.
    send(formatC("P110=%.4f", zx));
    send(formatC("P210=%.4f", zy));
}

void MCC_TEST_BASIC::SetZeroHere2(double *x, double *y)
{
    if (!bConnected)
        return;
    const Axes a = axes();
    // Starts from the current zeros, so outside modes 0 and 1 a null pointer keeps the old value
    // for that coordinate.
    double zx = a.fZeroX2, zy = a.fZeroY2;
    if (a.nPlatMode == 0 || a.nPlatMode == 1) {
        // The same choice of axes as in GetPos2 and MoveXY2, so the stored zero fits the positions
        // they read and send.
        const int ax = a.nPlatMode == 0 ? AxisX2 : AxisX;
        const int ay = a.nPlatMode == 0 ? AxisY2 : AxisW;
        if (!readUnits(a, ax, 0.0, &zx, textArea) || !readUnits(a, ay, 0.0, &zy, textArea))
            return;
        if (x)
            *x = zx;
        if (y)
            *y = zy;
    } else {
        // No platform-2 XY to read: the caller's pair is taken as it is.
        if (x)
            zx = *x;
        if (y)
            zy = *y;
        if (!std::isfinite(zx) || !std::isfinite(zy))
            return;
    }
    {
        QMutexLocker lock(&m_axesLock);
        m_axes.fZeroX2 = zx;
        m_axes.fZeroY2 = zy;
    }
    send(formatC("P120=%.4f", zx));
    send(formatC("P220=%.4f", zy));
}
