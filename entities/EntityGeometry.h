#pragma once

// Free geometry functions shared by the entity kinds, the cut-path code, the
// canvas and the process. Angles in radians, lengths in drawing units.

#include "entities/KEntity.h"
#include "geometry/SegmentCount.h"

#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <limits>

struct KArcGeometry
{
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double startAngle = 0;
    double endAngle = 0;
};

struct KPerpendicularFoot
{
    double x = 0;
    double y = 0;
    double angle = 0; // degrees
};

// The answer of a nearest-point search that found nothing.
QPointF noNearestPoint();
bool isNoNearestPoint(const QPointF &p);

KArcGeometry bulgeToArc(double x1, double y1, double x2, double y2, double bulge);
// At most maxSegments chords (never fewer than two).
QPolygonF arcToPolygon(double cx, double cy, double radius, double startAngle, double endAngle, double tolerance,
                       int maxSegments = maxCurveSegments);
// The pieces of the arc that may show within view (a box in drawing units),
// each sampled so that no chord strays more than tolerance from the arc (as
// arcToPolygon, its count rounded up), at most one turn in all; the whole arc
// when view is empty or not finite. Painting costs what is visible, however
// large the radius.
QList<QPolygonF> arcPolygonsInView(double cx, double cy, double radius, double startAngle, double endAngle,
                                   double tolerance, const QRectF &view);
QPolygonF ellipseToPolygon(double cx, double cy, double majorX, double majorY, double ratio, double startParam,
                           double endParam, double tolerance);
QPolygonF cubicBezierToPolygon(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                               double tolerance);
QList<KEntityHandle> pathToPolygons(const QPainterPath &path, double tolerance, bool simplify);
QRectF arcBoundingRect(double cx, double cy, double radius, double startAngle, double endAngle);
QRectF segmentBoundingRect(double x1, double y1, double x2, double y2);
QPointF segmentNearestPoint(double x1, double y1, double x2, double y2, const QPointF &p);
// Exact distance from (px, py) to the segment (closed form, double precision).
double segmentDistance(double x1, double y1, double x2, double y2, double px, double py);
QPointF arcNearestPoint(double cx, double cy, double radius, double startAngle, double endAngle, const QPointF &p);
QPointF circleNearestPoint(double cx, double cy, double radius, const QPointF &p);
QPointF ellipseNearestPoint(double cx, double cy, double majorX, double majorY, double ratio, double startParam,
                            double endParam, const QPointF &p);
QPointF bezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, double t);
QPointF bezierNearestPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                           const QPointF &p);
bool angleInRange(double angle, double a, double b);
double angleBetween(double a, double b);
KPerpendicularFoot perpendicularFoot(const QPointF &a, const QPointF &b, const QPointF &c, const QPointF &d);

// Keeps the candidate nearest to q (single-precision squared distances; the
// first of equal candidates wins, a missing answer loses to any other).
struct KNearestPick
{
    explicit KNearestPick(const QPointF &q) : q(q) {}
    void offer(const QPointF &candidate);
    QPointF q;
    QPointF best = noNearestPoint();
    float bestDistance = std::numeric_limits<float>::infinity();
};

// Squared distance in single precision, the measure the nearest-point searches compare.
float nearDistanceSquared(const QPointF &a, const QPointF &b);

// An elliptic arc: the point at parameter s is
// centre + cos s * major + sin s * ratio * major turned by +90 degrees.
struct KEllipseGeometry
{
    QPointF centre;
    QPointF major;
    double ratio = 1;
    double startParam = 0;
    double endParam = 0;
};

// A circular arc as an elliptic one (major axis along +x, ratio 1).
KEllipseGeometry circularArc(const QPointF &centre, double radius, double startAngle, double endAngle);

// The elliptic arc mapped by the linear part m (translation ignored for the
// axes, applied to the centre); the result traces the mapped points at the
// mapped parameters, in the same order, with ratio <= 1 unless the input is
// axis-aligned and m is a plain scale (then the major vector is m * major).
KEllipseGeometry transformEllipse(const KEllipseGeometry &e, const QTransform &m);
// Angle of the point at parameter s from the centre, for circular results.
double ellipsePointAngle(const KEllipseGeometry &e, double s);
// Box of an elliptic arc, holding only the points of the arc.
QRectF ellipseArcBoundingRect(const KEllipseGeometry &e);
// A painter path of cubic pieces tracing the elliptic arc from start to end
// (a circle is an ellipse of ratio 1).
QPainterPath ellipseArcPath(const KEllipseGeometry &e);
