#include "documents/TextCodecDetection.h"

#include <QFile>
#include <QTextCodec>

namespace {

// Each validator reads the bytes once and says whether the whole text is
// well formed in its encoding. (Qt's GBK, GB18030 and UTF-16 decoders count
// no invalid characters, so their state cannot decide.)

bool validUtf8(const unsigned char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned int low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}

bool validGb2312(const unsigned char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
        } else if (s[i] >= 0xA1 && s[i] <= 0xF7 && i + 1 < n && s[i + 1] >= 0xA1 && s[i + 1] <= 0xFE) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool gbkPair(const unsigned char *s, qsizetype i, qsizetype n)
{
    return s[i] >= 0x81 && s[i] <= 0xFE && i + 1 < n
        && ((s[i + 1] >= 0x40 && s[i + 1] <= 0x7E) || (s[i + 1] >= 0x80 && s[i + 1] <= 0xFE));
}

bool validGbk(const unsigned char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80)
            ++i;
        else if (gbkPair(s, i, n))
            i += 2;
        else
            return false;
    }
    return true;
}

bool validGb18030(const unsigned char *s, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
        } else if (gbkPair(s, i, n)) {
            i += 2;
        } else if (s[i] >= 0x81 && s[i] <= 0xFE && i + 3 < n && s[i + 1] >= 0x30 && s[i + 1] <= 0x39
                   && s[i + 2] >= 0x81 && s[i + 2] <= 0xFE && s[i + 3] >= 0x30 && s[i + 3] <= 0x39) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool validUtf16(const unsigned char *s, qsizetype n)
{
    if (n % 2 != 0)
        return false;
    // A byte-order mark decides the order; big-endian without one.
    bool little = false;
    qsizetype i = 0;
    if (n >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
        little = true;
        i = 2;
    } else if (n >= 2 && s[0] == 0xFE && s[1] == 0xFF) {
        i = 2;
    }
    auto unit = [&](qsizetype k) {
        return little ? unsigned(s[k] | (s[k + 1] << 8)) : unsigned((s[k] << 8) | s[k + 1]);
    };
    while (i < n) {
        const unsigned u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i >= n || unit(i) < 0xDC00 || unit(i) > 0xDFFF)
                return false;
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

QByteArray detectTextCodecName(const QByteArray &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (validUtf8(s, n))
        return "UTF-8";
    if (validGb2312(s, n))
        return "GB2312";
    if (validGbk(s, n))
        return "GBK";
    if (validGb18030(s, n))
        return "GB18030";
    if (validUtf16(s, n))
        return "UTF-16";
    return QByteArray();
}

QTextCodec *detectTextCodec(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray name = detectTextCodecName(file.readAll());
    return name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
}
