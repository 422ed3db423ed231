/*
 * Tests the block transfers: downloads, uploads, correction tables and the CPWM table. A download
 * announces its size with "!D", sends the data in "!R" packets and ends with "!E"; an upload asks
 * for the size with "!U" and fetches the blocks by offset with "!S". PelcardTransfer adds to the
 * TCP fixture the clearing of the shared lists in which the callbacks leave progress and messages.
 * The tests compare the order of requests in the simulator's log, the bytes that arrived and those
 * lists.
 */
#include "PelcardFixture.h"

#include "VarnokTest.h"

#include <QByteArray>
#include <QFile>
#include <QThread>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the callbacks saw (they are plain function pointers).
std::mutex seenMutex;
std::vector<int> seenProgress;
// Text and level of each message. In these tests 0 goes with plain information and 2 with
// failures, except for "Data buffer is too small!", which comes with 0.
std::vector<std::pair<std::string, int>> seenMessages;

void onProgress(int percent)
{
    std::lock_guard<std::mutex> lock(seenMutex);
    seenProgress.push_back(percent);
}

void onMessage(const char *text, int level)
{
    std::lock_guard<std::mutex> lock(seenMutex);
    // Stores a std::string copy, so the entry does not depend on how long the caller keeps its
    // text.
    seenMessages.emplace_back(text, level);
}

// Compares the whole text, line ends included. Order and number of the messages are not looked at.
bool messaged(const std::string &text, int level)
{
    std::lock_guard<std::mutex> lock(seenMutex);
    for (const auto &m : seenMessages)
        if (m.first == text && m.second == level)
            return true;
    return false;
}

// i * 7 alone repeats every 256 bytes, so blocks of 4096 bytes would all be alike and a swapped or
// repeated one would go unnoticed. The i / 251 term shifts them: byte 0 is 0, byte 4096 is 16.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff); // NULs included
    return bytes;
}

// Grid positions 1024 apart. The last would be 65536, which 16 bits cannot hold, so it is 65535.
int nominal(int i)
{
    return i < 64 ? i * 1024 : 65535;
}

// A correction file: X entries nominal(c) + dx(k, c), Y entries nominal(k) + dy(k, c).
QByteArray correctionFile(int (*dx)(int, int), int (*dy)(int, int))
{
    // Two axes of 65 by 65 entries with two bytes each give 16900 bytes, all X entries before the
    // Y entries.
    QByteArray file;
    for (int axis = 0; axis < 2; ++axis)
        for (int k = 0; k < 65; ++k)
            for (int c = 0; c < 65; ++c) {
                const int v = axis == 0 ? nominal(c) + dx(k, c) : nominal(k) + dy(k, c);
                // Low byte first, and only the low 16 bits are kept. A deviation of -5 at position
                // 0 is therefore stored as 65531, bytes FB FF.
                file.append(char(v & 0xff));
                file.append(char((v >> 8) & 0xff));
            }
    return file;
}

// The callbacks write to globals that outlive a test, so SetUp empties them after the base class
// has connected; otherwise messages of an earlier test could satisfy a check.
class PelcardTransfer : public PelcardFixture
{
protected:
    void SetUp() override
    {
        PelcardFixture::SetUp();
        std::lock_guard<std::mutex> lock(seenMutex);
        seenProgress.clear();
        seenMessages.clear();
    }

    // Sizes of the "!R" packets in the log, with "!E" and other requests as -1.
    QList<QByteArray> shape() const
    {
        // A data packet becomes "R" and its full size, so binary data stays out of the comparison.
        // Every other request is kept as its own text, for example "!D0-4096".
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            out << (r.startsWith("!R") ? "R" + QByteArray::number(r.size()) : r);
        return out;
    }
};

} // namespace

TEST_F(PelcardTransfer, DownloadInPacketsWithProgress)
{
    const QByteArray data = pattern(10000);
    EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), onProgress, onMessage), 0);
    EXPECT_EQ(sim->lastDownload(), data);
    // The packet size of 4096 includes the two bytes of "!R", which leaves 4094 for data: 4094 +
    // 4094 + 1812 = 10000, and the last packet measures 1814.
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D10000-4096", "R4096", "R4096", "R1814", "!E"}));
    // Percentages are cut, not rounded: 4094 of 10000 gives 40 and 8188 gives 81. The 100 comes
    // twice at the end.
    EXPECT_EQ(seenProgress, (std::vector<int>{0, 40, 81, 100, 100}));
    EXPECT_TRUE(messaged("Send download request to server:\ndata size=10000,data pack size=4096", 0));
    EXPECT_TRUE(messaged("[!E]", 0));

    // An empty block: the request and its answer only.
    sim->clearLog();
    // A null pointer is accepted together with size 0.
    EXPECT_EQ(mcc_data_download(1, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D0-4096"}));
}

TEST_F(PelcardTransfer, ExecuteFollowsEveryFinalMark)
{
    const QByteArray data = pattern(10000);
    // An early 'F': "!E" at once, then the remaining packets still follow.
    sim->addFault(replyWith("[!RF]", "!R"));
    EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), nullptr, nullptr), 0);
    // The forced 'F' answers the first packet and the simulator's own 'F' the last, so "!E" goes
    // out twice. The card still ends up with the whole block.
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D10000-4096", "R4096", "!E", "R4096", "R1814", "!E"}));
    EXPECT_EQ(sim->lastDownload(), data);

    // No 'F' at all: 0 and no "!E".
    sim->clearFaults();
    sim->clearLog();
    CardSimFault noFinal = replyWith("[!R]", "!R");
    // The first two packets get their normal answers; the third, which would bring the 'F', gets
    // one without it.
    noFinal.skip = 2;
    sim->addFault(noFinal);
    EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), nullptr, nullptr), 0);
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D10000-4096", "R4096", "R4096", "R1814"}));
}

TEST_F(PelcardTransfer, DownloadRefusedOrLost)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "300");
    const QByteArray data = pattern(10000);
    sim->addFault(replyWith("[ERR]", "!D"));
    EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), onProgress, onMessage), -1);
    EXPECT_TRUE(messaged("[ERR]", 2));
    // After the refusal no data packet is sent.
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D10000-4096"}));

    // The card stops answering, or hangs up, after packet 2 while packet 1's
    // acknowledgement is what the answer buffer last held.
    for (CardSimFault::Kind kind : {CardSimFault::Silence, CardSimFault::Drop}) {
        sim->clearFaults();
        // Skipping one match puts the fault on the second "!R".
        CardSimFault f = fault(kind, "!R", 1);
        sim->addFault(f);
        {
            std::lock_guard<std::mutex> lock(seenMutex);
            // Otherwise the "Data lost!" of the first round would satisfy the check of the second.
            seenMessages.clear();
        }
        EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), nullptr, onMessage), -1) << kind;
        EXPECT_TRUE(messaged("Data lost!\n", 2)) << kind;
    }
    // The slot recovers for the next exchange.
    sim->clearFaults();
    char reply[64];
    EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
}

TEST_F(PelcardTransfer, ExchangeWaitsForTheTransfer)
{
    CardSimFault slow = fault(CardSimFault::Delay, "!R");
    // Three packets at 80 ms each keep the transfer running for at least 240 ms, during which the
    // other exchange must wait.
    slow.times = -1;
    slow.delayMs = 80;
    sim->addFault(slow);
    const QByteArray data = pattern(10000);
    std::thread other;
    std::thread transfer([&] { EXPECT_EQ(mcc_data_download(1, data.constData(), data.size(), nullptr, nullptr), 0); });
    // Waits for the card to see "!D", so the transfer has the card lock before the competing
    // exchange starts.
    while (requests().isEmpty())
        QThread::msleep(5);
    other = std::thread([] {
        char reply[64];
        EXPECT_EQ(mcc_get_response(1, "ver", reply, sizeof reply), 0);
    });
    transfer.join();
    other.join();
    // "ver" comes after "!E": the lock is held over the whole transfer and not taken anew for each
    // packet.
    EXPECT_EQ(shape(), (QList<QByteArray>{"!D10000-4096", "R4096", "R4096", "R1814", "!E", "ver"}));
}

TEST_F(PelcardTransfer, FileDownload)
{
    const QString path = VarnokTest::writeFile("prog.txt", "G01 X1\nG01 X2\n");
    EXPECT_EQ(mcc_file_download(1, QFile::encodeName(path).constData(), nullptr, onMessage), 0);
    // The file has 14 bytes and the message says so, but 15 are sent, the last being a NUL.
    EXPECT_EQ(sim->lastDownload(), QByteArray("G01 X1\nG01 X2\n", 15)); // with its NUL
    EXPECT_TRUE(messaged("Download file:" + path.toStdString() + "...\n14 bytes...\n", 0));
    EXPECT_EQ(mcc_file_download(1, "/nonexistent/prog.txt", nullptr, onMessage), -1);
    EXPECT_TRUE(messaged("Open file error!", 2));
    EXPECT_EQ(mcc_file_download(1, nullptr, nullptr, onMessage), -1);
}

TEST_F(PelcardTransfer, Upload)
{
    // Size 11 takes in the literal's NUL. The saved file leaves it out, hence 10 bytes saved and
    // 11 received in the messages.
    sim->setUploadPayload(5, QByteArray("0123456789", 11));
    const QString path = VarnokTest::workDir() + "/lastcnc.txt";
    EXPECT_EQ(mcc_file_upload(1, QFile::encodeName(path).constData(), 5, onProgress, onMessage), 0);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("0123456789"));
    EXPECT_TRUE(messaged("File saved,10 bytes.\n", 0));
    EXPECT_TRUE(messaged("11 bytes.[OK]", 0));
    EXPECT_EQ(seenProgress.front(), 0);
    EXPECT_EQ(seenProgress.back(), 100);

    // A binary block over several requests.
    const QByteArray big = pattern(10000);
    sim->setUploadPayload(4, big);
    sim->clearLog();
    void *block = nullptr;
    // Starts at -1, so a size that was not set cannot be taken for an empty block.
    int size = -1;
    ASSERT_EQ(mcc_data_upload(1, &block, &size, 4, nullptr, nullptr), 0);
    EXPECT_EQ(QByteArray(static_cast<const char *>(block), size), big);
    // The block becomes the caller's and is released with free().
    std::free(block);
    // Each "!S" names the offset wanted next; the one at 8192 brings the last 1808 bytes.
    EXPECT_EQ(requests(), (QList<QByteArray>{"!U4-4096", "!S0", "!S4096", "!S8192"}));

    // Nothing to upload.
    block = nullptr;
    size = -1;
    // No payload was set for number 9. That counts as success with size 0, not as an error.
    ASSERT_EQ(mcc_data_upload(1, &block, &size, 9, nullptr, nullptr), 0);
    EXPECT_EQ(size, 0);
    std::free(block);
    EXPECT_EQ(mcc_file_upload(1, QFile::encodeName(path).constData(), 9, nullptr, nullptr), 0);
    // The ten bytes saved earlier are gone: uploading nothing empties the file.
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST_F(PelcardTransfer, UploadSizesRefused)
{
    // A negative size, one beyond the range of an int, and an answer with the wrong tag.
    for (const QByteArray &answer : {QByteArray("[!U]-1"), QByteArray("[!U]99999999999"), QByteArray("[!X]5")}) {
        sim->clearFaults();
        sim->addFault(replyWith(answer, "!U"));
        sim->clearLog();
        // A marker that is not dereferenced, only compared, to show that a failed upload leaves
        // both output values alone.
        void *block = reinterpret_cast<void *>(0x1);
        int size = 77;
        EXPECT_EQ(mcc_data_upload(1, &block, &size, 1, nullptr, onMessage), -1) << answer.constData();
        EXPECT_EQ(block, reinterpret_cast<void *>(0x1));
        EXPECT_EQ(size, 77);
        EXPECT_EQ(requests().size(), 1) << "no block requested after " << answer.constData();
    }
    const QString path = VarnokTest::writeFile("upload.cfg", "old content");
    sim->clearFaults();
    sim->addFault(replyWith("[!U]-1", "!U"));
    EXPECT_EQ(mcc_file_upload(1, QFile::encodeName(path).constData(), 1, nullptr, nullptr), -1);
    // The old content is lost although the upload was refused, so a caller cannot count on the
    // previous file surviving a failure.
    EXPECT_EQ(QFile(path).size(), 0);
    EXPECT_EQ(mcc_file_upload(1, "/nonexistent/dir/upload.cfg", 1, nullptr, onMessage), -1);
    EXPECT_TRUE(messaged("Open file error!", 2));
}

TEST_F(PelcardTransfer, UploadInterrupted)
{
    const QByteArray big = pattern(10000);
    sim->setUploadPayload(6, big);

    // The card hangs up instead of sending the second block.
    sim->addFault(fault(CardSimFault::Drop, "!S", 1));
    VarnokTest::StderrCapture log;
    void *block = nullptr;
    int size = 0;
    EXPECT_EQ(mcc_data_upload(1, &block, &size, 6, nullptr, onMessage), -1);
    // The first block had arrived, but a broken upload hands out no partial data.
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(messaged("Connection closed,upload aborted[ERROR]\n", 2));
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Warning][mcc_data_upload]Connection closed\n"));
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Critical][mcc_data_upload]Connection closed,upload aborted!\n"));

    // The first block trickles in past the limit: the next request asks from
    // the offset reached and the block still comes out whole.
    sim->clearFaults();
    // Four pieces of 100 bytes, 200 ms apart, bring at most 400 bytes of the first block.
    CardSimFault trickle = fault(CardSimFault::Trickle, "!S0");
    trickle.pieceSize = 100;
    trickle.pieces = 4;
    trickle.delayMs = 200;
    sim->addFault(trickle);
    sim->clearLog();
    ASSERT_EQ(mcc_data_upload(1, &block, &size, 6, nullptr, onMessage), 0);
    EXPECT_EQ(QByteArray(static_cast<const char *>(block), size), big);
    std::free(block);
    // The time-out is reported at level 2 even though the upload as a whole succeeds.
    EXPECT_TRUE(messaged("[TIMEOUT]\n", 2));
    EXPECT_TRUE(log.text().contains("[Pelcard.dll][Warning][mcc_data_upload]Repeat recv timeout:> "));
    const QList<QByteArray> sent = requests();
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent.at(1), QByteArray("!S0"));
    // Entry 0 is the "!U" request and entry 1 "!S0", so entry 2 is the repeated one; mid(2) cuts
    // off its "!S".
    const int resumed = sent.at(2).mid(2).toInt();
    EXPECT_GE(resumed, 300);
    EXPECT_LE(resumed, 400);
    // The offset lies on a piece boundary between 300 and 400, depending on timing: what arrived
    // is counted in full and not fetched again.
    EXPECT_EQ(resumed % 100, 0);
}

TEST_F(PelcardTransfer, CorrectionTable)
{
    // One byte short of the 16900 that a complete file has. It is refused before anything goes to
    // the card.
    const QString shortPath = VarnokTest::writeFile("short.cor", QByteArray(16899, '\0'));
    EXPECT_EQ(mcc_gm_load_corfile(1, QFile::encodeName(shortPath).constData(), 1, nullptr, onMessage), -1);
    EXPECT_TRUE(messaged("Invalid correction file!", 2));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(mcc_gm_load_corfile(1, "/nonexistent.cor", 1, nullptr, onMessage), -1);
    EXPECT_TRUE(messaged("Open correction file error!", 2));

    // The identity grid gives zeros everywhere.
    const QString identity = VarnokTest::writeFile("identity.cor", correctionFile([](int, int) { return 0; },
                                                                                  [](int, int) { return 0; }));
    ASSERT_EQ(mcc_gm_load_corfile(1, QFile::encodeName(identity).constData(), 1, nullptr, nullptr), 0);
    QByteArray zeros = "T:D2,1,65,65,-32768,-32768,65535,65535\n[X]\n";
    QByteArray row;
    for (int c = 0; c < 65; ++c)
        row += c < 64 ? "0," : "0\n";
    for (int k = 0; k < 65; ++k)
        zeros += row;
    zeros += "[Y]\n";
    for (int k = 0; k < 65; ++k)
        zeros += row;
    EXPECT_EQ(sim->lastDownload(), zeros);
    // Unlike the text of a file download, the table is sent without a closing NUL.
    EXPECT_FALSE(sim->lastDownload().contains('\0'));

    // Deviations, 16-bit wrap, row order and the table number.
    auto dx = [](int k, int c) {
        if (c == 1)
            return -1024; // the entry 0 in column 1
        // Row 64, column 0: the first number of the table, because the rows go out from 64 down to
        // 0.
        if (k == 64 && c == 0)
            return 7;
        return c == 2 ? k - 32 : 0;
    };
    // Both values need 16-bit arithmetic. At row 64, column 3, 65535 + 100 is stored as 99; 99 -
    // 65535 = -65436, which wraps back to 100.
    auto dy = [](int k, int c) { return k == 0 ? -5 : (c == 3 ? 100 : 0); };
    const QString bent = VarnokTest::writeFile("bent.cor", correctionFile(dx, dy));
    ASSERT_EQ(mcc_gm_load_corfile(1, QFile::encodeName(bent).constData(), 2, nullptr, nullptr), 0);
    QByteArray expected = "T:D2,2,65,65,-32768,-32768,65535,65535\n[X]\n";
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 1)
            expected += "[Y]\n";
        // Last row first. The identity grid cannot show this order, since all its rows are alike.
        for (int k = 64; k >= 0; --k)
            for (int c = 0; c < 65; ++c)
                expected += QByteArray::number(axis == 0 ? dx(k, c) : dy(k, c)) + (c < 64 ? "," : "\n");
    }
    EXPECT_EQ(sim->lastDownload(), expected);
    EXPECT_TRUE(sim->lastDownload().startsWith("T:D2,2,65,65,-32768,-32768,65535,65535\n[X]\n7,-1024,32,"));
}

TEST_F(PelcardTransfer, Cpwm)
{
    const double first[] = {0.1, 0.3};
    const double second[] = {0.2, 0.4};
    ASSERT_EQ(mcc_do_cpwm(1, 1.5, 2, first, second, onMessage), 0);
    EXPECT_TRUE(sim->cpwmMode());
    // The table pairs first[i] with second[i], each with four decimals. The text has 41
    // characters, and its NUL is sent as the 42nd byte.
    const QByteArray table("CPWMD1.5000:2:0.1000,0.2000:0.3000,0.4000", 42);
    EXPECT_EQ(requests(), (QList<QByteArray>{"CPWM1", "!D42-4096", "!R" + table, "!E"}));
    EXPECT_EQ(sim->lastDownload(), table);

    sim->clearLog();
    EXPECT_EQ(mcc_do_cpwm(1, -3.0, 0, nullptr, nullptr, onMessage), 0);
    EXPECT_FALSE(sim->cpwmMode());
    // Turning the mode off takes this one command and no table, so the arrays may be null.
    EXPECT_EQ(requests(), (QList<QByteArray>{"CPWM2"}));

    // Busy card, refused arguments.
    sim->clearLog();
    sim->addFault(replyWith("[BUSY]", "CPWM1"));
    EXPECT_EQ(mcc_do_cpwm(1, 1.5, 2, first, second, onMessage), -2);
    EXPECT_TRUE(messaged("[BUSY]", 2));
    // A busy answer ends the call before the table is announced.
    EXPECT_EQ(requests(), (QList<QByteArray>{"CPWM1"}));
    sim->clearLog();
    // The count is 107374182 while the arrays hold two numbers, so it must be refused before any
    // element is read.
    EXPECT_EQ(mcc_do_cpwm(1, 1.5, INT_MAX / 20, first, second, onMessage), -1);
    EXPECT_EQ(mcc_do_cpwm(1, -0.5, 2, first, second, onMessage), -1);
    EXPECT_EQ(mcc_do_cpwm(1, 1.5, -1, first, second, onMessage), -1);
    EXPECT_EQ(mcc_do_cpwm(1, 1.5, 2, nullptr, second, onMessage), -1);
    EXPECT_TRUE(requests().isEmpty());

    // A table whose numbers do not fit the buffer is not sent.
    const double huge[] = {1e300, 1e300};
    // 1e300 with four decimals takes 306 characters.
    EXPECT_EQ(mcc_do_cpwm(1, 1.5, 2, huge, huge, onMessage), -1);
    EXPECT_TRUE(messaged("Data buffer is too small!", 0));
    // "CPWM1" has already gone out by then; only the download is left out.
    EXPECT_EQ(requests(), (QList<QByteArray>{"CPWM1"}));
}
