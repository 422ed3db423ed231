#pragma once
// Renders one DXF TEXT or MTEXT item into outlines in drawing coordinates: the
// MTEXT codes are cut into runs, each run is outlined through a path-recording
// device, runs are placed on lines (word wrap, stacked parts), the lines are
// spaced and aligned and the block is anchored, rotated and moved.
#include "entities/dxftext/KMTextStyleState.h"
#include "entities/dxftext/KPainterPath.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QVector>

class KTextBaseData;

class KDxfTextRender
{
public:
    // Renders at once; paths() holds the result afterwards.
    KDxfTextRender(const KTextBaseData &item, bool flag);

    QList<KPainterPath> paths() const { return m_paths; }

    // The outlines of one run in cap units (the "A" of the run's font is 1 high
    // and stands on y = 0), with its advance, ascent and descent. tallest is
    // raised to the current height when the run produced outlines.
    QList<KPainterPath> getPainterPathsForBlock(const QString &text,
                                                const QVector<QTextLayout::FormatRange> &ranges,
                                                double &advance, double &advance2, double &ascent,
                                                double &descent, double &tallest);

    // A layout of one format without underline, overline or strike-out.
    static bool isPlainLayout(const QTextLayout &layout);
    // The glyph outlines of glyph runs of a laid-out plain layout from the
    // outline cache, one item per run; for a layout of one run the outline
    // that drawnOutline gives.
    static QList<KPainterPath> layoutOutline(const QTextLayout &layout, const QList<QGlyphRun> &runs);
    // The layout drawn onto the path-recording device.
    static QList<KPainterPath> drawnOutline(QTextLayout &layout);

    // Bounding rectangle of one character's outline at point size 1 (y down).
    static QRectF glyphBounds(const QFont &font, QChar c);

    // The font of the current style: family, bold (weight 75), italic, underline, 100 pt.
    QFont runFont() const;

    KMTextStyleState &style() { return m_style; }

private:
    struct Layout;

    void mtextToRichText();
    void textToRichText();

    const KTextBaseData *m_item;
    QList<KPainterPath> m_paths;
    QRectF m_bounds;
    bool m_flag;
    KMTextStyleState m_style;
};
