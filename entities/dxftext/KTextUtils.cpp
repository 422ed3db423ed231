/*
 * Collects stateless arithmetic and string helpers; apart from one compiled pattern nothing is
 * kept between calls.
 */
#include "entities/dxftext/KTextUtils.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
const double kTwoPi = 6.283185307179586;
}

bool isShxFontName(const QString &name)
{
    return name.toLower().contains(QLatin1String(".shx"));
}

QString decodeUnicodeEscapes(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral(R"(\\[Uu]\+([0-9a-fA-F]{4}))"));
    QString out = text;
    // Searching from the front lets a decoded backslash start a new escape: \U+005CU+0041 first
    // becomes \U+0041 and then A. Each replacement shortens the text, so the loop ends.
    QRegularExpressionMatch m = escape.match(out, 0);
    while (m.hasMatch()) {
        bool ok = false;
        const ushort code = m.captured(1).toUShort(&ok, 16);
        if (!ok)
            break;
        out.replace(m.capturedStart(0), m.capturedLength(0), QChar(code));
        m = escape.match(out, 0);
    }
    return out;
}

bool isNanValue(double x) { return std::isnan(x); }

bool isNotFinite(double x) { return !std::isfinite(x); }

bool isValidCoordinate(double x)
{
    return std::isfinite(x) && x > -1e12 && x < 1e12;
}

bool fuzzyEqual(double a, double b)
{
    // A NaN on either side makes this false, and so do two equal infinities.
    return std::abs(a - b) < double(0.0001f);
}

bool nearlyEqual(double a, double b, double tol)
{
    return std::abs(a - b) < tol;
}

bool inRangeWithTolerance(double x, double lo, double hi, bool atEnd, double tol)
{
    // The ends are tested first, so with lo 0, hi 5 and tol 0.01 both 4.995 and 5.005 give atEnd.
    if (std::abs(x - lo) < tol || std::abs(x - hi) < tol)
        return atEnd;
    return std::min(lo, hi) <= x && x <= std::max(lo, hi);
}

// These conversions go through the share of a full turn: 100 gradians are 0.25 of it, so 90
// degrees.
double degreesToRadians(double d) { return d / 360.0 * kTwoPi; }
double radiansToDegrees(double r) { return r / kTwoPi * 360.0; }
double radiansToGradians(double r) { return r / kTwoPi * 400.0; }
double gradiansToDegrees(double g) { return g / 400.0 * 360.0; }

QRectF unitedRect(const QRectF &acc, bool accValid, const QRectF &r)
{
    if (!accValid)
        return r;
    // Taking the extremes of all corners also straightens a negative width: left 10 and width -4
    // count as 6 to 10.
    const double xs[4] = {acc.left(), acc.right(), r.left(), r.right()};
    const double ys[4] = {acc.top(), acc.bottom(), r.top(), r.bottom()};
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1));
}

QRectF unitedRectPoint(const QRectF &acc, bool accValid, const QPointF &p)
{
    if (!accValid)
        return QRectF(p, QSizeF(0, 0));
    const double xs[3] = {acc.left(), acc.right(), p.x()};
    const double ys[3] = {acc.top(), acc.bottom(), p.y()};
    const auto [x0, x1] = std::minmax_element(xs, xs + 3);
    const auto [y0, y1] = std::minmax_element(ys, ys + 3);
    return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1));
}
