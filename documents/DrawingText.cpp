/*
 * Turns TEXT and MTEXT records into placed text items, and text items into spline entities. The
 * two item builders find the style and font through drawingTextStyle, translate the record's DXF
 * codes into the numbers KTextBaseData takes, and return the item by value. textOutlineGroup asks
 * such an item for its painter paths, sends them through painterPathToSplines and puts the splines
 * into one group. No state is kept between calls.
 */
#include "documents/DrawingText.h"

#include "entities/KEntityGroup.h"
#include "entities/KEntitySpline.h"
#include "entities/dxftext/KPainterPath.h"

#include <QRegularExpression>

#include <cmath>

DrawingTextStyle drawingTextStyle(const DrawingTextStyles &styles, const QString &styleName, QString *fontName)
{
    const QString name = styleName.isEmpty() ? QStringLiteral("Standard") : styleName;
    const DrawingTextStyle style = styles.value(name, DrawingTextStyle());
    static const QRegularExpression suffixes(QStringLiteral("\\.(ttf|shx)"),
                                             QRegularExpression::CaseInsensitiveOption);
    *fontName = style.primaryFontFile;
    // The pattern ignores case: "Arial.TTF" becomes "Arial". A name with another extension keeps
    // it.
    fontName->remove(suffixes);
    return style;
}

KTextBaseData singleLineTextItem(const DrawingTextRecord &record, const DrawingTextStyles &styles)
{
    QString font;
    const DrawingTextStyle style = drawingTextStyle(styles, record.style, &font);
    // NaN has to be ruled out first: it compares unequal to everything, so a missing alignment
    // point would otherwise pass as a second point.
    const bool alignmentGiven = !std::isnan(record.alignX) && !std::isnan(record.alignY);
    const bool twoPoints = alignmentGiven && (record.alignX != record.x || record.alignY != record.y);
    int horizontal = 0;
    switch (record.hJustification) {
    case 1: case 4: horizontal = 1; break;
    case 2: horizontal = 2; break;
    // Aligned and fitted need their two points; without them they are centred.
    case 3: case 5: horizontal = twoPoints ? record.hJustification : 1; break;
    default: break;
    }
    // The item's rows differ from group 73: top (3) becomes 0, middle (2) becomes 1, baseline (0)
    // stays at the default 2, and bottom (1) becomes 3.
    int vertical = 2;
    switch (record.vJustification) {
    case 1: vertical = 3; break;
    case 2: vertical = 1; break;
    case 3: vertical = 0; break;
    default: break;
    }
    KTextBaseData item(QPointF(0, 0), QPointF(0, 0), record.height, 0, vertical, horizontal, 1, 2, 1.0, record.text,
                       font, style.bold, style.italic, record.angle, true);
    const QPointF insertion(record.x, record.y);
    item.setInsertionPoint(insertion);
    const bool leftBaseline = horizontal == 0 && vertical == 2;
    // In the font "txt" an alignment point at the origin counts as not given, so the text stays at
    // its insertion point instead of jumping to (0, 0).
    const bool txtAtOrigin = font == QLatin1String("txt") && std::fabs(record.alignX) < 1e-9
        && std::fabs(record.alignY) < 1e-9;
    item.setAlignmentPoint(!leftBaseline && alignmentGiven && !txtAtOrigin ? QPointF(record.alignX, record.alignY)
                                                                          : insertion);
    return item;
}

KTextBaseData multiLineTextItem(const DrawingMTextRecord &record, const DrawingTextStyles &styles)
{
    QString font;
    const DrawingTextStyle style = drawingTextStyle(styles, record.style, &font);
    // Empty only when the style names no font file or nothing but a suffix; an unknown style
    // already yields "txt".
    if (font.isEmpty())
        font = QStringLiteral("SimSun");
    QString text = record.text;
    // MTEXT writes a literal caret as "^ ", because a bare caret starts a control code.
    text.replace(QLatin1String("^ "), QLatin1String("^"));
    const int p = record.attachmentPoint;
    // Attachment points run 1 to 9 in rows of three from the top left. Point 5 gives vertical 1
    // and horizontal 1, the middle centre; point 9 gives 3 and 2, the bottom right. The bottom row
    // is 3, not 2, since 2 is the baseline in singleLineTextItem.
    const int vertical = p <= 3 ? 0 : (p <= 6 ? 1 : 3);
    const int horizontal = p % 3 == 1 ? 0 : (p % 3 == 2 ? 1 : 2);
    const int direction = record.drawingDirection == 1 ? 1 : (record.drawingDirection == 3 ? 3 : 5);
    const int spacing = record.lineSpacingStyle == 1 ? 1 : 2;
    return KTextBaseData(QPointF(0, 0), QPointF(record.x, record.y), record.height, record.width, vertical,
                         horizontal, direction, spacing, record.lineSpacingFactor, text, font, style.bold,
                         style.italic, record.angle, false);
}

KEntityHandle textOutlineGroup(KTextBaseData &item)
{
    QList<KEntityHandle> splines;
    const QList<KPainterPath> paths = item.toPainterPaths(false, -1);
    for (const KPainterPath &path : paths)
        splines += painterPathToSplines(path);
    return splines.isEmpty() ? KEntityHandle() : KEntityHandle(new KEntityGroup(splines));
}

QList<KEntityHandle> painterPathToSplines(const KPainterPath &item)
{
    QList<KEntityHandle> splines;
    if (!item.glyphs().isEmpty() && item.glyphMap().isAffine()) {
        // Laid out from cached glyphs: each spline shares its glyph's subpath
        // under the text's linear map and is placed by an offset.
        const QTransform &map = item.glyphMap();
        for (const KPainterPath::Glyph &glyph : item.glyphs()) {
            // The full map is applied here, translation included, so the offset alone carries the
            // glyph's place.
            const QPointF offset = map.map(glyph.position);
            for (const KGlyphOutlines::Subpath &sub : KGlyphOutlines::subpaths(glyph.outline, map))
                splines.append(KEntityHandle(new KEntitySpline(sub.path, offset, sub.bounds)));
        }
        return splines;
    }
    const QPainterPath &source = item.path();
    QPainterPath current;
    auto endSubpath = [&]() {
        if (current.elementCount() > 0)
            splines.append(KEntityHandle(new KEntitySpline(current)));
        current = QPainterPath();
    };
    const int count = source.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = source.elementAt(i);
        if (e.isMoveTo()) {
            endSubpath();
            // Sized to the subpath: grown one element at a time, the element
            // arrays of a drawing's texts took twice their size.
            int end = i + 1;
            while (end < count && !source.elementAt(end).isMoveTo())
                ++end;
            // The count includes the move-to itself: a subpath starting at element 0 with the next
            // move-to at 5 reserves 5.
            current.reserve(end - i);
            current.moveTo(e.x, e.y);
        } else if (e.isLineTo()) {
            current.lineTo(e.x, e.y);
        } else if (e.isCurveTo()) {
            // QPainterPath keeps a cubic as three elements: the first control point, the second
            // and the end point. Without all three there is no curve to add, and the walk ends
            // with what was gathered so far.
            if (i + 2 >= count)
                break;
            const QPainterPath::Element c2 = source.elementAt(i + 1);
            const QPainterPath::Element end = source.elementAt(i + 2);
            current.cubicTo(e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
        }
    }
    // No move-to follows the last subpath, so it is closed here rather than in endSubpath. A bare
    // move-to at the end gives no spline.
    if (current.elementCount() > 1)
        splines.append(KEntityHandle(new KEntitySpline(current)));
    return splines;
}
