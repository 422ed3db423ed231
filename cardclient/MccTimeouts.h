#pragma once

// The card client's time-outs, read from the environment at each use (tests
// change them between exchanges). Header-only: the program's card link waits
// by the same bounds without linking the library.

#include <cstdlib>

class MccTimeouts
{
public:
    // Bound of a receive that gets no byte ($VARNOK_MCC_RECV_TIMEOUT_MS, default 5000).
    static int receiveMs() { return envMs("VARNOK_MCC_RECV_TIMEOUT_MS", 5000); }
    // Bound of the wait for the card lock ($VARNOK_MCC_LOCK_WAIT_MS, default
    // two receive bounds: room for another thread's exchange with a resend).
    static int lockWaitMs() { return envMs("VARNOK_MCC_LOCK_WAIT_MS", 2 * receiveMs()); }

private:
    // A positive number of milliseconds from the environment, or fallback.
    static int envMs(const char *name, int fallback)
    {
        const char *text = std::getenv(name);
        if (text && *text) {
            char *end = nullptr;
            const long v = std::strtol(text, &end, 10);
            if (end != text && v > 0 && v <= 3600 * 1000)
                return int(v);
        }
        return fallback;
    }
};
