/*
 * Prepares DXF text for dxflib and runs the parser on it. guardText walks the text in pairs of
 * code line and value line; RecordGuard lowers counts that promise more than a record holds, and
 * KSkippedRecords receives the groups it watches. parse then reads the same bytes through a
 * MemoryBuffer. readDxfFile does this in a private map of the file, or through readDxfContent,
 * which cuts long lines first, when a line is too long or there is no map. Count edits happen in
 * place and keep the length, so noted offsets stay valid.
 */
#include "documents/DxflibInput.h"

#include "documents/KReadMonitor.h"
#include "documents/KSkippedRecords.h"

#include <QFile>
#include <QVarLengthArray>

#include <dl_creationinterface.h>
#include <dl_dxf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <istream>
#include <streambuf>

namespace {

// An input stream buffer over memory that stays alive while it is read.
// With a read monitor it hands the memory out a window at a time, telling
// how far the read got at each window and ending the text when the read
// was cancelled.
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(char *begin, char *end, KReadMonitor *monitor) : m_begin(begin), m_end(end), m_monitor(monitor)
    {
        // Without a monitor the whole memory is one window and underflow has nothing more to give.
        setg(begin, begin, monitor ? std::min(end, begin + Window) : end);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // A cancelled read looks to the parser like the end of the text, so cancelling takes
        // effect at the next window boundary.
        if (!m_monitor || egptr() >= m_end || m_monitor->cancelled())
            return traits_type::eof();
        char *next = egptr();
        // The windows adjoin in the same memory: moving on shifts pointers and copies nothing.
        setg(m_begin, next, std::min(m_end, next + Window));
        // The ratio is that of the new window's start: in a text of 1 MiB the second window
        // reports 0.25. The divisor is not zero, as there is still text beyond the old window.
        m_monitor->setRatio(double(next - m_begin) / double(m_end - m_begin));
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr std::ptrdiff_t Window = 256 * 1024;
    char *m_begin;
    char *m_end;
    KReadMonitor *m_monitor;
};

// The record kinds whose counts dxflib allocates from.
enum RecordKind { OtherRecord, LightweightPolyline, Spline, Leader };

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line as dxflib sees it: leading blanks and trailing white space dropped.
void strip(const char *&begin, const char *&end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && (isBlank(end[-1]) || end[-1] == '\r' || end[-1] == '\n'))
        --end;
}

bool equals(const char *begin, const char *end, const char *word)
{
    const size_t length = std::strlen(word);
    return size_t(end - begin) == length && std::memcmp(begin, word, length) == 0;
}

RecordKind recordKind(const char *begin, const char *end)
{
    strip(begin, end);
    if (equals(begin, end, "LWPOLYLINE"))
        return LightweightPolyline;
    if (equals(begin, end, "SPLINE"))
        return Spline;
    if (equals(begin, end, "LEADER"))
        return Leader;
    return OtherRecord;
}

// The integer at the start of the line, as strtol reads it (0 when none),
// saturated far beyond any count.
long integerValue(const char *begin, const char *end)
{
    // The white space strtol skips, so that the value matches what the parser will read.
    while (begin < end && (isBlank(*begin) || *begin == '\n' || *begin == '\r' || *begin == '\v' || *begin == '\f'))
        ++begin;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    long value = 0;
    for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin)
        value = value < 100000000000L ? value * 10 + (*begin - '0') : value;
    return negative ? -value : value;
}

// A count comes before the groups it counts, so its place is noted and it is judged when the
// record ends.
struct CountLine
{
    size_t offset; // of the value line
    size_t length;
    long value;
    int code;
};

// Watches one record and lowers its counts when it ends.
class RecordGuard
{
public:
    explicit RecordGuard(char *text) : m_text(text) {}

    void start(RecordKind kind)
    {
        // A new record is what ends the one before, so that one is settled before the kind
        // changes.
        finish();
        m_kind = kind;
    }

    void group(int code, size_t offset, size_t length)
    {
        if (m_kind == OtherRecord)
            return;
        // Counted for all watched kinds: 10 is a vertex or control point, 11 a fit point, 40 a
        // knot. finish() picks the tally that belongs to a count.
        switch (code) {
        case 10: ++m_points; return;
        case 11: ++m_fitPoints; return;
        case 40: ++m_knots; return;
        default: break;
        }
        // Group 90 holds the vertices of an LWPOLYLINE and 76 those of a LEADER; in a SPLINE 72
        // holds the knots, 73 the control points and 74 the fit points.
        const bool isCount = (m_kind == LightweightPolyline && code == 90)
            || (m_kind == Spline && (code == 72 || code == 73 || code == 74))
            || (m_kind == Leader && code == 76);
        if (isCount)
            m_counts.append(CountLine{offset, length, integerValue(m_text + offset, m_text + offset + length), code});
    }

    void finish()
    {
        for (const CountLine &count : qAsConst(m_counts)) {
            // The points serve for codes 90, 73 and 76; the two other spline counts are picked
            // below.
            long present = m_points;
            if (m_kind == Spline && count.code == 72)
                present = m_knots;
            else if (m_kind == Spline && count.code == 74)
                present = m_fitPoints;
            // Counts are lowered, not raised: one at or below the number present stays as written.
            if (count.value <= present)
                continue;
            // The value had more digits than the smaller count: it fits.
            const std::string digits = std::to_string(present);
            if (digits.size() > count.length)
                continue;
            // Blanks fill the rest of the line, since a shorter line would shift the text behind
            // it. With 4 vertices present, "100" becomes "4" and two blanks. A carriage return at
            // the end is overwritten too, but the newline lies outside the length.
            std::memcpy(m_text + count.offset, digits.data(), digits.size());
            std::memset(m_text + count.offset + digits.size(), ' ', count.length - digits.size());
        }
        m_counts.clear();
        m_kind = OtherRecord;
        m_points = m_fitPoints = m_knots = 0;
    }

private:
    // Not owned; the text must outlive the guard and must not move, as finish() writes through
    // this pointer.
    char *m_text;
    RecordKind m_kind = OtherRecord;
    QVarLengthArray<CountLine, 4> m_counts;
    long m_points = 0;
    long m_fitPoints = 0;
    long m_knots = 0;
};

// Lines cut to what dxflib holds; the content is copied only when one is longer.
void cutLongLines(QByteArray &content)
{
    const char *text = content.constData();
    const size_t size = size_t(content.size());
    size_t pos = 0;
    bool tooLong = false;
    while (pos < size && !tooLong) {
        const char *newline = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = newline ? size_t(newline - text) : size;
        // The length leaves out the newline but includes a carriage return. hasLongLine measures
        // the same way, and the two must agree.
        tooLong = end - pos > size_t(DxflibMaxLineLength);
        pos = end + 1;
    }
    if (!tooLong)
        return;
    QByteArray cut;
    cut.reserve(content.size());
    for (pos = 0; pos < size;) {
        const char *newline = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = newline ? size_t(newline - text) : size;
        cut.append(text + pos, int(std::min<size_t>(end - pos, DxflibMaxLineLength)));
        // A last line without a newline stays without one.
        if (newline)
            cut.append('\n');
        pos = end + 1;
    }
    content = cut;
}

bool hasLongLine(const char *text, size_t size)
{
    for (size_t pos = 0; pos < size;) {
        const char *newline = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = newline ? size_t(newline - text) : size;
        if (end - pos > size_t(DxflibMaxLineLength))
            return true;
        pos = end + 1;
    }
    return false;
}

void guardText(char *text, size_t size, KSkippedRecords *skipped)
{
    RecordGuard guard(text);
    size_t pos = 0;
    // DXF text alternates between a group code line and its value line. The code read on one line
    // is kept for the next, where code 0 starts a record and other codes belong to the current
    // one.
    bool codeLine = true;
    int code = 0;
    while (pos < size) {
        const char *newline = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = newline ? size_t(newline - text) : size;
        if (codeLine)
            code = int(integerValue(text + pos, text + end));
        else if (code == 0)
            guard.start(recordKind(text + pos, text + end));
        else
            guard.group(code, pos, end - pos);
        if (!codeLine && skipped && KSkippedRecords::watches(code)) {
            const char *begin = text + pos;
            const char *valueEnd = text + end;
            strip(begin, valueEnd);
            // Passed on as a stripped copy of its own, independent of the text.
            skipped->group(code, std::string(begin, valueEnd));
        }
        codeLine = !codeLine;
        pos = end + 1;
    }
    // No further code 0 follows the last record, so its counts are settled here.
    guard.finish();
    if (skipped)
        skipped->finish();
}

bool parse(char *text, size_t size, DL_CreationInterface *receiver)
{
    MemoryBuffer buffer(text, text + size, KReadMonitor::current());
    std::istream stream(&buffer);
    DL_Dxf dxf;
    // An exception from the parser or the receiver becomes a failed read. What the receiver got
    // before it is not taken back.
    try {
        return dxf.in(stream, receiver);
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

void guardDxflibInput(QByteArray &content, KSkippedRecords *skipped)
{
    // Cutting comes first because it moves the text, while the guard works with offsets into it.
    cutLongLines(content);
    // data() detaches a shared array, so the edits do not reach other holders of the same bytes.
    guardText(content.data(), size_t(content.size()), skipped);
}

bool readDxfContent(QByteArray content, DL_CreationInterface *receiver, KSkippedRecords *skipped)
{
    guardDxflibInput(content, skipped);
    return parse(content.data(), size_t(content.size()), receiver);
}

bool readDxfFile(const QString &path, DL_CreationInterface *receiver, KSkippedRecords *skipped, bool *opened,
                 bool *hasSection)
{
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly);
    // Here hasSection is left as it was; opened tells this case from a failed parse.
    if (!*opened)
        return false;
    const qint64 size = file.size();
    // A private map: the guard's few writes copy single pages, not the file.
    uchar *map = size > 0 ? file.map(0, size, QFileDevice::MapPrivateOption) : nullptr;
    char *text = reinterpret_cast<char *>(map);
    // An empty file and one that cannot be mapped have no map and take the copying route as well.
    // Cutting lines needs a copy, since the map cannot shrink.
    if (!map || hasLongLine(text, size_t(size))) {
        if (map)
            file.unmap(map);
        const QByteArray content = file.readAll();
        if (hasSection)
            *hasSection = content.contains("SECTION");
        return readDxfContent(content, receiver, skipped);
    }
    if (hasSection) {
        // The terminating zero of the word is left out of the search. Reaching the end of the text
        // means it was not found.
        static const char word[] = "SECTION";
        *hasSection = std::search(text, text + size, word, word + sizeof(word) - 1) != text + size;
    }
    guardText(text, size_t(size), skipped);
    const bool ok = parse(text, size_t(size), receiver);
    // Unmapped only after the parse, because the stream reads straight from the map.
    file.unmap(map);
    return ok;
}
