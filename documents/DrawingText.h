#pragma once

// The texts of a drawing as entities, the same for the DXF and the DWG
// routes: a TEXT or MTEXT record with its style becomes a text item, and the
// item's outline one group of splines.

#include "entities/KEntity.h"
#include "entities/dxftext/KTextBaseData.h"

#include <QList>
#include <QMap>
#include <QString>

class KPainterPath;

// What a text takes of its STYLE entry.
struct DrawingTextStyle
{
    QString primaryFontFile = QStringLiteral("txt");
    bool bold = false;
    bool italic = false;
};

// Text styles by name, Unicode escapes decoded.
using DrawingTextStyles = QMap<QString, DrawingTextStyle>;

// A TEXT record: insertion point (10), alignment point (11, NaN when the
// record has none), height, rotation in radians, justifications (72, 73).
struct DrawingTextRecord
{
    double x = 0;
    double y = 0;
    double alignX = 0;
    double alignY = 0;
    double height = 0;
    double angle = 0;
    int hJustification = 0;
    int vJustification = 0;
    QString text;
    QString style;
};

// An MTEXT record: insertion point, height, reference width, attachment point
// (71), drawing direction (72), line-spacing style (73) and factor, rotation
// in radians. The text is all its chunks in order.
struct DrawingMTextRecord
{
    double x = 0;
    double y = 0;
    double height = 0;
    double width = 0;
    int attachmentPoint = 1;
    int drawingDirection = 1;
    int lineSpacingStyle = 1;
    double lineSpacingFactor = 1;
    double angle = 0;
    QString text;
    QString style;
};

// The style of the name ("Standard" when empty; the built-in default when the
// drawing has none of that name) and its font name: the primary font file
// without ".ttf" and ".shx".
DrawingTextStyle drawingTextStyle(const DrawingTextStyles &styles, const QString &styleName, QString *fontName);

// The text items of the records, placed and aligned. Aligned (72 = 3) and
// fitted (72 = 5) texts run from the insertion point to the alignment point.
KTextBaseData singleLineTextItem(const DrawingTextRecord &record, const DrawingTextStyles &styles);
KTextBaseData multiLineTextItem(const DrawingMTextRecord &record, const DrawingTextStyles &styles);

// The outline of the item as one group of splines; null when it has none.
KEntityHandle textOutlineGroup(KTextBaseData &item);

// The outline of one rendered text path as splines: every subpath one spline,
// lines and cubic segments as they come.
QList<KEntityHandle> painterPathToSplines(const KPainterPath &item);
