/*
 * Keeps glyph outlines and their mapped subpaths in process-wide caches, so that repeated glyphs
 * need not be fetched and transformed again. A caller gets a number from fontId(), uses it in
 * glyph() to obtain an outline with its own id, and passes that outline to subpaths(). One mutex
 * guards the tables and counters but is released during the path work, so glyph() and subpaths()
 * check again before they insert.
 */
#include "entities/dxftext/KGlyphOutlines.h"

#include <QHash>
#include <QMutex>

namespace {

// The translation is left out, so one glyph at many positions shares a single entry.
struct MappedKey
{
    quint64 id;
    double m11, m12, m21, m22;
    bool operator==(const MappedKey &o) const
    {
        return id == o.id && m11 == o.m11 && m12 == o.m12 && m21 == o.m21 && m22 == o.m22;
    }
};

// Reads the same five fields as operator==, since equal keys must hash alike.
uint qHash(const MappedKey &k, uint seed = 0)
{
    seed = ::qHash(k.id, seed);
    seed = ::qHash(k.m11, seed) ^ (seed << 1);
    seed = ::qHash(k.m12, seed) ^ (seed << 1);
    seed = ::qHash(k.m21, seed) ^ (seed << 1);
    return ::qHash(k.m22, seed) ^ (seed << 1);
}

// Entries beyond these counts empty a cache: what was handed out stays valid.
// The mapped subpaths are bounded by their path elements (some 24 MB).
constexpr int MaxFonts = 4096;
constexpr int MaxGlyphs = 65536;
constexpr int MaxMapped = 65536;
constexpr int MaxMappedElements = 1000000;

QMutex s_mutex;
QHash<QString, quint32> s_fonts;
QHash<quint64, KGlyphOutlines::Outline> s_glyphs;
QHash<MappedKey, QVector<KGlyphOutlines::Subpath>> s_mapped;
int s_mappedElements = 0;
// Both counters run on when a cache is cleared, so a number still held by a caller is not given
// out again.
quint32 s_nextFont = 1;
quint64 s_nextOutline = 1;

} // namespace

quint32 KGlyphOutlines::fontId(const QRawFont &font)
{
    // 17 digits keep different pixel sizes apart.
    const QString key = font.familyName() + QLatin1Char('\x1f') + font.styleName() + QLatin1Char('\x1f')
        + QString::number(font.pixelSize(), 'g', 17) + QLatin1Char('\x1f') + QString::number(font.weight())
        + QLatin1Char('\x1f') + QString::number(int(font.style()));
    QMutexLocker lock(&s_mutex);
    const auto it = s_fonts.constFind(key);
    if (it != s_fonts.constEnd())
        return it.value();
    if (s_fonts.size() >= MaxFonts) {
        // Font numbers key the glyphs: both start afresh.
        s_fonts.clear();
        s_glyphs.clear();
    }
    const quint32 id = s_nextFont++;
    s_fonts.insert(key, id);
    return id;
}

KGlyphOutlines::Outline KGlyphOutlines::glyph(quint32 fontId, const QRawFont &font, quint32 glyph)
{
    // Font number in the upper half, glyph index in the lower. A hit does not look at font, so
    // fontId must belong to that same font.
    const quint64 key = (quint64(fontId) << 32) | glyph;
    {
        QMutexLocker lock(&s_mutex);
        const auto it = s_glyphs.constFind(key);
        if (it != s_glyphs.constEnd())
            return it.value();
    }
    Outline outline;
    outline.path = font.pathForGlyph(glyph);
    QMutexLocker lock(&s_mutex);
    const auto it = s_glyphs.constFind(key);
    if (it != s_glyphs.constEnd())
        return it.value(); // another thread was first
    if (s_glyphs.size() >= MaxGlyphs)
        s_glyphs.clear();
    outline.id = s_nextOutline++;
    s_glyphs.insert(key, outline);
    return outline;
}

QVector<KGlyphOutlines::Subpath> KGlyphOutlines::subpaths(const Outline &outline, const QTransform &map)
{
    const MappedKey key{outline.id, map.m11(), map.m12(), map.m21(), map.m22()};
    {
        QMutexLocker lock(&s_mutex);
        const auto it = s_mapped.constFind(key);
        if (it != s_mapped.constEnd())
            return it.value();
    }
    // Paths and bounds come out without the translation of map; the caller has to add it.
    const QTransform linear(map.m11(), map.m12(), map.m21(), map.m22(), 0, 0);
    const QPainterPath &source = outline.path;
    QVector<Subpath> result;
    const int count = source.elementCount();
    for (int i = 0; i < count;) {
        int end = i + 1;
        while (end < count && !source.elementAt(end).isMoveTo())
            ++end;
        // A lone moveTo draws nothing and is dropped.
        if (end - i > 1) {
            Subpath sub;
            sub.path.reserve(end - i);
            sub.path.moveTo(linear.map(QPointF(source.elementAt(i))));
            for (int k = i + 1; k < end; ++k) {
                const QPainterPath::Element e = source.elementAt(k);
                // A curve takes three elements, so k skips two more; the bound keeps it inside
                // this subpath.
                if (e.isCurveTo() && k + 2 < end) {
                    sub.path.cubicTo(linear.map(QPointF(e)), linear.map(QPointF(source.elementAt(k + 1))),
                                     linear.map(QPointF(source.elementAt(k + 2))));
                    k += 2;
                } else if (e.isLineTo()) {
                    sub.path.lineTo(linear.map(QPointF(e)));
                }
            }
            sub.bounds = sub.path.boundingRect();
            result.append(sub);
        }
        i = end;
    }
    const int elements = outline.path.elementCount();
    QMutexLocker lock(&s_mutex);
    if (s_mapped.size() >= MaxMapped || s_mappedElements + elements > MaxMappedElements) {
        s_mapped.clear();
        s_mappedElements = 0;
    }
    // Numbers from glyph() start at 1. Results for id 0 are not stored, as different paths would
    // share a key.
    if (outline.id != 0 && !s_mapped.contains(key)) {
        s_mapped.insert(key, result);
        s_mappedElements += elements;
    }
    return result;
}
