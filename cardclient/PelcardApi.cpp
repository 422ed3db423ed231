// The exported mcc_ functions of the command exchange: argument checks and
// thin wrappers over the slot's exchange.

#include "cardclient/Pelcard.h"

#include "cardclient/MccLog.h"
#include "cardclient/MccSlot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds or passes on command texts, runs them through the slot's exchange and maps the outcome to
// a result code. The IO calls share a few helpers: the slot is checked first, the text is
// formatted into a bounded buffer, and a read then turns the decimal reply into a number. The IO
// entry points therefore differ only in format string and buffer sizes. Program lines instead have
// their reply compared with fixed answers. Nothing is remembered here between calls.
constexpr int shortReply = 20;   // GP and L32 reads and writes, buffer commands
constexpr int longReply = 256;   // H24 reads and writes
constexpr int lineReply = 50;    // program lines
constexpr int shortCommand = 20; // IO command texts
constexpr int writeCommand = 50; // L32 and H24 write texts

// Null means the failure is already logged, so a caller only returns its own error code: -2, or -1
// in mcc_buffer_getcmdcnt.
MccSlot *checkedSlot(int slot, const char *place)
{
    MccSlot *s = MccSlot::at(slot);
    if (!s)
        MccLog::log(MccLog::Critical, place, "[-2]invalid slot %d!\n", slot);
    return s;
}

// Formats an IO command; false when it does not fit its buffer.
template<typename... Args>
bool formatCommand(char *buffer, int size, const char *place, const char *format, Args... args)
{
    const int n = std::snprintf(buffer, size_t(size), format, args...);
    // snprintf gives the length wanted without the NUL, so n equal to size is already cut short.
    // In 20 bytes, "*L32EXOUT" with a ten-digit index makes 19 characters and fits; one more is
    // refused, so a truncated index never reaches the card.
    if (n < 0 || n >= size) {
        MccLog::log(MccLog::Critical, place, "[-2]the cmd text is too long!\n");
        return false;
    }
    return true;
}

// Decimal value of a reply: conversion stops at the first character that is
// not part of the number, no number gives 0; the low 32 bits are kept.
int replyValue(const char *reply)
{
    // Going through 64 bits lets unsigned replies keep their bit pattern: "4294967295" becomes -1,
    // where a direct 32-bit conversion could not hold it.
    const long long v = std::strtoll(reply, nullptr, 10);
    return int(static_cast<unsigned int>(static_cast<unsigned long long>(v)));
}

// The slot must have passed checkedSlot, as the pointer is used here without a test, and replySize
// must not exceed longReply. Any exchange failure becomes -1 and leaves *value untouched.
int readWord(int slot, const char *place, const char *command, int replySize, int *value)
{
    MccSlot *s = MccSlot::at(slot);
    char reply[longReply];
    std::memset(reply, 0, sizeof reply);
    if (s->exchange(command, reply, replySize) != 0)
        return -1;
    // Tested only after the exchange, so a null value still costs a full round trip before the -2.
    if (!value)
        return -2;
    *value = replyValue(reply);
    return 0;
}

int readIntWord(int slot, const char *place, const char *format, int index, int replySize, int *value)
{
    if (!checkedSlot(slot, place))
        return -2;
    char command[shortCommand];
    if (!formatCommand(command, shortCommand, place, format, index))
        return -2;
    return readWord(slot, place, command, replySize, value);
}

int readGpWord(int slot, const char *place, const char *format, int index, unsigned short *value)
{
    if (!checkedSlot(slot, place))
        return -2;
    char command[shortCommand];
    if (!formatCommand(command, shortCommand, place, format, index))
        return -2;
    int word = 0;
    // A null value is handed on as null, which makes readWord return -2, so the store below is
    // never reached with it. Otherwise the low 16 bits are kept: a reply of "-1" gives 65535.
    const int r = readWord(slot, place, command, shortReply, value ? &word : nullptr);
    if (r == 0)
        *value = static_cast<unsigned short>(word & 0xffff);
    return r;
}

// commandSize may be at most writeCommand and replySize at most longReply, the sizes of the local
// buffers. Index 3 and value 7 with "*GPOUT%d=%d" send "*GPOUT3=7". The reply text is dropped; the
// result is that of the exchange.
int writeWord(int slot, const char *place, const char *format, int commandSize, int replySize, int index,
              int value)
{
    MccSlot *s = checkedSlot(slot, place);
    if (!s)
        return -2;
    char command[writeCommand];
    if (!formatCommand(command, commandSize, place, format, index, value))
        return -2;
    char reply[longReply];
    return s->exchange(command, reply, replySize);
}

int shortExchange(int slot, const char *place, const char *command)
{
    MccSlot *s = checkedSlot(slot, place);
    if (!s)
        return -2;
    char reply[shortReply];
    return s->exchange(command, reply, shortReply);
}

} // namespace

extern "C" {

int mcc_config(int slot, int mode, int value, const char *address)
{
    // Unlike the command calls, an invalid slot here gives -1 and no log entry.
    MccSlot *s = MccSlot::at(slot);
    return s ? s->config(mode, value, address) : -1;
}

int mcc_open(int slot)
{
    MccSlot *s = MccSlot::at(slot);
    return s ? s->open() : -1;
}

void mcc_close(int slot)
{
    if (MccSlot *s = MccSlot::at(slot))
        s->close();
}

int mcc_get_response(int slot, const char *command, char *reply, int replySize)
{
    MccSlot *s = checkedSlot(slot, "mcc_get_response");
    return s ? s->exchange(command, reply, replySize) : -2;
}

int mcc_send_line(int slot, const char *line)
{
    MccSlot *s = checkedSlot(slot, "mcc_send_line");
    if (!s)
        return -2;
    char reply[lineReply];
    std::memset(reply, 0, sizeof reply);
    const int r = s->exchange(line, reply, lineReply);
    // Only send and receive failures keep their code. Other negatives become -2, because a -3 from
    // the exchange (reply did not fit) would otherwise read as a full program buffer.
    if (r == -1 || r == -4)
        return r;
    if (r < 0)
        return -2;
    // The whole reply must match: "[CNC]" followed by even one more character falls through to the
    // warning at the end and returns -2.
    if (std::strcmp(reply, "[CNC]") == 0)
        return 0;
    if (std::strcmp(reply, "[FUL]") == 0) {
        MccLog::log(MccLog::Critical, "mcc_send_line", "[-3]prog buffer is full!\n");
        return -3;
    }
    if (std::strcmp(reply, "[ERR]") == 0) {
        MccLog::log(MccLog::Critical, "mcc_send_line", "[-2]cnc is invalid:[%s]\n", line);
        return -2;
    }
    MccLog::log(MccLog::Warning, "mcc_send_line", "[-2][%s]=>[%s]\n", line, reply);
    return -2;
}

int mcc_get_version(int slot, char *reply, int replySize)
{
    MccSlot *s = checkedSlot(slot, "mcc_get_version");
    return s ? s->exchange("version", reply, replySize) : -2;
}

int mcc_buffer_open(int slot)
{
    return shortExchange(slot, "mcc_buffer_open", "open buffer");
}

int mcc_buffer_close(int slot)
{
    return shortExchange(slot, "mcc_buffer_close", "close buffer");
}

// The count is the return value itself, so every failure, an invalid slot included, is folded into
// -1. A reply without a number counts as 0.
int mcc_buffer_getcmdcnt(int slot)
{
    MccSlot *s = checkedSlot(slot, "mcc_buffer_getcmdcnt");
    if (!s)
        return -1;
    char reply[shortReply];
    std::memset(reply, 0, sizeof reply);
    if (s->exchange("PR", reply, shortReply) != 0)
        return -1;
    return replyValue(reply);
}

int mcc_gpin_read(int slot, int index, unsigned short *value)
{
    return readGpWord(slot, "mcc_gpin_read", "*GPRIN%d", index, value);
}

int mcc_gpout_read(int slot, int index, unsigned short *value)
{
    return readGpWord(slot, "mcc_gpout_read", "*GPOUT%d", index, value);
}

int mcc_gpout_write(int slot, int index, unsigned short value)
{
    return writeWord(slot, "mcc_gpout_write", "*GPOUT%d=%d", shortCommand, shortReply, index, int(value));
}

int mcc_l32exin_read(int slot, int index, int *value)
{
    return readIntWord(slot, "mcc_l32exin_read", "*L32EXRIN%d", index, shortReply, value);
}

int mcc_l32exout_read(int slot, int index, int *value)
{
    return readIntWord(slot, "mcc_l32exout_read", "*L32EXOUT%d", index, shortReply, value);
}

int mcc_l32exout_write(int slot, int index, int value)
{
    return writeWord(slot, "mcc_l32exout_write", "*L32EXOUT%d=%d", writeCommand, shortReply, index, value);
}

int mcc_h24exin_read(int slot, int index, int *value)
{
    return readIntWord(slot, "mcc_h24exin_read", "*H24EXRIN%d", index, longReply, value);
}

int mcc_h24exout_read(int slot, int index, int *value)
{
    return readIntWord(slot, "mcc_h24exout_read", "*H24EXOUT%d", index, longReply, value);
}

int mcc_h24exout_write(int slot, int index, int value)
{
    return writeWord(slot, "mcc_h24exout_write", "*H24EXOUT%d=%d", writeCommand, longReply, index, value);
}

} // extern "C"
