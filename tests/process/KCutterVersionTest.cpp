// The version texts of the About dialog: the build labels, the card's "ver"
// reply, and the version notes of our shared libraries, read from the file.

#include "CutterFixture.h"
#include "ProcessTestSupport.h"
#include "VarnokTest.h"

#include "common/ProgramFolder.h"
#include "process/ElfVersionNote.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <cstring>

namespace {

// Expected in two forms: with its dots from the library notes, and as 20231115 in the build label
// and in the card's "MCC:" text.
const QString kProjectVersion = QStringLiteral("2023.11.15");

// A file that cannot be opened gives an empty array, so callers check the size before they use
// offsets into the bytes.
QByteArray pelcardBytes()
{
    QFile f(QStringLiteral(PELCARD_LIBRARY_PATH));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// There is no bounds check here: all eight bytes from `at` on must lie inside `b`.
quint64 le64(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint64>(b.constData() + at);
}
quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The file offset of the section header of our note in a 64-bit library.
int noteSectionHeader(const QByteArray &elf)
{
    // In the 64-bit ELF header, 0x28 holds the offset of the section table, 0x3a the size of one
    // entry and 0x3c their number.
    const quint64 shoff = le64(elf, 0x28);
    const int entsize = le16(elf, 0x3a);
    const int count = le16(elf, 0x3c);
    for (int i = 0; i < count; ++i) {
        const int at = int(shoff) + i * entsize;
        // The section type stands 4 bytes into an entry, and 7 marks a note section.
        if (qFromLittleEndian<quint32>(elf.constData() + at + 4) != 7)
            continue;
        // The section's file offset stands 24 bytes into its entry. The note there starts with
        // three 4-byte words, so the owner's name begins at byte 12. Comparing 7 bytes takes in
        // the closing zero, so a longer name with the same start does not match.
        const quint64 offset = le64(elf, at + 24);
        if (std::memcmp(elf.constData() + offset + 12, "Varnok", 7) == 0)
            return at;
    }
    return -1;
}

} // namespace

// Adds nothing to the fixture and only gives these tests their own suite name.
class CutterVersion : public CutterFixture
{
};

TEST_F(CutterVersion, LabelsCardReplyAndLibraryVersionsFillTheProperties)
{
    // QFile::copy does not overwrite, so this also fails if the program folder already holds the
    // library.
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELCARD_LIBRARY_PATH), programFolder() + QStringLiteral("/libPelcard.so")));
    QSignalSpy rom(&cutter, &KCutter::romChanged);
    QSignalSpy mcc(&cutter, &KCutter::mccChanged);
    QSignalSpy pelcard(&cutter, &KCutter::pelcardVerChanged);
    cutter.getVersion();
    EXPECT_EQ(cutter.version(), QStringLiteral("Varnok-Standard-20231115"));
    EXPECT_FALSE(cutter.copyright().isEmpty());
    EXPECT_FALSE(cutter.visionVer().isEmpty());
    // The reply is cut right before "MCC:", so the blank in front of it stays with the first half.
    EXPECT_EQ(cutter.rom(), QStringLiteral("VSIM "));
    EXPECT_EQ(cutter.mcc(), QStringLiteral("MCC:20231115"));
    EXPECT_EQ(cutter.pelcardVer(), kProjectVersion);
    EXPECT_EQ(cutter.fly2DdllVer(), QString()) << "no flying-scan library beside the program";
    EXPECT_TRUE(requests().contains("ver"));

    // The flying-scan library carries its version as the card client does.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVFLYSCAN2D_LIBRARY_PATH),
                            programFolder() + QStringLiteral("/libOrvFlyScan2D.so")));
    cutter.getVersion();
    EXPECT_EQ(cutter.fly2DdllVer(), kProjectVersion);

    // Asked again with nothing changed: no signal.
    cutter.getVersion();
    // The counts span all three calls so far, so the 1 is the first fill.
    EXPECT_EQ(rom.count(), 1);
    EXPECT_EQ(mcc.count(), 1);
    EXPECT_EQ(pelcard.count(), 1);

    // The last "MCC:" splits the reply.
    sim->setVersionText("A MCC:1 B MCC:2");
    cutter.getVersion();
    EXPECT_EQ(cutter.rom(), QStringLiteral("A MCC:1 B "));
    EXPECT_EQ(cutter.mcc(), QStringLiteral("MCC:2"));

    // Without "MCC:" there is nowhere to split, and both properties take the whole reply.
    sim->setVersionText("BOARD-X");
    cutter.getVersion();
    EXPECT_EQ(cutter.rom(), QStringLiteral("BOARD-X"));
    EXPECT_EQ(cutter.mcc(), QStringLiteral("BOARD-X"));
}

TEST_F(CutterVersion, SilentCardKeepsTheBoardTexts)
{
    // Filled once by an answering card, so that kept texts can be told from texts that were never
    // set.
    cutter.getVersion();
    ASSERT_EQ(cutter.rom(), QStringLiteral("VSIM "));
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.match = "ver";
    silent.times = -1;
    sim->addFault(silent);
    QSignalSpy rom(&cutter, &KCutter::romChanged);
    QSignalSpy mcc(&cutter, &KCutter::mccChanged);
    cutter.getVersion();
    EXPECT_EQ(cutter.rom(), QStringLiteral("VSIM "));
    EXPECT_EQ(cutter.mcc(), QStringLiteral("MCC:20231115"));
    EXPECT_EQ(rom.count(), 0);
    EXPECT_EQ(mcc.count(), 0);
}

TEST(ElfVersionNote, BuiltCardClientCarriesTheProjectVersion)
{
    const QString lib = QStringLiteral(PELCARD_LIBRARY_PATH);
    EXPECT_EQ(KCutter::fileVersionString(lib, QStringLiteral("ProductVersion")), kProjectVersion);
    EXPECT_EQ(KCutter::fileVersionString(lib, QStringLiteral("FileVersion")), kProjectVersion);
    EXPECT_EQ(KCutter::fileVersionString(lib, QStringLiteral("ProductName")), QStringLiteral("Pelcard"));
    // "Product" is the start of two real keys, yet a key has to match as a whole.
    EXPECT_EQ(KCutter::fileVersionString(lib, QStringLiteral("Product")), QString());
    EXPECT_EQ(KCutter::fileVersionString(lib, QStringLiteral("Unknown")), QString());
}

TEST(ElfVersionNote, MissingDamagedAndForeignFilesGiveNothing)
{
    const QByteArray lib = pelcardBytes();
    ASSERT_GT(lib.size(), 1000);
    // The intact bytes must give the version first, or the empty results below would prove
    // nothing.
    ASSERT_EQ(ElfVersionNote::read(lib, QStringLiteral("ProductVersion")), kProjectVersion);
    const int header = noteSectionHeader(lib);
    ASSERT_GE(header, 0);
    const int noteAt = int(le64(lib, header + 24));

    // Overwrites bytes in a copy without changing the length, so the other offsets stay valid and
    // `lib` is intact for the next case.
    auto patched = [&](int at, const QByteArray &bytes) {
        QByteArray b = lib;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // As an offset or size this is the largest 64-bit value. Adding 12 to it wraps round to 11, so
    // a bounds check on the plain sum would let it pass.
    const QByteArray ones(8, '\xff');
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("ProductVersion=2023.11.15\n")},
        {"magic only", QByteArray("\x7f" "ELF")},
        {"cut at 100 bytes", lib.left(100)},
        {"cut at half", lib.left(lib.size() / 2)},
        {"cut before the last byte", lib.left(lib.size() - 1)},
        {"section table far away", patched(0x28, ones)},
        {"huge section count", patched(0x3c, QByteArray("\xff\xff", 2))},
        {"short section entries", patched(0x3a, QByteArray("\x08\x00", 2))},
        {"note section past the end", patched(header + 24, ones)},
        {"note section too long", patched(header + 32, ones)},
        {"note name too long", patched(noteAt, QByteArray("\xff\xff\xff\xff", 4))},
        {"note description too long", patched(noteAt + 4, QByteArray("\xf0\xff\xff\xff", 4))},
        {"bad class", patched(4, QByteArray("\x07", 1))},
    };
    // Each case is read twice, from memory and from a file on disk.
    for (const Case &c : cases) {
        EXPECT_EQ(ElfVersionNote::read(c.bytes, QStringLiteral("ProductVersion")), QString()) << c.name;
        const QString path = VarnokTest::writeFile(QStringLiteral("damaged/%1.so").arg(QLatin1String(c.name)), c.bytes);
        EXPECT_EQ(KCutter::fileVersionString(path, QStringLiteral("ProductVersion")), QString()) << c.name;
    }
    EXPECT_EQ(KCutter::fileVersionString(VarnokTest::workDir() + QStringLiteral("/none.so"),
                                         QStringLiteral("ProductVersion")),
              QString());
    EXPECT_EQ(KCutter::fileVersionString(VarnokTest::workDir(), QStringLiteral("ProductVersion")), QString());

    // Another owner's note is not ours.
    const QByteArray foreign = patched(noteAt + 12, QByteArray("Varnak", 6));
    EXPECT_EQ(ElfVersionNote::read(foreign, QStringLiteral("ProductVersion")), QString());
}
