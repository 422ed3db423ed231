/*
 * Turns stroke program text into painter paths and computes the circle behind a bulge arc. For a
 * glyph, the text becomes a code, the font supplies its program at scale 1, the parser builds the
 * path and a last step shrinks it to a tenth. The arc function stands apart from this and needs
 * only two points and a bulge.
 */
#include "entities/text/ShxGlyphPath.h"

#include "entities/text/KShxFont.h"

#include <QStringList>
#include <QTransform>
#include <QVector>

#include <cmath>

ShxArc shxBulgeArc(const QPointF &p0, const QPointF &p1, double b)
{
    ShxArc arc;
    if (std::abs(b) <= 1e-11)
        return arc;
    const double dx = p1.x() - p0.x();
    const double dy = p1.y() - p0.y();
    const double len = std::hypot(dx, dy);
    if (len <= 1e-11)
        return arc;
    // For a chord of length 2 and b = 1 this gives (1 + 1) * 2 * 0.25 = 1, a half circle whose
    // centre is the chord's midpoint.
    const double r = std::abs((1.0 / b + b) * len * 0.25);
    const double arg = r * r - len * len / 4.0;
    // The normal below is as long as the chord, so h is the centre's distance divided by len.
    // Rounding can push arg just under zero near a half circle; h is then 0.
    const double h = arg > 0 ? std::sqrt(arg) / len : 0.0;
    const QPointF mid((p0.x() + p1.x()) / 2.0, (p0.y() + p1.y()) / 2.0);
    const QPointF normal(dy, -dx);
    // The centre changes sides when |b| passes 1, where the arc outgrows a half circle. From (0,0)
    // to (2,0) with b = 0.5, r is 1.25, h is 0.375 and the centre is (1, -0.75).
    const QPointF c = (b < -1 || (b > 0 && b < 1)) ? mid + h * normal : mid - h * normal;
    const double a1 = std::atan2(p0.y() - c.y(), p0.x() - c.x());
    const double a2 = std::atan2(p1.y() - c.y(), p1.x() - c.x());
    double alpha = b < 0 ? a2 : a1;
    double beta = b < 0 ? a1 : a2;
    // Both angles shift by the same full turn, which keeps their difference; the end angle may
    // still lie outside 0 to 2 pi.
    if (alpha < 0) {
        alpha += 2 * M_PI;
        beta += 2 * M_PI;
    }
    arc.valid = true;
    arc.center = c;
    arc.radius = r;
    arc.startAngle = alpha;
    arc.endAngle = beta;
    return arc;
}

QPainterPath shxProgramPath(const QString &program)
{
    QPainterPath path;
    const QVector<QStringRef> tokens = program.splitRef(QLatin1Char('|'));
    for (const QStringRef &token : tokens) {
        const int colon = token.indexOf(QLatin1Char(':'));
        // Skips tokens without coordinates, such as the empty one after a trailing bar.
        if (colon < 0 || token.indexOf(QLatin1Char(','), colon + 1) < 0)
            continue;
        const QVector<QStringRef> numbers = token.mid(colon + 1).split(QLatin1Char(','));
        const double u = numbers.value(0).toDouble();
        const double v = numbers.value(1).toDouble();
        // The command is the first of these names that the token contains.
        if (token.contains(QLatin1String("penup")) || token.contains(QLatin1String("pendown")))
            continue;
        if (token.contains(QLatin1String("moveto")))
            path.moveTo(u, -v);
        else if (token.contains(QLatin1String("lineto")))
            path.lineTo(u, -v);
    }
    return path;
}

QPainterPath shxGlyphPath(const QString &text, const KShxFont *font)
{
    if (text.isEmpty() || !font)
        return QPainterPath();
    const quint16 code = KShxFont::glyphCode(text);
    if (code == 0)
        return QPainterPath();
    const QString program = font->strokeProgram(code, 0, 0, 1, 1);
    if (program.isEmpty())
        return QPainterPath();
    const QPainterPath path = shxProgramPath(program);
    return QTransform::fromScale(0.1, 0.1).map(path);
}
