#pragma once

// One card slot: its configuration, its TCP socket or serial port, and the
// transport operations under the names the log shows as places. The library
// keeps a fixed table of 33 slots (0 to 32), zero when it is loaded.

#include <chrono>

class NamedLock;

class MccSlot
{
public:
    static constexpr int Count = 33;
    static constexpr int BlockSize = 4096;  // largest command (with NUL) and reply
    static constexpr int AddressSize = 20;  // address field, NUL included
    static constexpr int SerialGapMs = 50;  // a serial read ends after this pause

    // The slot, or null when the number is outside 0 to 32.
    static MccSlot *at(int slot);

    // Bound of a receive that gets no byte (MccTimeouts).
    static int receiveTimeoutMs();
    // The system-wide card lock "MCC_PIPE" around every exchange.
    static NamedLock *pipeLock();
    // Bound of the wait for that lock (MccTimeouts). A lock still held after
    // it fails the exchange as a time-out would.
    static int lockWaitMs();

    int config(int mode, int value, const char *address);
    int open();
    void close();

    bool isTcp() const { return m_mode == 1; }

    // The command exchange: command with its NUL out, one reply back.
    int exchange(const char *command, char *reply, int replySize);

    // Writes all bytes on the slot's transport (TCP with reconnect and
    // resend). Returns the count written or -1.
    int write(const void *data, int size);
    // Reads one card answer up to its NUL terminator (or capacity bytes), on
    // either transport, however it is split. Returns the byte count (terminator included) or -1 (nothing arrived in
    // time, the connection closed, or an error; logged, and the TCP socket is
    // shut so that the next send reconnects).
    int receiveReply(char *buffer, int capacity);
    // One receive of raw bytes (binary data; on a serial line it ends at a
    // 50 ms pause). Returns the count, 0 when the TCP peer closed the
    // connection, -1 on failure (logged).
    int receiveRaw(char *buffer, int capacity);

private:
    int netOpen();
    int netConnect();
    int netSend(const char *data, int size);
    int netResetWinsock();
    void netClose();
    int comOpen();
    int comWrite(const char *data, int size);
    void comClose();
    int receive(char *buffer, int capacity, bool reply);
    void receiveFailed(int error);
    // ms, or what is left of the recovery budget while an exchange in doubt runs.
    int boundedWait(int ms) const;

    int m_mode = 0;
    int m_value = 0;
    char m_address[AddressSize] = {};
    int m_socket = -1;
    int m_port = -1;
    bool m_lockHandle = false;

    // After an exchange the card did not answer, the link is in doubt: the
    // exchanges that follow (a reconnect, the resend and its receive) share a
    // recovery budget of RecoverySharePercent of a receive bound from that
    // failure, so a card that stopped answering fails a second exchange
    // within 1.4 receive bounds of the first request, and the caller's
    // watchdog (two failures in a row) reports it well inside two bounds,
    // while a card that missed a single reply has the budget to answer the
    // next one. An answer ends the doubt. An exchange that gets the lock with
    // less than a tenth of a bound of the budget left fails at once, nothing
    // sent, when an exchange failed while it waited for the lock (it queued
    // behind the failures: a hung card would hold it a whole bound more);
    // one called after that is counted anew, with the full bounds.
    using Clock = std::chrono::steady_clock;
    static constexpr int RecoverySharePercent = 40;
    bool m_inDoubt = false;
    Clock::time_point m_doubtEnd;
    Clock::time_point m_lastFailure; // the end of the last unanswered exchange
    Clock::time_point m_waitEnd = Clock::time_point::max(); // of the exchange under way
};
