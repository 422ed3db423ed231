#pragma once
// Painter paths of SHX glyphs, built from the stroke programs of KShxFont.
#include <QPainterPath>
#include <QPointF>
#include <QString>

class KShxFont;

// A bulge arc of the SHX shape code: centre, radius and the angles (radians).
struct ShxArc
{
    bool valid = false;
    QPointF center;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
};

// Centre, radius, start and end angle of the arc from p0 to p1 with the bulge b.
ShxArc shxBulgeArc(const QPointF &p0, const QPointF &p1, double bulge);

// The outline of the first character of text (y down, 0.1 units per shape unit);
// empty for an empty text, a missing font or a character without glyph.
QPainterPath shxGlyphPath(const QString &text, const KShxFont *font);

// The path of a stroke program text ("moveto:x,y|lineto:x,y|..."), unscaled.
QPainterPath shxProgramPath(const QString &program);
