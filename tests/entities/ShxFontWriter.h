#pragma once
// Writes SHX font files byte by byte for the tests: compiled shapes (1.0/1.1),
// Unicode fonts and big fonts, laid out exactly as the readers expect them.
#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace ShxFontWriter {

struct Shape
{
    qint16 number;
    QByteArray name;  // written with its zero byte
    QByteArray bytes; // shape bytes
};

inline void putI16(QByteArray &d, int v)
{
    d.append(char(v & 0xFF));
    d.append(char((v >> 8) & 0xFF));
}

inline void putI32(QByteArray &d, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        d.append(char((v >> (8 * i)) & 0xFF));
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}

// Compiled shapes file; version '0' or '1'. A font-information shape 0 is written
// first when infoName is not null (name, zero, above, below, modes, zero).
inline QByteArray shapes(char version, const QList<Shape> &list, const QByteArray &infoName = QByteArray(),
                         int above = 8, int below = 2, int modes = 0)
{
    QList<Shape> all = list;
    if (!infoName.isNull())
        all.prepend({0, infoName, bytes({above, below, modes, 0})});
    QByteArray d("AutoCAD-86 shapes 1.");
    d.append(version);
    d.append("\r\n\x1a", 3);
    putI16(d, 1);
    putI16(d, 255);
    putI16(d, all.size());
    for (const Shape &s : all) {
        putI16(d, s.number);
        putI16(d, s.name.size() + 1 + s.bytes.size());
    }
    for (const Shape &s : all) {
        d.append(s.name);
        d.append('\0');
        d.append(s.bytes);
    }
    return d;
}

// Compiled Unicode font.
inline QByteArray unifont(const QByteArray &name, const QList<Shape> &list, int above = 8, int below = 2)
{
    QByteArray d("AutoCAD-86 unifont 1.0\r\n\x1a", 25);
    putI32(d, list.size());
    putI16(d, name.size() + 1 + 6);
    d.append(name);
    d.append('\0');
    d.append(bytes({above, below, 0, 0, 2, 0}));
    for (const Shape &s : list) {
        putI16(d, s.number);
        putI16(d, s.name.size() + 1 + s.bytes.size());
        d.append(s.name);
        d.append('\0');
        d.append(s.bytes);
    }
    return d;
}

struct BigEntry
{
    quint8 b0;
    quint8 b1;
    QByteArray bytes; // written after an empty name (one zero byte)
};

// Compiled big font: escape ranges, the index (font information first) and the
// definitions after it.
inline QByteArray bigfont(const QByteArray &name, const QList<BigEntry> &entries,
                          const QList<QPair<int, int>> &ranges = {{0x81, 0xFE}}, int width = 10)
{
    QByteArray d("AutoCAD-86 bigfont 1.0\r\n\x1a", 25);
    const int n = entries.size() + 1;
    putI16(d, 0);
    putI16(d, n);
    putI16(d, ranges.size());
    for (const auto &r : ranges) {
        putI16(d, r.first);
        putI16(d, r.second);
    }
    QByteArray info = name;
    info.append('\0');
    info.append(bytes({8, 2, 0, width, 0}));
    QList<QByteArray> defs{info};
    for (const BigEntry &e : entries)
        defs.append(QByteArray(1, '\0') + e.bytes);
    qint64 offset = d.size() + 8 * n;
    QList<QPair<int, int>> keys{{0, 0}};
    for (const BigEntry &e : entries)
        keys.append({e.b0, e.b1});
    for (int i = 0; i < n; ++i) {
        d.append(char(keys[i].first));
        d.append(char(keys[i].second));
        putI16(d, defs[i].size());
        putI32(d, offset);
        offset += defs[i].size();
    }
    for (const QByteArray &def : defs)
        d.append(def);
    return d;
}

} // namespace ShxFontWriter
