/*
 * Moves blocks of data and files to and from the card in packets over a slot's transport, and
 * reports texts and percentages through two callbacks. download() and upload() carry the protocol;
 * fileDownload(), loadCorrection() and cpwm() prepare a block and pass it to download(), and
 * fileUpload() saves what upload() returns. Both hold the card lock from the first request to the
 * last answer, because another exchange in between would mix with their packets. The lock is taken
 * again further down, by exchange() and by the inner transfer of cpwm(), so it has to be one its
 * holder can take twice.
 */
#include "cardclient/MccTransfer.h"

#include "cardclient/MccLog.h"
#include "cardclient/MccSlot.h"
#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr int packData = MccTransfer::PackSize - 2; // data bytes of one "!R" packet
constexpr int repeatReceiveLimitMs = 500;
constexpr int gridSize = 65;

struct FileCloser
{
    void operator()(std::FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// For blocks from malloc() and calloc(); delete would not match them, and upload() hands such a
// block to its caller.
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

// Rounds down, so 1 of 3 gives 33, and 100 comes only with the last byte. total must not be 0; the
// callers see to that.
int percentOf(long long done, long long total)
{
    return int(double(done) * 100.0 / double(total));
}

// Length of a file opened for reading, or -1.
long long fileLength(std::FILE *f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(f);
    if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

// Grid positions lie 1024 apart. The last would be 65536, one more than 16 bits hold, so it is
// 65535.
int nominal(int i)
{
    return i < 64 ? i * 1024 : 65535;
}

} // namespace

MccTransfer::MccTransfer(MccSlot *slot, MccProgressCallback progress, MccMessageCallback message)
    : m_slot(slot), m_progress(progress), m_message(message)
{
}

void MccTransfer::progress(int percent)
{
    if (m_progress)
        m_progress(percent);
}

void MccTransfer::message(const char *text, int level)
{
    if (m_message)
        m_message(text, level);
}

void MccTransfer::report(const char *format, ...)
{
    if (!m_message)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = vformatC(format, args);
    va_end(args);
    m_message(text.c_str(), 0);
}

// The terminating NUL is sent as part of the request. A failure is logged with the caller's place
// and text, while the message callback gets only a plain error mark.
bool MccTransfer::sendRequest(const std::string &text, const char *place, const char *failure)
{
    if (m_slot->write(text.c_str(), int(text.size()) + 1) >= 0)
        return true;
    MccLog::log(MccLog::Critical, place, "%s", failure);
    message("[ERROR]\n", 2);
    return false;
}

bool MccTransfer::lockHeld(const NamedLock::Guard &guard, const char *place)
{
    if (guard.held())
        return true;
    MccLog::log(MccLog::Critical, place, "the card lock MCC_PIPE is held elsewhere!\n");
    message("[ERROR]\n", 2);
    return false;
}

// Leaves a terminated string in answer whatever the receive returned, be it empty, partial or
// complete. Callers may therefore compare or show it after a failure, and cpwm() relies on that
// when it ignores the count.
int MccTransfer::receiveAnswer(char *answer)
{
    std::memset(answer, 0, PackSize);
    const int n = m_slot->receiveReply(answer, PackSize);
    answer[PackSize - 1] = 0;
    return n;
}

// Announces the size with !D, then sends packets of !R plus data and waits for an acknowledgement
// after each, so no more than one packet is unanswered. When F follows [!R in an acknowledgement,
// the block is executed with !E and the card's reply goes to the message callback. A size of 0
// ends after the announcement, with nothing executed.
int MccTransfer::download(const void *data, int size)
{
    progress(0);
    NamedLock::Guard guard(MccSlot::pipeLock(), MccSlot::lockWaitMs());
    if (!lockHeld(guard, "mcc_data_download"))
        return -1;
    if (size > 0 && !data) {
        message("[ERROR]\n", 2);
        return -1;
    }
    report("Send download request to server:\ndata size=%d,data pack size=%d", size, PackSize);
    if (!sendRequest(formatC("!D%d-%d", size, PackSize), "mcc_data_download",
                     "Send download cmd and data size to server failed!\n"))
        return -1;
    report("[OK]\n");
    report("Confirm whether server is ready...");
    char answer[PackSize];
    if (receiveAnswer(answer) <= 0 || std::strncmp(answer, "[!D]", 4) != 0) {
        message(answer, 2);
        return -1;
    }
    report("[OK]\n");
    report("Start download...");

    const char *bytes = static_cast<const char *>(data);
    char packet[PackSize];
    int done = 0;
    int reported = 0;
    while (done < size) {
        // The last packet is only as long as its data: of packData + 10 bytes, the second packet
        // carries 10 and is 12 bytes long.
        const int count = size - done < packData ? size - done : packData;
        packet[0] = '!';
        packet[1] = 'R';
        std::memcpy(packet + 2, bytes + done, size_t(count));
        const int sent = m_slot->write(packet, count + 2);
        if (sent < 0) {
            MccLog::log(MccLog::Critical, "mcc_data_download", "Send download data failed!\n");
            message("[ERROR]\n", 2);
            return -1;
        }
        done += sent - 2;
        const int percent = percentOf(done, size);
        if (percent > reported) {
            reported = percent;
            progress(percent);
        }
        // Only this receive's bytes count: an earlier acknowledgement left in
        // the buffer must never pass for this packet's.
        if (receiveAnswer(answer) <= 0 || std::strncmp(answer, "[!R", 3) != 0) {
            message("Data lost!\n", 2);
            return -1;
        }
        if (answer[3] == 'F') {
            report("[OK]");
            report("Execute...");
            char reply[PackSize];
            std::memset(reply, 0, sizeof reply);
            const int r = m_slot->exchange("!E", reply, PackSize);
            // The arguments are valid, so -2 cannot come back. A reply cut short (-3) is still
            // shown and does not fail the transfer.
            if (r == -1) {
                message("Communication send error!", 2);
                return -1;
            }
            if (r == -4) {
                message("Communication recv error!", 2);
                return -1;
            }
            reply[PackSize - 1] = 0;
            message(reply, 0);
        }
    }
    progress(100);
    return 0;
}

// Pulls the block piece by piece: after [!U] with the total, each !S names the offset wanted next.
// The offset moves only by bytes stored, so a short piece is made up by the next request. On
// success *block belongs to the caller, who releases it with free(); it is not null even for a
// total of 0.
int MccTransfer::upload(void **block, int *blockSize, int mask)
{
    progress(0);
    NamedLock::Guard guard(MccSlot::pipeLock(), MccSlot::lockWaitMs());
    if (!lockHeld(guard, "mcc_data_upload"))
        return -1;
    report("Send upload request to server...\nfilter mask=%d,data pack size=%d", mask, PackSize);
    if (!sendRequest(formatC("!U%d-%d", mask, PackSize), "mcc_data_upload",
                     "Send upload request to server failed!\n"))
        return -1;
    report("Get upload data size...");
    char answer[PackSize];
    if (receiveAnswer(answer) <= 0 || std::strncmp(answer, "[!U]", 4) != 0) {
        MccLog::log(MccLog::Critical, "mcc_data_upload", "Recv upload data size failed!\n");
        message(answer, 2);
        return -1;
    }
    char *end = nullptr;
    const long long announced = std::strtoll(answer + 4, &end, 10);
    // An end that has not moved means that no digits followed [!U]. strtoll() answers an overflow
    // with its largest value, which the INT_MAX test also refuses.
    if (end == answer + 4 || announced < 0 || announced > INT_MAX) {
        MccLog::log(MccLog::Critical, "mcc_data_upload", "Invalid upload data size:[%s]\n", answer + 4);
        message("Invalid upload data size![ERROR]\n", 2);
        return -1;
    }
    const int total = int(announced);
    report("%d bytes.[OK]", total);
    report("Start upload...");
    std::unique_ptr<char, FreeDeleter> buffer(static_cast<char *>(std::calloc(size_t(total > 0 ? total : 1), 1)));
    if (!buffer) {
        MccLog::log(MccLog::Critical, "mcc_data_upload", "Out of memory for upload data!\n");
        message("Out of memory!", 2);
        return -1;
    }

    char chunk[PackSize];
    int offset = 0;
    int reported = 0;
    for (;;) {
        if (!sendRequest(formatC("!S%d", offset), "mcc_data_upload", "Send get command failed!\n"))
            return -1;
        // Raw, because the data may contain NUL bytes, which would end a reply early.
        int got = m_slot->receiveRaw(chunk, PackSize);
        if (got == 0) {
            MccLog::log(MccLog::Warning, "mcc_data_upload", "Connection closed\n");
            // A completed block leaves the loop at its end, so the two are equal here only when
            // the total is 0.
            if (offset == total) {
                message("[OK]\n", 0);
                break;
            }
            MccLog::log(MccLog::Critical, "mcc_data_upload", "Connection closed,upload aborted!\n");
            message("Connection closed,upload aborted[ERROR]\n", 2);
            return -1;
        }
        if (got < 0) {
            MccLog::log(MccLog::Critical, "mcc_data_upload", "Recv upload data failed!\n");
            message("[ERROR]\n", 2);
            return -1;
        }
        const int left = total - offset;
        const int expected = left < PackSize ? left : PackSize;
        if (got < expected) {
            const auto start = std::chrono::steady_clock::now();
            // The transport may split a piece, so its parts are gathered behind each other in
            // chunk until the expected length is reached.
            while (got < expected) {
                const int more = m_slot->receiveRaw(chunk + got, PackSize - got);
                if (more > 0)
                    got += more;
                if (got >= expected)
                    break;
                if (more == 0) {
                    // The card hung up: keep what came, the next request reconnects.
                    MccLog::log(MccLog::Warning, "mcc_data_upload", "Connection closed\n");
                    break;
                }
                const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count();
                // Looked at only after a receive has returned, so one slow receive can take longer
                // than 500 ms. The upload then goes on with the bytes it has, and the next !S asks
                // from the new offset.
                if (elapsed > repeatReceiveLimitMs) {
                    MccLog::log(MccLog::Warning, "mcc_data_upload", "Repeat recv timeout:> %d ms\n", int(elapsed));
                    message("[TIMEOUT]\n", 2);
                    break;
                }
            }
        }
        if (got > left) {
            MccLog::log(MccLog::Warning, "mcc_data_upload",
                        "[EXCEPTION]the size of upload data is too small,chuck the rest data!\n");
            // Without this cut the copy below would run past the buffer, and offset would pass
            // total without ever equalling it.
            got = left;
        }
        std::memcpy(buffer.get() + offset, chunk, size_t(got));
        offset += got;
        if (total > 0) {
            const int percent = percentOf(offset, total);
            if (percent > reported) {
                reported = percent;
                progress(percent);
            }
        }
        if (offset == total)
            break;
    }
    progress(100);
    message("[OK]", 0);
    if (block) {
        *block = buffer.release();
        if (blockSize)
            *blockSize = total;
    } else if (blockSize) {
        *blockSize = total; // with nowhere to put the block, it is released
    }
    return 0;
}

// Sends the file with a NUL behind it, so a file of 3 bytes goes out as 4.
int MccTransfer::fileDownload(const char *path)
{
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        message("Open file error!", 2);
        return -1;
    }
    const long long length = fileLength(file.get());
    if (length < 0) {
        message("Read file error!", 2);
        return -1;
    }
    // INT_MAX itself is refused too, since the length plus the NUL has to fit an int.
    if (length >= INT_MAX) {
        message("Out of memory!", 2);
        return -1;
    }
    report("Download file:%s...\n%d bytes...\n", path, int(length));
    std::unique_ptr<char, FreeDeleter> buffer(static_cast<char *>(std::malloc(size_t(length) + 1)));
    if (!buffer) {
        message("Out of memory!", 2);
        return -1;
    }
    if (std::fread(buffer.get(), 1, size_t(length), file.get()) != size_t(length)) {
        message("Read file error!", 2);
        return -1;
    }
    file.reset();
    buffer.get()[length] = 0;
    return download(buffer.get(), int(length) + 1);
}

// The file is opened and emptied before the card is asked, so a path that cannot be written costs
// no transfer.
int MccTransfer::fileUpload(const char *path, int mask)
{
    File file(path ? std::fopen(path, "wb") : nullptr);
    if (!file) {
        message("Open file error!", 2);
        return -1;
    }
    report("Upload file to:%s...\n", path);
    void *block = nullptr;
    int size = 0;
    if (upload(&block, &size, mask) != 0)
        return -1;
    std::unique_ptr<char, FreeDeleter> owned(static_cast<char *>(block));
    // The card closes the block with a NUL, which the file does not get.
    const size_t wanted = size > 0 ? size_t(size - 1) : 0;
    const size_t written = wanted ? std::fwrite(owned.get(), 1, wanted, file.get()) : 0;
    // fclose() writes what is still buffered, so a full disk may show only here. release() keeps
    // the unique_ptr from closing the file a second time.
    const bool closed = std::fclose(file.release()) == 0;
    report("File saved,%d bytes.\n", int(written));
    return written == wanted && closed ? 0 : -1;
}

// Turns two tables of 65 x 65 little-endian 16-bit values, 8450 bytes each, into text with a
// header line and one line for each row. It adds no NUL; *length gives the size and is set only on
// success.
bool MccTransfer::correctionText(const unsigned char *file, int table, char *text, int capacity, int *length)
{
    int at = 0;
    auto put = [&](const std::string &s) {
        if (at + int(s.size()) >= capacity)
            return false;
        std::memcpy(text + at, s.data(), s.size());
        at += int(s.size());
        return true;
    };
    if (!put(formatC("T:D2,%d,65,65,-32768,-32768,65535,65535\n", table)))
        return false;
    char number[16];
    for (int axis = 0; axis < 2; ++axis) {
        if (!put(axis == 0 ? "[X]\n" : "[Y]\n"))
            return false;
        const unsigned char *tableBytes = file + axis * gridSize * gridSize * 2;
        for (int k = gridSize - 1; k >= 0; --k) { // row 64 goes first
            for (int c = 0; c < gridSize; ++c) {
                const unsigned char *p = tableBytes + (k * gridSize + c) * 2;
                const int value = p[0] | (p[1] << 8);
                // The X table is compared with the column's nominal position, the Y table with the
                // row's. In column 1 a stored 1030 gives 1030 - 1024 = 6. The cast to 16 bits
                // wraps larger differences: 65535 at position 0 becomes -1.
                const int deviation = int(int16_t(uint16_t(value - nominal(axis == 0 ? c : k))));
                const int n = std::snprintf(number, sizeof number, c < gridSize - 1 ? "%d," : "%d\n", deviation);
                if (!put(std::string(number, size_t(n))))
                    return false;
            }
        }
    }
    *length = at;
    return true;
}

int MccTransfer::loadCorrection(const char *path, int table)
{
    report("Parsing correction file...");
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) {
        message("Open correction file error!", 2);
        return -1;
    }
    // correctionText() reads 16900 bytes without a length check of its own, so the size is settled
    // here before the contents are used.
    if (fileLength(file.get()) != CorrectionFileSize) {
        message("Invalid correction file!", 2);
        return -1;
    }
    std::unique_ptr<unsigned char, FreeDeleter> raw(static_cast<unsigned char *>(std::malloc(CorrectionFileSize)));
    if (!raw) {
        message("Out of memory for parsing correction file!", 2);
        return -1;
    }
    if (std::fread(raw.get(), 1, CorrectionFileSize, file.get()) != size_t(CorrectionFileSize)) {
        message("Read correction file error!", 2);
        return -1;
    }
    file.reset();
    report("[OK]");
    std::unique_ptr<char, FreeDeleter> text(static_cast<char *>(std::malloc(CorrectionTextSize)));
    if (!text) {
        message("Out of memory for constructing 2D correction data!", 2);
        return -1;
    }
    int length = 0;
    if (!correctionText(raw.get(), table, text.get(), CorrectionTextSize, &length)) {
        message("Out of memory for constructing 2D correction data!", 2);
        return -1;
    }
    return download(text.get(), length);
}

// A count of 0 leaves the mode with CPWM2 and ignores the other arguments. A positive count enters
// it with CPWM1 and then downloads value, count and the pairs as one text. The result is -2 when
// the card answers [BUSY], and -1 for other failures.
int MccTransfer::cpwm(double value, int count, const double *first, const double *second)
{
    NamedLock::Guard guard(MccSlot::pipeLock(), MccSlot::lockWaitMs());
    if (!lockHeld(guard, "mcc_do_cpwm"))
        return -1;
    if (count == 0) {
        report("Exit CPWM mode...");
        if (!sendRequest("CPWM2", "mcc_do_cpwm", "Send CPWM2 command failed!\n"))
            return -1;
        char answer[PackSize];
        receiveAnswer(answer);
        if (std::strcmp(answer, "[SUC]") == 0) {
            report("[OK]");
            return 0;
        }
        MccLog::log(MccLog::Critical, "mcc_do_cpwm", "Recv CPWM2 execution result failed!\n");
        message(answer, 2);
        return -1;
    }

    // Room for 20 characters a pair plus 50, so 3 pairs get 110. A pair such as
    // :1234.5678,1234.5678 uses exactly 20; longer ones need space left over elsewhere or the
    // table is refused below. Computed in long long, as count * 20 can exceed an int.
    const long long capacity = (long long)count * 20 + 50;
    // Written as !(value >= 0) so that a NaN is refused as well.
    if (!(value >= 0) || count < 0 || !first || !second || capacity > INT_MAX)
        return -1;
    report("Enter CPWM mode...");
    if (!sendRequest("CPWM1", "mcc_do_cpwm", "Send CPWM1 command failed!\n"))
        return -1;
    char answer[PackSize];
    receiveAnswer(answer);
    if (std::strcmp(answer, "[BUSY]") == 0) {
        message(answer, 2);
        return -2;
    }
    if (std::strcmp(answer, "[SUC]") != 0) {
        MccLog::log(MccLog::Critical, "mcc_do_cpwm", "Recv CPWM1 execution result failed!\n");
        message(answer, 2);
        return -1;
    }
    report("[OK]");
    report("Assembly data...");
    std::string table;
    bool fits = true;
    try {
        table = formatC("CPWMD%.4f:%d", value, count);
        // Stops once the limit is reached, so a table that will be refused is not built to its
        // end.
        for (int i = 0; i < count && (long long)table.size() < capacity; ++i)
            table += formatC(":%.4f,%.4f", first[i], second[i]);
    } catch (const std::bad_alloc &) {
        fits = false;
    }
    if (!fits || (long long)table.size() + 1 > capacity) {
        report("Data buffer is too small!");
        return -1;
    }
    report("Send data to server...");
    // Without a progress callback this download's percentages stay hidden, while its messages
    // still reach the caller.
    MccTransfer inner(m_slot, nullptr, m_message);
    if (inner.download(table.c_str(), int(table.size()) + 1) != 0) {
        message("[ERROR]\n", 2);
        return -1;
    }
    return 0;
}
