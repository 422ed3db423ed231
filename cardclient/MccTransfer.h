#pragma once

// Bulk transfers on a slot: data blocks to and from the card, files, the
// galvo correction table and the CPWM table. Each holds the card lock from
// its first request to its last answer.

#include "cardclient/Pelcard.h"
#include "common/NamedLock.h"

#include <string>

class MccSlot;

class MccTransfer
{
public:
    static constexpr int PackSize = 4096;
    static constexpr int CorrectionFileSize = 16900;
    static constexpr int CorrectionTextSize = 59350;

    MccTransfer(MccSlot *slot, MccProgressCallback progress, MccMessageCallback message);

    int download(const void *data, int size);
    int upload(void **block, int *blockSize, int mask);
    int fileDownload(const char *path);
    int fileUpload(const char *path, int mask);
    int loadCorrection(const char *path, int table);
    int cpwm(double value, int count, const double *first, const double *second);

    // The correction text of a 16900-byte correction file (see loadCorrection).
    static bool correctionText(const unsigned char *file, int table, char *text, int capacity, int *length);

private:
    // Sends a request with its NUL; on failure logs `failure` and reports "[ERROR]".
    bool sendRequest(const std::string &text, const char *place, const char *failure);
    // False (logged under place, "[ERROR]" reported) when the bounded wait
    // for the card lock ran out.
    bool lockHeld(const NamedLock::Guard &guard, const char *place);
    // One answer up to its NUL into a zeroed PackSize buffer; the byte count or -1.
    int receiveAnswer(char *answer);
    void progress(int percent);
    void message(const char *text, int level);
    void report(const char *format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    MccSlot *m_slot;
    MccProgressCallback m_progress;
    MccMessageCallback m_message;
};
