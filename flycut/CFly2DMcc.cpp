/*
 * Drives a motion card in slot 1 with text commands sent through library function pointers, each
 * tested before use. User positions become motor counts by adding a work zero and multiplying by
 * the axis scale; reading reverses this. SetPara() supplies motors, scales and address and has to
 * run before a connection is made, which OpenBuffer() can do by itself when autoConnect is set.
 * platformMode decides which motors serve the second axis pair and which axes use unrounded
 * scales. The zeros are kept both in members and in card variables, so the two must be changed
 * together.
 */
#include "flycut/CFly2DMcc.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "flyscan/IMccCommandLog.h"
#include "motion/MccBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace NS_ORV_OFS2 {

namespace {

constexpr int kSlot = 1;
// Reply buffer lengths of the card's exchanges.
constexpr int kSetupReply = 255;
constexpr int kCommandReply = 256;
constexpr int kAxisReply = 49;
constexpr int kPosReply = 48;
constexpr int kZeroReply = 50;

bool validAxis(int axis)
{
    // Axis numbers start at 1, and SetPara() leaves entry 0 of the motor and scale tables alone.
    // Methods that take an axis from outside check it here before indexing.
    return axis >= 1 && axis <= 8;
}

// The integer part, saturated: a value outside int never wraps.
int integerPart(double v)
{
    // NaN fails both comparisons and gives 0; the infinities go to the matching end of the int
    // range.
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<int>::max() : v < 0 ? std::numeric_limits<int>::min() : 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // Truncates towards zero: 2.7 gives 2 and -2.7 gives -2. The range checks come first because
    // converting a double that does not fit an int is undefined.
    return int(v);
}

} // namespace

CFly2DMcc::CFly2DMcc() = default;

CFly2DMcc::~CFly2DMcc()
{
    if (opened) {
        Close();
        opened = 0;
    }
}

// --- exchanges ----------------------------------------------------------------

int CFly2DMcc::exchange(const std::string &command, char *reply, int length)
{
    // Clearing the buffer first gives the caller an empty string when the library function is not
    // bound. length must not exceed the size of the caller's buffer.
    std::memset(reply, 0, size_t(length));
    if (!MccBinding::mcc_get_response)
        return -1;
    return MccBinding::mcc_get_response(kSlot, command.c_str(), reply, length);
}

double CFly2DMcc::replyNumber(const char *reply)
{
    const double v = parseDoubleC(reply);
    // A NaN or infinity becomes 0 here, so it cannot spread into zeros, limits or positions.
    return std::isfinite(v) ? v : 0.0;
}

int CFly2DMcc::replyInteger(const char *reply)
{
    return integerPart(replyNumber(reply));
}

// Takes a motor number, not an axis number, and returns unscaled counts. length may be at most
// kCommandReply, the size of the local buffer.
double CFly2DMcc::motorCounts(int motorNumber, int length)
{
    char reply[kCommandReply];
    exchange(formatC("#%dP", motorNumber), reply, length);
    return replyNumber(reply);
}

// The variable name is built around the motor number: motor 3 reads I313 for the negative limit
// and I314 for the positive one. Both are read anew on each call, so a limit changed on the card
// applies to the next move that asks for it.
CFly2DMcc::Limits CFly2DMcc::softLimits(int motorNumber)
{
    char reply[kAxisReply];
    Limits limits;
    exchange(formatC("I%d13", motorNumber), reply, kAxisReply);
    limits.negative = replyInteger(reply);
    exchange(formatC("I%d14", motorNumber), reply, kAxisReply);
    limits.positive = replyInteger(reply);
    return limits;
}

double CFly2DMcc::Limits::clamp(double counts) const
{
    if (!set())
        return counts;
    // With limits -1000 and 5000, a target of 6200 becomes 5000 and one of 300 stays as it is.
    return std::min(std::max(counts, double(negative)), double(positive));
}

// In mode 1 the second pair, axes 5 and 6, runs on the motors and scales of axes 1 and 4. Work
// zeros still belong to the axis asked for, so callers must keep the original number to choose the
// zero.
int CFly2DMcc::remapped(int axis) const
{
    if (platformMode == 1) {
        if (axis == 5)
            return 1;
        if (axis == 6)
            return 4;
    }
    return axis;
}

// Expects an axis that is already remapped and subtracts no work zero, so the result is a machine
// position. A scale of 0 yields 0 instead of a division by zero.
double CFly2DMcc::axisPosition(int axis, double axisScale, int length) const
{
    const double counts = motorCounts(motor[axis], length);
    return axisScale != 0.0 ? counts / axisScale : 0.0;
}

void CFly2DMcc::sendMove(int motorNumber, double counts)
{
    SendCommand(formatC("#%dj=%.4f", motorNumber, counts));
}

// --- device -------------------------------------------------------------------

const char *CFly2DMcc::GetName()
{
    return "CFly2DMcc";
}

bool CFly2DMcc::Config()
{
    // Uses the port and address stored by SetPara(); the library reports success as 0.
    if (!MccBinding::mcc_config)
        return false;
    return MccBinding::mcc_config(kSlot, MCC_MODE_TCP, port, address) == 0;
}

bool CFly2DMcc::Open()
{
    char reply[kSetupReply];
    // The two tables are matched by index: P110 and P210 hold the first pair's zeros, P120 and
    // P220 the second's. SetZero() and its relatives write the same variables, so a new session
    // takes up the zeros found on the card. The reads use exchange() because opened is not set
    // until this method returns, and GetResponse() would refuse them.
    double *zeros[4] = {&zeroX1, &zeroY1, &zeroX2, &zeroY2};
    const char *names[4] = {"P110", "P210", "P120", "P220"};
    for (int i = 0; i < 4; ++i) {
        exchange(names[i], reply, kSetupReply);
        *zeros[i] = replyNumber(reply);
    }
    return true;
}

bool CFly2DMcc::Close()
{
    return true;
}

bool CFly2DMcc::SetPara(TMCCPara &para)
{
    // Both checks run before the first assignment, so a refused record leaves the earlier settings
    // untouched.
    if (para.type != 2 || para.cardNo < 1 || para.cardNo > 255)
        return false;
    // The address must contain a terminating zero because Config() passes it on without a length.
    if (std::memchr(para.address, 0, sizeof para.address) == nullptr)
        return false;
    for (int axis = 1; axis <= 8; ++axis) {
        // The record's arrays start at 0 and the members at 1, hence axis - 1.
        motor[axis] = para.motor[axis - 1];
        const double s = para.scale[axis - 1];
        // Axes 3 and 4 round up while the others truncate: a scale of 1000.4 becomes 1001 on axis
        // 3 but 1000 on axis 1.
        scale[axis] = (axis == 3 || axis == 4) ? integerPart(std::ceil(s)) : integerPart(s);
    }
    // The unrounded scales are kept for the modes in which axes 3 and 4 convert with fractions;
    // see GetAxisPos(), MoveAxis() and MoveAxisRel().
    rawScaleZ = para.scale[2];
    rawScaleW = para.scale[3];
    cmdLog = para.cmdLog;
    linkMode = para.linkMode;
    port = para.port;
    std::memcpy(address, para.address, sizeof address);
    platformMode = para.platformMode;
    return true;
}

// --- program buffer -----------------------------------------------------------

bool CFly2DMcc::OpenBuffer()
{
    if (IsBufferOpen())
        return true;
    // Connects on demand. configured stays set once Config() has succeeded, so a retry after a
    // failed Open() does not configure again.
    if (!opened) {
        if (!autoConnect)
            return false;
        if (!configured) {
            configured = Config();
            if (!configured)
                return false;
        }
        opened = Open();
        if (!opened)
            return false;
    }
    char reply[kSetupReply];
    const bool ok = exchange("open buffer", reply, kSetupReply) == 0;
    // The pause also follows a failed command, and bufferOpen changes only after it.
    KWait::sleep(100);
    bufferOpen = ok;
    return ok;
}

void CFly2DMcc::CloseBuffer()
{
    if (IsBufferOpen()) {
        SendCommand("close buffer");
        bufferOpen = 0;
    }
}

bool CFly2DMcc::IsBufferOpen()
{
    return bufferOpen != 0;
}

int CFly2DMcc::GetBufferCount()
{
    // Without a connection the count is 0, so IsBufferEmpty() answers true.
    if (!opened)
        return 0;
    char reply[kAxisReply];
    exchange("PR", reply, kAxisReply);
    return replyInteger(reply);
}

bool CFly2DMcc::IsBufferFull()
{
    return GetBufferCount() >= bufferFullLines;
}

bool CFly2DMcc::IsBufferEmpty()
{
    return GetBufferCount() == 0;
}

// --- commands -----------------------------------------------------------------

bool CFly2DMcc::GetResponse(char *reply, int length, const std::string &command)
{
    if (!opened || !reply || length < 1)
        return false;
    const int r = exchange(command, reply, length);
    // The exchange is logged before its result is judged, so failed commands appear in the log
    // too.
    if (cmdLog) {
        std::string sent = command;
        // strnlen() stops at length because a reply that fills the buffer may have no terminating
        // zero.
        std::string answer(reply, strnlen(reply, size_t(length)));
        cmdLog->OnExchange(sent, answer);
    }
    return r == 0;
}

bool CFly2DMcc::SendCommand(const std::string &command)
{
    char reply[kCommandReply];
    return GetResponse(reply, kCommandReply - 1, command);
}

bool CFly2DMcc::SendLine(const std::string &line)
{
    // Unlike SendCommand(), this path reads no reply and writes nothing to the command log.
    if (!opened || !MccBinding::mcc_send_line)
        return false;
    return MccBinding::mcc_send_line(kSlot, line.c_str()) == 0;
}

int CFly2DMcc::GetVariable(char letter, int number)
{
    if (!opened)
        return -1;
    char reply[kSetupReply];
    // Letter and number form the name, so 'P' and 110 ask for "P110". A result of -1 can mean a
    // failure or a variable that holds -1.
    if (exchange(formatC("%c%d", letter, number), reply, kSetupReply) != 0)
        return -1;
    return replyInteger(reply);
}

// --- scales -------------------------------------------------------------------

int CFly2DMcc::GetScaleX() { return scale[1]; }
int CFly2DMcc::GetScaleY() { return scale[2]; }
// This scale was rounded up in SetPara(), so it can be larger than rawScaleZ by less than one.
int CFly2DMcc::GetScaleZ() { return scale[3]; }
int CFly2DMcc::GetScaleW() { return scale[4]; }
int CFly2DMcc::GetScaleX2() { return scale[5]; }
int CFly2DMcc::GetScaleY2() { return scale[6]; }
int CFly2DMcc::GetScaleZ2() { return scale[7]; }
int CFly2DMcc::GetScaleW2() { return scale[8]; }

// --- positions ----------------------------------------------------------------

bool CFly2DMcc::GetAxisPos(int axis, double *position)
{
    if (!validAxis(axis) || !position)
        return false;
    // Without a connection the position reads -1 and the call still returns true, so the return
    // value alone does not tell that a real position was read.
    if (!opened) {
        *position = -1;
        return true;
    }
    // Motor and scale come from the remapped axis, the zero from the one asked for. In mode 1,
    // axis 5 with 5000 counts on axis 1, a scale of 1000 and zeroX2 = 2 gives 5000 / 1000 - 2 = 3.
    const int target = remapped(axis);
    double axisScale = scale[target];
    bool withZero = true;
    if (platformMode == 2) {
        if (target == 3)
            axisScale = rawScaleZ;
        else if (target == 4)
            axisScale = rawScaleW;
        // In mode 2 GetPos() reports axes 5 and 6 as z and w, also without a zero.
        if (axis == 5 || axis == 6)
            withZero = false;
    } else if (platformMode == 3 && target == 4) {
        axisScale = rawScaleW;
    }
    double v = axisPosition(target, axisScale, kAxisReply);
    if (withZero) {
        // The zero is the one of the axis asked for, also when it was remapped.
        if (axis == 1)
            v -= zeroX1;
        else if (axis == 2)
            v -= zeroY1;
        else if (axis == 5)
            v -= zeroX2;
        else if (axis == 6)
            v -= zeroY2;
    }
    *position = v;
    return true;
}

bool CFly2DMcc::GetPos(double *x, double *y, double *z, double *w)
{
    if (!opened) {
        for (double *out : {x, y, z, w})
            if (out)
                *out = -1;
        return true;
    }
    // Null outputs are skipped, which also saves the exchange for that axis.
    if (x)
        *x = axisPosition(1, scale[1], kPosReply) - zeroX1;
    if (y)
        *y = axisPosition(2, scale[2], kPosReply) - zeroY1;
    // Mode 2 takes z and w from axes 5 and 6 instead of 3 and 4.
    const int zAxis = platformMode == 2 ? 5 : 3;
    const int wAxis = platformMode == 2 ? 6 : 4;
    if (z)
        *z = axisPosition(zAxis, scale[zAxis], kPosReply);
    if (w)
        *w = axisPosition(wAxis, scale[wAxis], kPosReply);
    return true;
}

bool CFly2DMcc::GetPos2(double *x2, double *y2, double *z, double *w)
{
    if (!opened) {
        for (double *out : {x2, y2, z, w})
            if (out)
                *out = -1;
        return true;
    }
    // The axis pairs match what remapped() gives for 5 and 6. In other modes x2 and y2 keep
    // whatever the caller had in them.
    if (platformMode == 0 || platformMode == 1) {
        const int xAxis = platformMode == 0 ? 5 : 1;
        const int yAxis = platformMode == 0 ? 6 : 4;
        if (x2)
            *x2 = axisPosition(xAxis, scale[xAxis], kAxisReply) - zeroX2;
        if (y2)
            *y2 = axisPosition(yAxis, scale[yAxis], kAxisReply) - zeroY2;
    }
    if (z)
        *z = axisPosition(3, scale[3], kAxisReply);
    if (w)
        *w = axisPosition(8, scale[8], kAxisReply);
    return true;
}

bool CFly2DMcc::GetGalvoPos(double *x, double *y)
{
    // Motors 9 and 10 lie outside the axis table and are addressed by number; the results are
    // plain counts without scale or zero.
    const double gx = motorCounts(9, kZeroReply);
    const double gy = motorCounts(10, kZeroReply);
    if (x)
        *x = gx;
    if (y)
        *y = gy;
    return true;
}

// --- moves --------------------------------------------------------------------

bool CFly2DMcc::moveClampedPair(int xAxis, double tx, int yAxis, double ty)
{
    // The targets are counts with zero and scale already applied. Both are tested before anything
    // is sent, so a bad second value cannot leave the first motor moving alone.
    if (!std::isfinite(tx) || !std::isfinite(ty))
        return false;
    // Both motors' limits before the first command.
    const Limits lx = softLimits(motor[xAxis]);
    const Limits ly = softLimits(motor[yAxis]);
    sendMove(motor[xAxis], lx.clamp(tx));
    sendMove(motor[yAxis], ly.clamp(ty));
    return true;
}

bool CFly2DMcc::MoveXY(double x, double y)
{
    // With x = 10, zeroX1 = 2 and a scale of 1000 the target is 12000 counts; a positive limit of
    // 11000 would cut it to 11000.
    return moveClampedPair(1, (x + zeroX1) * scale[1], 2, (y + zeroY1) * scale[2]);
}

bool CFly2DMcc::MoveAxis(int axis, double position)
{
    if (!validAxis(axis))
        return false;
    int target = axis;
    double v = position;
    if (axis == 1)
        v += zeroX1;
    else if (axis == 2)
        v += zeroY1;
    else if (axis == 5)
        v += zeroX2;
    else if (axis == 6)
        v += zeroY2;
    // Remapping has to follow the choice of the zero: in mode 1, axis 6 adds zeroY2 but then moves
    // the motor of axis 4 with that axis's scale.
    target = remapped(axis);
    double raw = 0;
    // These cases must match the raw-scale cases in GetAxisPos(), or a position read back would
    // differ from the one commanded.
    const bool fractional = (platformMode == 2 && (target == 3 || target == 4))
        || (platformMode == 3 && target == 4);
    if (fractional)
        raw = v * (target == 3 ? rawScaleZ : rawScaleW);
    else
        raw = v * scale[target];
    // Counts that do not fit the command's integer are refused, not wrapped.
    if (!std::isfinite(raw) || std::fabs(raw) >= double(std::numeric_limits<int>::max()))
        return false;
    // The fraction of a count is dropped, so 1234.9 is sent as 1234. Soft limits are read and
    // applied only for axes with a whole-number scale.
    int counts = integerPart(raw);
    if (!fractional)
        counts = integerPart(softLimits(motor[target]).clamp(counts));
    SendCommand(formatC("#%dj=%d", motor[target], counts));
    return true;
}

bool CFly2DMcc::MoveXY2(double x, double y)
{
    // Mode 0 sends both targets without asking for limits, mode 1 goes through the clamped pair on
    // axes 1 and 4, and other modes send nothing and return true.
    if (platformMode == 0) {
        const double tx = (x + zeroX2) * scale[5];
        const double ty = (y + zeroY2) * scale[6];
        if (!std::isfinite(tx) || !std::isfinite(ty))
            return false;
        sendMove(motor[5], tx);
        sendMove(motor[6], ty);
    } else if (platformMode == 1) {
        return moveClampedPair(1, (x + zeroX2) * scale[1], 4, (y + zeroY2) * scale[4]);
    }
    return true;
}

bool CFly2DMcc::JogAxis(int axis, int direction)
{
    if (!validAxis(axis))
        return false;
    const int m = motor[remapped(axis)];
    const Limits limits = softLimits(m);
    // With limits set, the jog becomes an absolute move to the limit on that side and ends there.
    // Without them it has no target and runs until it is stopped. Any nonzero direction means
    // positive.
    if (limits.set())
        SendCommand(formatC("#%dj=%d", m, direction ? limits.positive : limits.negative));
    else
        SendCommand(formatC("#%dj%c", m, direction ? '+' : '-'));
    return true;
}

bool CFly2DMcc::MoveAxisRel(int axis, double distance)
{
    if (!validAxis(axis))
        return false;
    const int target = remapped(axis);
    const int m = motor[target];
    const double current = motorCounts(m, kAxisReply);
    const Limits limits = softLimits(m);
    if (platformMode == 2 && (target == 3 || target == 4)) {
        // A distance needs no work zero, only the scale. This branch sends the step as a relative
        // move, without clamping.
        const double step = distance * (target == 3 ? rawScaleZ : rawScaleW);
        if (!std::isfinite(step))
            return false;
        SendCommand(formatC("#%dj:%.4f", m, step));
        return true;
    }
    const double step = distance * scale[target];
    if (!std::isfinite(step))
        return false;
    // Clamping needs an absolute target, hence the position read above: at 900 counts with a step
    // of 200 and a positive limit of 1000, the command is "j=1000.0000". Without limits the bare
    // step goes out with "j:".
    if (limits.set())
        SendCommand(formatC("#%dj=%.4f", m, limits.clamp(current + step)));
    else
        SendCommand(formatC("#%dj:%.4f", m, step));
    return true;
}

// --- stops --------------------------------------------------------------------

void CFly2DMcc::KillAxis(int motorNumber)
{
    const int n = remapped(motorNumber);
    if (!validAxis(n))
        return;
    SendCommand(formatC("#%dk", n));
}

void CFly2DMcc::Abort()
{
    SendCommand("a");
    // The caller is held for two seconds after the abort command.
    KWait::sleep(2000);
}

void CFly2DMcc::StopAxis(int axis)
{
    if (!validAxis(axis))
        return;
    const int m = motor[remapped(axis)];
    // The k command goes first and j/ follows a second later, so the call takes at least that
    // long.
    SendCommand(formatC("#%dk", m));
    KWait::sleep(1000);
    SendCommand(formatC("#%dj/", m));
}

void CFly2DMcc::StopJog(int axis, int milliseconds)
{
    if (!validAxis(axis))
        return;
    // Sends only j/, without the k of StopAxis(), and lets the caller choose how long to wait
    // afterwards.
    SendCommand(formatC("#%dj/", motor[remapped(axis)]));
    KWait::sleep(milliseconds);
}

// --- work zeros ---------------------------------------------------------------

void CFly2DMcc::SetZeroHere(double *x, double *y)
{
    // axisPosition() leaves the old zero out, so the new zero replaces it outright; calling this
    // twice at the same spot gives the same zero.
    const double zx = axisPosition(1, scale[1], kCommandReply);
    const double zy = axisPosition(2, scale[2], kCommandReply);
    if (x)
        *x = zx;
    if (y)
        *y = zy;
    zeroX1 = zx;
    zeroY1 = zy;
    // The card receives four decimals while the member keeps full precision: 12.34567 is stored
    // there as 12.3457, which is what a later Open() reads back.
    SendCommand(formatC("P110=%.4f", zeroX1));
    SendCommand(formatC("P210=%.4f", zeroY1));
}

void CFly2DMcc::SetZeroHere2(double *x, double *y)
{
    // x and y are outputs in modes 0 and 1 but inputs in the others, where a null pointer keeps
    // the old zero.
    if (platformMode == 0 || platformMode == 1) {
        const int xAxis = platformMode == 0 ? 5 : 1;
        const int yAxis = platformMode == 0 ? 6 : 4;
        const double zx = axisPosition(xAxis, scale[xAxis], kCommandReply);
        const double zy = axisPosition(yAxis, scale[yAxis], kCommandReply);
        if (x)
            *x = zx;
        if (y)
            *y = zy;
        zeroX2 = zx;
        zeroY2 = zy;
    } else {
        // Other modes take the values the caller passed as the new zero.
        if (x)
            zeroX2 = *x;
        if (y)
            zeroY2 = *y;
    }
    // Both values are sent in every mode, including a zero that was kept.
    SendCommand(formatC("P120=%.4f", zeroX2));
    SendCommand(formatC("P220=%.4f", zeroY2));
}

// Machine position is work position plus zero, so with zeroX1 = 2, work 10 is machine 12. These
// helpers apply no scale and do not ask the card.
double CFly2DMcc::ToMachineX(double x) { return x + zeroX1; }
double CFly2DMcc::ToMachineY(double y) { return y + zeroY1; }
double CFly2DMcc::ToWorkX(double x) { return x - zeroX1; }
double CFly2DMcc::ToWorkY(double y) { return y - zeroY1; }

// Each format must hold exactly one floating-point conversion. The commands go through exchange(),
// so opened is not tested and the command log gets no entry.
void CFly2DMcc::writeZero(const char *xFormat, const char *yFormat, double x, double y)
{
    char reply[kZeroReply];
    exchange(formatC(xFormat, x), reply, kZeroReply);
    exchange(formatC(yFormat, y), reply, kZeroReply);
}

void CFly2DMcc::SetZero(double x, double y)
{
    writeZero("P110=%.4f", "P210=%.4f", x, y);
    zeroX1 = x;
    zeroY1 = y;
}

void CFly2DMcc::SetZero2(double x, double y)
{
    writeZero("P120=%.4f", "P220=%.4f", x, y);
    zeroX2 = x;
    zeroY2 = y;
}

void CFly2DMcc::GetZero(double *x, double *y)
{
    // Answers from the members without an exchange; a null pointer skips that value.
    if (x)
        *x = zeroX1;
    if (y)
        *y = zeroY1;
}

void CFly2DMcc::GetZero2(double *x, double *y)
{
    if (x)
        *x = zeroX2;
    if (y)
        *y = zeroY2;
}

bool CFly2DMcc::IsSimulated()
{
    return false;
}

bool CFly2DMcc::LoadCorFile(const char *path, int table)
{
    // Needs a path and a bound library function but does not test opened.
    if (!path || !MccBinding::mcc_gm_load_corfile)
        return false;
    return MccBinding::mcc_gm_load_corfile(kSlot, path, table, nullptr, nullptr) == 0;
}

bool CFly2DMcc::DownloadData(const char *data, int size)
{
    // Zero and negative sizes are refused here, before the library sees them.
    if (!opened || !data || size <= 0 || !MccBinding::mcc_data_download)
        return false;
    return MccBinding::mcc_data_download(kSlot, data, size, nullptr, nullptr) == 0;
}

// --- IO -----------------------------------------------------------------------

bool CFly2DMcc::ReadGpIn(uint16_t *value, int index)
{
    // The tests run from left to right, so an unbound function is not called. False can mean no
    // connection, no binding or a nonzero library result. The IO methods below follow the same
    // pattern.
    return opened && MccBinding::mcc_gpin_read && MccBinding::mcc_gpin_read(kSlot, index, value) == 0;
}

bool CFly2DMcc::ReadGpOut(uint16_t *value, int index)
{
    return opened && MccBinding::mcc_gpout_read && MccBinding::mcc_gpout_read(kSlot, index, value) == 0;
}

bool CFly2DMcc::WriteGpOut(uint16_t value, int index)
{
    return opened && MccBinding::mcc_gpout_write && MccBinding::mcc_gpout_write(kSlot, index, value) == 0;
}

// The extended IO methods carry 32-bit values, against 16 bits in the general-purpose ones above.
bool CFly2DMcc::ReadExIn(int32_t *value, int index)
{
    return opened && MccBinding::mcc_l32exin_read && MccBinding::mcc_l32exin_read(kSlot, index, value) == 0;
}

bool CFly2DMcc::WriteExOut(int32_t value, int index)
{
    return opened && MccBinding::mcc_l32exout_write && MccBinding::mcc_l32exout_write(kSlot, index, value) == 0;
}

bool CFly2DMcc::ReadExOut(int32_t *value, int index)
{
    return opened && MccBinding::mcc_l32exout_read && MccBinding::mcc_l32exout_read(kSlot, index, value) == 0;
}

bool CFly2DMcc::ReadH24ExIn(int32_t *value, int index)
{
    return opened && MccBinding::mcc_h24exin_read && MccBinding::mcc_h24exin_read(kSlot, index, value) == 0;
}

bool CFly2DMcc::WriteH24ExOut(int32_t value, int index)
{
    return opened && MccBinding::mcc_h24exout_write && MccBinding::mcc_h24exout_write(kSlot, index, value) == 0;
}

} // namespace NS_ORV_OFS2
