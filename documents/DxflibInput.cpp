#include "documents/DxflibInput.h"

#include <QVarLengthArray>

#include <dl_creationinterface.h>
#include <dl_dxf.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <istream>
#include <streambuf>

namespace {

// An input stream buffer over memory that stays alive while it is read.
class MemoryBuffer : public std::streambuf
{
public:
    MemoryBuffer(char *begin, char *end) { setg(begin, begin, end); }
};

// The record kinds whose counts dxflib allocates from.
enum RecordKind { OtherRecord, LightweightPolyline, Spline, Leader };

RecordKind recordKind(const std::string &name)
{
    if (name == "LWPOLYLINE")
        return LightweightPolyline;
    if (name == "SPLINE")
        return Spline;
    if (name == "LEADER")
        return Leader;
    return OtherRecord;
}

// A line as dxflib sees it: leading blanks and trailing white space dropped.
std::string stripped(const char *text, size_t length)
{
    size_t begin = 0;
    while (begin < length && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    size_t end = length;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'
                           || text[end - 1] == '\n'))
        --end;
    return std::string(text + begin, end - begin);
}

long integerValue(const std::string &text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

struct CountLine
{
    size_t offset; // of the value in the output
    size_t length;
    long value;
    int code;
};

class RecordGuard
{
public:
    explicit RecordGuard(std::string *out) : m_out(out) {}

    void start(RecordKind kind)
    {
        finish();
        m_kind = kind;
    }

    void group(int code, size_t valueOffset, size_t valueLength)
    {
        if (m_kind == OtherRecord)
            return;
        switch (code) {
        case 10: ++m_points; return;
        case 11: ++m_fitPoints; return;
        case 40: ++m_knots; return;
        default: break;
        }
        const bool isCount = (m_kind == LightweightPolyline && code == 90)
            || (m_kind == Spline && (code == 72 || code == 73 || code == 74))
            || (m_kind == Leader && code == 76);
        if (isCount) {
            const long value = integerValue(stripped(m_out->data() + valueOffset, valueLength));
            m_counts.append(CountLine{valueOffset, valueLength, value, code});
        }
    }

    // Lowers the counts that promise more than the record holds.
    void finish()
    {
        for (const CountLine &count : m_counts) {
            long present = m_points;
            if (m_kind == Spline && count.code == 72)
                present = m_knots;
            else if (m_kind == Spline && count.code == 74)
                present = m_fitPoints;
            if (count.value <= present)
                continue;
            const std::string digits = std::to_string(present);
            if (digits.size() > count.length)
                continue; // cannot happen: the value had at least as many digits
            std::memcpy(&(*m_out)[count.offset], digits.data(), digits.size());
            std::memset(&(*m_out)[count.offset + digits.size()], ' ', count.length - digits.size());
        }
        m_counts.clear();
        m_kind = OtherRecord;
        m_points = m_fitPoints = m_knots = 0;
    }

private:
    std::string *m_out;
    RecordKind m_kind = OtherRecord;
    QVarLengthArray<CountLine, 4> m_counts;
    long m_points = 0;
    long m_fitPoints = 0;
    long m_knots = 0;
};

} // namespace

std::string dxflibInput(const QByteArray &content)
{
    std::string out;
    out.reserve(size_t(content.size()) + 1);
    RecordGuard guard(&out);
    const char *text = content.constData();
    const size_t size = size_t(content.size());
    size_t pos = 0;
    bool codeLine = true;
    int code = 0;
    while (pos < size) {
        const char *newline = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
        const size_t end = newline ? size_t(newline - text) : size;
        const size_t length = std::min<size_t>(end - pos, DxflibMaxLineLength);
        const size_t offset = out.size();
        out.append(text + pos, length);
        if (newline)
            out.push_back('\n');
        pos = newline ? end + 1 : size;

        if (codeLine) {
            code = int(integerValue(stripped(out.data() + offset, length)));
        } else if (code == 0) {
            guard.start(recordKind(stripped(out.data() + offset, length)));
        } else {
            guard.group(code, offset, length);
        }
        codeLine = !codeLine;
    }
    guard.finish();
    return out;
}

bool readDxfContent(const QByteArray &content, DL_CreationInterface *receiver)
{
    std::string text = dxflibInput(content);
    MemoryBuffer buffer(&text[0], &text[0] + text.size());
    std::istream stream(&buffer);
    DL_Dxf dxf;
    try {
        return dxf.in(stream, receiver);
    } catch (const std::exception &) {
        return false;
    }
}
