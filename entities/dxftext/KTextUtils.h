#pragma once
// Small pure helpers of the DXF text renderer, the recorded path items and the
// DXF importer: font-name test, Unicode escapes, number tests, angle units and
// rectangle unions that never skip an empty rectangle.
#include <QPointF>
#include <QRectF>
#include <QString>

// True when the lower-cased name contains ".shx" anywhere.
bool isShxFontName(const QString &name);
// Replaces every backslash, U or u, '+' and four hex digits by that UTF-16 unit;
// the search restarts from the front after each replacement.
QString decodeUnicodeEscapes(const QString &text);

bool isNanValue(double x);
bool isNotFinite(double x);
// Not NaN, finite and strictly inside (-1e12, 1e12).
bool isValidCoordinate(double x);
// |a - b| below the single-precision value of 0.0001.
bool fuzzyEqual(double a, double b);
bool nearlyEqual(double a, double b, double tol);
// Near either end: atEnd; otherwise whether x lies between lo and hi (either order).
bool inRangeWithTolerance(double x, double lo, double hi, bool atEnd, double tol);

double degreesToRadians(double d);
double radiansToDegrees(double r);
double radiansToGradians(double r);
double gradiansToDegrees(double g);

// Union of corner coordinates; empty and negative-size rectangles still count.
QRectF unitedRect(const QRectF &acc, bool accValid, const QRectF &r);
QRectF unitedRectPoint(const QRectF &acc, bool accValid, const QPointF &p);
