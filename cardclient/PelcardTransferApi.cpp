// The exported bulk-transfer functions.

#include "cardclient/Pelcard.h"

#include "cardclient/MccLog.h"
#include "cardclient/MccSlot.h"
#include "cardclient/MccTransfer.h"

namespace {

// Looks up the slot for a bulk transfer and hands the work to a temporary MccTransfer built around
// it and the caller's callbacks. A missing slot is both logged and, if a message callback was
// given, reported at level 2, and the entry point then returns -1 without starting a transfer. The
// temporary lives until the return expression is complete, so the callbacks are not held by it
// after the call.
MccSlot *transferSlot(int slot, const char *place, MccMessageCallback message)
{
    MccSlot *s = MccSlot::at(slot);
    if (!s) {
        MccLog::log(MccLog::Critical, place, "[-1]invalid slot %d!\n", slot);
        if (message)
            message("[ERROR]\n", 2);
    }
    return s;
}

} // namespace

extern "C" {

int mcc_data_download(int slot, const void *data, int size, MccProgressCallback progress,
                      MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_data_download", message);
    return s ? MccTransfer(s, progress, message).download(data, size) : -1;
}

// With an invalid slot, block and blockSize are not written, so the caller must not free or read
// them after that -1.
int mcc_data_upload(int slot, void **block, int *blockSize, int mask, MccProgressCallback progress,
                    MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_data_upload", message);
    return s ? MccTransfer(s, progress, message).upload(block, blockSize, mask) : -1;
}

int mcc_file_download(int slot, const char *path, MccProgressCallback progress, MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_file_download", message);
    return s ? MccTransfer(s, progress, message).fileDownload(path) : -1;
}

int mcc_file_upload(int slot, const char *path, int mask, MccProgressCallback progress, MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_file_upload", message);
    return s ? MccTransfer(s, progress, message).fileUpload(path, mask) : -1;
}

int mcc_gm_load_corfile(int slot, const char *path, int table, MccProgressCallback progress,
                        MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_gm_load_corfile", message);
    return s ? MccTransfer(s, progress, message).loadCorrection(path, table) : -1;
}

int mcc_do_cpwm(int slot, double value, int count, const double *first, const double *second,
                MccMessageCallback message)
{
    MccSlot *s = transferSlot(slot, "mcc_do_cpwm", message);
    // There is no progress callback to pass, hence the null. The result goes through unchanged,
    // which keeps -2 for a busy card distinct from -1.
    return s ? MccTransfer(s, nullptr, message).cpwm(value, count, first, second) : -1;
}

} // extern "C"
