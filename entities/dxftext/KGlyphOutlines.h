#pragma once
// The glyph outlines the texts of a drawing share: each glyph of a font and
// size is outlined once, and its subpaths under each linear map (a text's
// scale, width factor and rotation) are built once. The entities of texts
// hold these paths and their own offset instead of a copy each.
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QTransform>
#include <QVector>

class KGlyphOutlines
{
public:
    // One glyph's outline at the size of its font. The id is never given to
    // another outline, also after the cache was emptied.
    struct Outline
    {
        quint64 id = 0;
        QPainterPath path;
    };

    // One subpath of a glyph outline under a linear map, with its bounds.
    struct Subpath
    {
        QPainterPath path;
        QRectF bounds;
    };

    // A number for the font's family, style, size and weight; the same
    // number for the same font.
    static quint32 fontId(const QRawFont &font);
    static Outline glyph(quint32 fontId, const QRawFont &font, quint32 glyph);
    // The subpaths of the outline (moves and what follows each; lone moves
    // dropped) under the linear part of map; its translation is left out.
    static QVector<Subpath> subpaths(const Outline &outline, const QTransform &map);
};
