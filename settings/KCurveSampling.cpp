/*
 * Reads and draws a curve held as a list of control points: curveValueAt gives one value,
 * sampleCurve gives the whole outline. Both choose their method by showType, and both leave the
 * spline arithmetic to the function object passed in.
 */
#include "settings/KCurveSampling.h"

#include <cmath>

double curveValueAt(double x, const QList<QPointF> &points, CurseFuncPtr func, int showType)
{
    // NaN has to be caught here: its comparisons are all false, so it would pass the range test
    // that follows.
    if (points.size() < 2 || std::isnan(x))
        return -1.0;
    if (x < points.first().x() || x > points.last().x())
        return -1.0;
    // Only sampleCurve hands the points to the function, so the caller must have set them before
    // asking for a value here.
    if (showType >= 2)
        return func ? func->valueAt(x) : -1.0;
    if (showType < 0)
        return -1.0;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QPointF p0 = points.at(i);
        const QPointF p1 = points.at(i + 1);
        if (!(p0.x() <= x && x <= p1.x()))
            continue;
        // A step keeps the left point's value up to and including the next x: with (0, 10) and
        // (0.5, 20), x = 0.5 gives 10. The equal-x test avoids a division by zero.
        if (showType == 0 || p1.x() == p0.x())
            return p0.y();
        return p0.y() + (p1.y() - p0.y()) / (p1.x() - p0.x()) * (x - p0.x());
    }
    return -1.0;
}

QPolygonF sampleCurve(int count, const QList<QPointF> &points, CurseFuncPtr func, int showType)
{
    QPolygonF polygon;
    if (points.size() < 2)
        return polygon;
    switch (showType) {
    case 0:
        for (int i = 0; i < points.size(); ++i) {
            polygon.append(points.at(i));
            // Adds the flat part of the step: (0.2, 10) and (0.6, 30) become (0.2, 10), (0.6, 10),
            // (0.6, 30).
            if (i + 1 < points.size())
                polygon.append(QPointF(points.at(i + 1).x(), points.at(i).y()));
        }
        break;
    case 1:
        for (const QPointF &p : points)
            polygon.append(p);
        break;
    case 2:
        if (func) {
            QList<QPointF> samples;
            func->setControlPoints(points);
            func->samplePoints(count, points.first().x(), points.last().x(), samples);
            for (const QPointF &p : samples)
                polygon.append(p);
        }
        break;
    default:
        break;
    }
    if (!polygon.isEmpty()) {
        polygon.prepend(QPointF(0, polygon.first().y()));
        polygon.append(QPointF(1, polygon.last().y()));
    }
    return polygon;
}
