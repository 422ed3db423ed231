/*
 * Looks up the value of a key in the "key=value" entries kept in an ELF file's note records, by
 * parsing the bytes and not loading the library. The path overload maps the file and hands the
 * bytes to the other overload, which checks the header and program headers through ElfView. It
 * then walks the notes with scanNotes, by section if there is a section table, otherwise by
 * segment. A missing key, an unreadable file and a structure that fails a check all end in a null
 * QString.
 */
#include "process/ElfVersionNote.h"

#include <QFile>
#include <cstring>

namespace {

// Sections and segments number their types separately, so the same note is type 7 in one table and
// 4 in the other.
constexpr quint32 shtNote = 7;
constexpr quint32 ptNote = 4;
constexpr char noteOwner[] = "Varnok"; // with its NUL: namesz 7
// A version note sits in a small library; a larger file is not one of ours.
constexpr qint64 largestFile = 0x7fffffff;

// Bounds-checked reads of an ELF file of either class and byte order. Every
// read of a field outside the file fails the whole parse.
class ElfView
{
public:
    // Keeps only the pointer: the bytes must outlive the view.
    ElfView(const uchar *data, quint64 size) : m_data(data), m_size(size) {}

    bool readHeader()
    {
        static const uchar magic[4] = {0x7f, 'E', 'L', 'F'};
        // The 16 bytes cover the magic and also the class and byte order read directly below.
        if (m_size < 16 || std::memcmp(m_data, magic, 4) != 0)
            return false;
        const uchar cls = m_data[4];
        const uchar order = m_data[5];
        if ((cls != 1 && cls != 2) || (order != 1 && order != 2))
            return false;
        // Both flags must be set before the first multi-byte read, since the readers depend on
        // them.
        m_64 = cls == 2;
        m_big = order == 2;
        if (m_64) {
            return u64(0x20, &phoff) && u64(0x28, &shoff) && u16(0x36, &phentsize) && u16(0x38, &phnum)
                   && u16(0x3a, &shentsize) && u16(0x3c, &shnum);
        }
        // A 32-bit header stores its table offsets in 4 bytes, so they are read into temporaries
        // and widened.
        quint32 p = 0, s = 0;
        const bool ok = u32(0x1c, &p) && u32(0x20, &s) && u16(0x2a, &phentsize) && u16(0x2c, &phnum)
                        && u16(0x2e, &shentsize) && u16(0x30, &shnum);
        phoff = p;
        shoff = s;
        return ok;
    }

    bool is64() const { return m_64; }
    // The order of the two tests matters: once offset <= m_size holds, the subtraction cannot
    // wrap, whereas offset + length could overflow with values from a damaged file.
    bool fits(quint64 offset, quint64 length) const { return offset <= m_size && length <= m_size - offset; }

    bool u16(quint64 at, quint32 *out) const { return field(at, 2, out); }
    bool u32(quint64 at, quint32 *out) const { return field(at, 4, out); }
    bool u64(quint64 at, quint64 *out) const
    {
        if (!fits(at, 8))
            return false;
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= quint64(m_data[at + (m_big ? 7 - i : i)]) << (8 * i);
        *out = v;
        return true;
    }
    // A word of the file's class: 4 bytes in 32-bit files, 8 in 64-bit ones.
    bool word(quint64 at, quint64 *out) const
    {
        if (m_64)
            return u64(at, out);
        quint32 v = 0;
        if (!u32(at, &v))
            return false;
        *out = v;
        return true;
    }
    // Does no bounds check; callers first prove the range with fits or against a region that
    // passed it.
    const uchar *at(quint64 offset) const { return m_data + offset; }

    quint64 phoff = 0;
    quint64 shoff = 0;
    quint32 phentsize = 0;
    quint32 phnum = 0;
    quint32 shentsize = 0;
    quint32 shnum = 0;

private:
    bool field(quint64 at, int bytes, quint32 *out) const
    {
        if (!fits(at, quint64(bytes)))
            return false;
        quint32 v = 0;
        // Bytes are gathered from the least significant up. The bytes 01 02 give 0x0201 in a
        // little-endian file and 0x0102 in a big-endian one, whatever the host's order.
        for (int i = 0; i < bytes; ++i)
            v |= quint32(m_data[at + (m_big ? bytes - 1 - i : i)]) << (8 * i);
        *out = v;
        return true;
    }

    const uchar *m_data;
    quint64 m_size;
    bool m_64 = false;
    bool m_big = false;
};

quint64 alignUp(quint64 v, quint64 align)
{
    // align must not be zero; scanNotes passes only 4 or 8. With 4, a length of 7 becomes 8, and 8
    // stays 8.
    return (v + align - 1) / align * align;
}

// One region of note records, all inside the file. Sets *found and returns
// the value of key when our note holds it; false when a record does not fit.
bool scanNotes(const ElfView &elf, quint64 offset, quint64 size, quint64 align, const QByteArray &key,
               QString *value, bool *found)
{
    // Alignments such as 0 or 1 also occur in headers and are treated as 4.
    align = align == 8 ? 8 : 4;
    quint64 pos = 0;
    // pos never passes size, because descEnd is checked before it is taken over, so the unsigned
    // subtraction cannot wrap. A tail shorter than the 12-byte record header is ignored.
    while (size - pos >= 12) {
        quint32 namesz = 0, descsz = 0;
        if (!elf.u32(offset + pos, &namesz) || !elf.u32(offset + pos + 4, &descsz))
            return false;
        // For our owner name at pos 0: the name starts at 12, its 7 bytes are padded to 8, and the
        // description starts at 20. Padding counts as part of the record, so it must fit in the
        // region too.
        const quint64 nameAt = pos + 12;
        const quint64 nameEnd = nameAt + alignUp(namesz, align);
        if (nameEnd > size)
            return false;
        const quint64 descAt = nameEnd;
        const quint64 descEnd = descAt + alignUp(descsz, align);
        if (descEnd > size)
            return false;
        // Comparing the length first keeps memcmp inside the name. The record's type word is not
        // looked at.
        if (namesz == sizeof noteOwner && std::memcmp(elf.at(offset + nameAt), noteOwner, sizeof noteOwner) == 0) {
            const QByteArray desc(reinterpret_cast<const char *>(elf.at(offset + descAt)), int(descsz));
            for (const QByteArray &entry : desc.split('\0')) {
                // The first '=' splits the entry, so a value may itself contain '='. Entries
                // without a key are skipped, and the first match wins.
                const int eq = entry.indexOf('=');
                if (eq > 0 && entry.left(eq) == key) {
                    *value = QString::fromUtf8(entry.mid(eq + 1));
                    *found = true;
                    return true;
                }
            }
        }
        pos = descEnd;
    }
    return true;
}

// Checks a table of count entries of entsize bytes (at least minimum) at offset.
bool tableFits(const ElfView &elf, quint64 offset, quint32 count, quint32 entsize, quint32 minimum)
{
    if (count == 0)
        return true;
    // The product is taken in 64 bits, where two 32-bit factors cannot overflow. Entries larger
    // than the minimum are accepted, and entsize then serves as the stride.
    return entsize >= minimum && elf.fits(offset, quint64(count) * entsize);
}

} // namespace

QString ElfVersionNote::read(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    // The upper limit keeps the casts of size to int below exact.
    if (size <= 0 || size > largestFile)
        return QString();
    const uchar *mapped = file.map(0, size);
    if (!mapped)
        return read(file.readAll(), key);
    // Wraps the mapping without copying. It stays valid until file is destroyed on return, and the
    // result is a QString with its own data.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size));
    return read(bytes, key);
}

QString ElfVersionNote::read(const QByteArray &file, const QString &key)
{
    ElfView elf(reinterpret_cast<const uchar *>(file.constData()), quint64(file.size()));
    if (!elf.readHeader())
        return QString();
    const quint32 phMin = elf.is64() ? 56 : 32;
    const quint32 shMin = elf.is64() ? 64 : 40;
    if (elf.phoff != 0 && !tableFits(elf, elf.phoff, elf.phnum, elf.phentsize, phMin))
        return QString();
    // Every segment must lie in the file: a cut copy is refused as a whole.
    QList<quint64> noteSegments; // offset, size, align triples
    for (quint32 i = 0; elf.phoff != 0 && i < elf.phnum; ++i) {
        const quint64 entry = elf.phoff + quint64(i) * elf.phentsize;
        quint32 type = 0;
        quint64 offset = 0, filesz = 0, align = 0;
        // The 64-bit entry is not just a widened 32-bit one: its fields are also ordered
        // differently, hence separate offsets for each class.
        const bool ok = elf.u32(entry, &type)
                        && (elf.is64() ? elf.u64(entry + 8, &offset) && elf.u64(entry + 32, &filesz)
                                             && elf.u64(entry + 48, &align)
                                       : elf.word(entry + 4, &offset) && elf.word(entry + 16, &filesz)
                                             && elf.word(entry + 28, &align));
        if (!ok || !elf.fits(offset, filesz))
            return QString();
        if (type == ptNote)
            noteSegments << offset << filesz << align;
    }

    const QByteArray wanted = key.toUtf8();
    QString value;
    bool found = false;
    if (elf.shoff != 0) {
        quint32 count = elf.shnum;
        if (count == 0) {
            // Extended numbering: the count is the size of section 0.
            quint64 real = 0;
            // Section 0 must be readable before the table's real length is known; its size field
            // is at 32 or 20 by class. The limit makes the narrowing to 32 bits lossless.
            if (!elf.fits(elf.shoff, shMin) || !elf.word(elf.shoff + (elf.is64() ? 32 : 20), &real)
                || real > 0xffffffffu)
                return QString();
            count = quint32(real);
        }
        if (!tableFits(elf, elf.shoff, count, elf.shentsize, shMin))
            return QString();
        for (quint32 i = 0; i < count; ++i) {
            const quint64 entry = elf.shoff + quint64(i) * elf.shentsize;
            quint32 type = 0;
            quint64 offset = 0, size = 0, align = 0;
            const bool ok = elf.u32(entry + 4, &type)
                            && (elf.is64() ? elf.u64(entry + 24, &offset) && elf.u64(entry + 32, &size)
                                                 && elf.u64(entry + 48, &align)
                                           : elf.word(entry + 16, &offset) && elf.word(entry + 20, &size)
                                                 && elf.word(entry + 32, &align));
            if (!ok)
                return QString();
            // Other sections are passed over without checking their range, as some, like .bss,
            // occupy no space in the file.
            if (type != shtNote)
                continue;
            if (!elf.fits(offset, size) || !scanNotes(elf, offset, size, align, wanted, &value, &found))
                return QString();
            if (found)
                return value;
        }
        // With a section table present its answer is final: the note segments are not tried.
        return QString();
    }
    // No section table (a stripped-down file): the note segments.
    for (int i = 0; i + 2 < noteSegments.size(); i += 3) {
        // A malformed region ends the search, even if a later one might hold the key.
        if (!scanNotes(elf, noteSegments[i], noteSegments[i + 1], noteSegments[i + 2], wanted, &value, &found))
            return QString();
        if (found)
            return value;
    }
    return QString();
}
