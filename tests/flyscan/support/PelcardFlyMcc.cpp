/*
 * Carries the card interface over to the mcc client calls on one fixed slot. Config sets up and
 * opens the link, Open then reads the work zeros, and the opened flag admits the exchanges, sent
 * lines and downloads that follow. connected runs these steps at once, while OpenBuffer can run
 * them on demand when autoConnect is set. bufferOpen remembers the buffer state locally, so asking
 * for it costs no exchange with the card.
 */
#include "PelcardFlyMcc.h"

#include "cardclient/Pelcard.h"
#include "common/CLocaleFormat.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
constexpr int kSlot = 1;
}

std::unique_ptr<PelcardFlyMcc> PelcardFlyMcc::connected(int port)
{
    auto card = std::make_unique<PelcardFlyMcc>(port);
    if (!card->Config())
        return nullptr;
    // Config and Open report success but do not touch these flags, so the caller has to store the
    // results, as OpenBuffer does too.
    card->configured = 1;
    card->opened = card->Open();
    return card;
}

PelcardFlyMcc::PelcardFlyMcc(int port)
    : m_port(port)
{
}

PelcardFlyMcc::~PelcardFlyMcc()
{
    if (opened) {
        Close();
        opened = 0;
    }
}

const char *PelcardFlyMcc::GetName()
{
    return "PelcardFlyMcc";
}

bool PelcardFlyMcc::Config()
{
    // The slot is opened only after its configuration returned 0.
    return mcc_config(kSlot, MCC_MODE_TCP, m_port, "127.0.0.1") == 0 && mcc_open(kSlot) == 0;
}

// A failed exchange gives 0, the same value as an axis without an offset.
double PelcardFlyMcc::readZero(const char *variable)
{
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    // Passing 255 of the 256 bytes leaves the last zeroed byte as a terminator.
    if (mcc_get_response(kSlot, variable, reply, 255) != 0)
        return 0;
    return parseDoubleC(reply);
}

bool PelcardFlyMcc::Open()
{
    zeroX1 = readZero("P110");
    zeroY1 = readZero("P210");
    zeroX2 = readZero("P120");
    zeroY2 = readZero("P220");
    return true;
}

bool PelcardFlyMcc::Close()
{
    return true;
}

bool PelcardFlyMcc::SetPara(NS_ORV_OFS2::TMCCPara &)
{
    return false;
}

// Repeated calls succeed without sending the command again. A closed card is connected first, but
// only with autoConnect; a step that fails ends the call and leaves bufferOpen at 0.
bool PelcardFlyMcc::OpenBuffer()
{
    if (IsBufferOpen())
        return true;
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
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    const bool ok = mcc_get_response(kSlot, "open buffer", reply, 255) == 0;
    // The pause follows a refused command as well, and bufferOpen takes the result after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bufferOpen = ok;
    return ok;
}

void PelcardFlyMcc::CloseBuffer()
{
    if (IsBufferOpen()) {
        SendCommand("close buffer");
        // The flag is cleared whatever the card answered.
        bufferOpen = 0;
    }
}

bool PelcardFlyMcc::IsBufferOpen()
{
    return bufferOpen != 0;
}

int PelcardFlyMcc::GetScaleX() { return 0; }
int PelcardFlyMcc::GetScaleY() { return 0; }
int PelcardFlyMcc::GetScaleZ() { return 0; }

// reply must have room for length bytes, since all of them are zeroed first; a call refused by the
// check leaves it untouched.
bool PelcardFlyMcc::GetResponse(char *reply, int length, const std::string &command)
{
    if (!opened || !reply || length < 1)
        return false;
    std::memset(reply, 0, size_t(length));
    return mcc_get_response(kSlot, command.c_str(), reply, length) == 0;
}

bool PelcardFlyMcc::SendCommand(const std::string &command)
{
    char reply[256];
    return GetResponse(reply, 255, command);
}

bool PelcardFlyMcc::SendLine(const std::string &line)
{
    // Counted before the opened check, so refused lines count too.
    ++sendLineCalls;
    if (!opened)
        return false;
    return mcc_send_line(kSlot, line.c_str()) == 0;
}

int PelcardFlyMcc::GetBufferCount()
{
    if (!opened)
        return 0;
    char reply[49];
    std::memset(reply, 0, sizeof reply);
    mcc_get_response(kSlot, "PR", reply, sizeof reply);
    // The full size was passed to the exchange, so the terminator is set by hand before atoi reads
    // the text.
    reply[sizeof reply - 1] = 0;
    return std::atoi(reply);
}

bool PelcardFlyMcc::IsBufferFull() { return false; }

// A card that is not opened has a count of 0 and so reports empty.
bool PelcardFlyMcc::IsBufferEmpty()
{
    return GetBufferCount() == 0;
}

bool PelcardFlyMcc::GetAxisPos(int, double *) { return false; }
bool PelcardFlyMcc::GetPos(double *, double *, double *, double *) { return false; }
bool PelcardFlyMcc::MoveXY(double, double) { return false; }
bool PelcardFlyMcc::MoveAxis(int, double) { return false; }
bool PelcardFlyMcc::JogAxis(int, int) { return false; }
bool PelcardFlyMcc::MoveAxisRel(int, double) { return false; }
void PelcardFlyMcc::KillAxis(int) {}
void PelcardFlyMcc::Abort() {}
void PelcardFlyMcc::StopAxis(int) {}
int PelcardFlyMcc::GetVariable(char, int) { return 0; }
void PelcardFlyMcc::SetZeroHere(double *, double *) {}

// The four conversions use the first pair of zeros: with zeroX1 = 2.5, work 10 is machine 12.5 and
// back.
double PelcardFlyMcc::ToMachineX(double x) { return x + zeroX1; }
double PelcardFlyMcc::ToMachineY(double y) { return y + zeroY1; }
double PelcardFlyMcc::ToWorkX(double x) { return x - zeroX1; }
double PelcardFlyMcc::ToWorkY(double y) { return y - zeroY1; }

void PelcardFlyMcc::GetZero(double *x, double *y)
{
    if (x)
        *x = zeroX1;
    if (y)
        *y = zeroY1;
}

bool PelcardFlyMcc::LoadCorFile(const char *path, int table)
{
    return path && mcc_gm_load_corfile(kSlot, path, table, nullptr, nullptr) == 0;
}

bool PelcardFlyMcc::DownloadData(const char *data, int size)
{
    return opened && data && size > 0 && mcc_data_download(kSlot, data, size, nullptr, nullptr) == 0;
}
