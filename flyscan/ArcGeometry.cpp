/*
 * Works out directions, circle centres and crossings of lines and arcs without keeping any state.
 * VectorAngle() is the common angle measure, and RotatePoint() builds on it.
 * calcSegmentRectCrossing() gives a line to IntersectSegments(); for an arc it takes the circle's
 * crossings from IntersectLineCircle() and lets a CArc decide which of them lie on the arc.
 * Results come back through output arguments, which carry a crossing only after a true return and,
 * where there is a count, only up to it.
 */
#include "flyscan/ArcGeometry.h"

#include "flyscan/CArc.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

double VectorAngle(double dx, double dy)
{
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a length that is not a number also ends here.
    if (!(length > 0))
        return 0.0;
    // The ratio can pass 1 by a rounding step (or a square that overflowed).
    const double a = std::asin(std::min(1.0, std::fabs(dy) / length));
    // asin gives only 0 to pi / 2, so the signs of dx and dy choose the quadrant. For (-1, 1) a is
    // pi / 4 and the result 3 pi / 4; for (0, -1) a is pi / 2 and the result 3 pi / 2.
    if (dx < 0 && dy >= 0)
        return kOfsPi - a;
    if (dx <= 0 && dy < 0)
        return kOfsPi + a;
    if (dx > 0 && dy < 0)
        return kOfsTwoPi - a;
    return a;
}

namespace {

// Square root of a discriminant where values just below 0 count as 0; false
// for a clearly negative (or not a number) one.
bool rootOfDiscriminant(double disc, double &root)
{
    // Points exactly 2 r apart have a discriminant of 0, which rounding can push slightly below;
    // they must still get their centre.
    if (!(disc >= -1e-6))
        return false;
    root = disc < 0 ? 0.0 : std::sqrt(disc);
    return true;
}

double cross(double ux, double uy, double vx, double vy)
{
    // Positive when v points to the left of u, negative when it points to the right.
    return ux * vy - uy * vx;
}

} // namespace

bool GetCenterPointOfCircle(double x1, double y1, double x2, double y2, double r, double cx[2], double cy[2])
{
    double root = 0;
    // Level points are solved apart because the general form divides by y1 - y2. The centre lies
    // at the middle x, leaving a quadratic in y: for (0, 0), (6, 0) and r = 5 disc is 64, giving
    // the centres (3, 4) and (3, -4).
    if (std::fabs(y1 - y2) <= 5e-4) {
        const double h = -2 * y1;
        const double disc = h * h - 4 * ((x1 - x2) * (x1 - x2) / 4 + y1 * y1 - r * r);
        if (rootOfDiscriminant(disc, root)) {
            cx[0] = cx[1] = (x1 + x2) / 2;
            cy[0] = (root - h) / 2;
            cy[1] = (-h - root) / 2;
            return true;
        }
    } else {
        // The centres lie on the perpendicular bisector y = c - k * x, which is put into the
        // circle equation to give a quadratic in x. For (0, 0), (0, 6) and r = 5, k is 0, c is 3
        // and the centres are (4, 3) and (-4, 3).
        const double k = (x1 - x2) / (y1 - y2);
        const double c = (x1 * x1 - x2 * x2 + y1 * y1 - y2 * y2) / (2 * (y1 - y2));
        const double l = -2 * (x1 - k * y1 + k * c);
        const double m = k * k + 1;
        const double disc = l * l - 4 * m * (c * c + x1 * x1 + y1 * y1 - r * r - 2 * y1 * c);
        if (rootOfDiscriminant(disc, root)) {
            cx[0] = (root - l) / (2 * m);
            cx[1] = (-l - root) / (2 * m);
            cy[0] = c - k * cx[0];
            cy[1] = c - k * cx[1];
            return true;
        }
    }
    cx[0] = cx[1] = (x1 + x2) / 2;
    cy[0] = cy[1] = (y1 + y2) / 2;
    return true;
}

bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double &x, double &y, double tol)
{
    // Segments whose bounding boxes are more than tol apart cannot meet.
    if (std::max(x1, x2) + tol < std::min(x3, x4) || std::min(x1, x2) - tol > std::max(x3, x4)
        || std::max(y1, y2) + tol < std::min(y3, y4) || std::min(y1, y2) - tol > std::max(y3, y4))
        return false;
    const double d2x = x2 - x1, d2y = y2 - y1;
    const double d3x = x3 - x1, d3y = y3 - y1;
    const double d4x = x4 - x1, d4y = y4 - y1;
    // The second segment has to start on the left of the first or on its line, so the order of its
    // ends matters. With a rectangle's sides taken clockwise, a line crossing a side outward
    // passes this test and one crossing inward does not.
    const double c23 = cross(d2x, d2y, d3x, d3y);
    if (c23 < -tol)
        return false;
    const double num = cross(d3x, d3y, d4x, d4y);
    const double den = cross(d2x, d2y, d4x, d4y) - c23;
    // These two tests reject an s outside 0 to 1 before dividing, one for each sign of num.
    if (num > tol && num > den + tol)
        return false;
    if (num < -tol && num < den - tol)
        return false;
    if (!(std::fabs(den) > 1e-12))
        return false;
    // For (0, 0)-(10, 0) and (4, 5)-(4, -5), num is -40 and den -100, so s is 0.4 and the point
    // (4, 0).
    const double s = num / den;
    x = x1 + s * d2x;
    y = y1 + s * d2y;
    return true;
}

bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double xs[2],
                         double ys[2], int &count)
{
    count = 0;
    const bool vertical = std::fabs(x1 - x2) <= 1e-8;
    const bool horizontal = std::fabs(y1 - y2) <= 1e-8;
    if (vertical && horizontal)
        return false;
    if (vertical || horizontal) {
        // Along the line the circle spans centre +- sqrt(e).
        const double across = vertical ? x1 - cx : y1 - cy;
        // For the line x = 3 and a circle of radius 5 about the origin, e is 16 and the crossings
        // are y = 4 and y = -4. An e below -1e-6 leaves count at 0, which is still a true return.
        const double e = r * r - across * across;
        double along[2] = {0, 0};
        if (std::fabs(e) <= 1e-6) {
            along[0] = vertical ? cy : cx;
            count = 1;
        } else if (e > 1e-6) {
            const double root = std::sqrt(e);
            along[0] = (vertical ? cy : cx) + root;
            along[1] = (vertical ? cy : cx) - root;
            count = 2;
        }
        for (int i = 0; i < count; ++i) {
            xs[i] = vertical ? x1 : along[i];
            ys[i] = vertical ? along[i] : y1;
        }
        return true;
    }
    const double k = (y1 - y2) / (x1 - x2);
    const double q = y1 - k * x1;
    const double l = q - cy;
    const double m = 2 * k * l - 2 * cx;
    const double o = k * k + 1;
    // Discriminant of the quadratic in x after y = k * x + q is put into the circle equation.
    const double disc = m * m - 4 * o * (l * l + cx * cx - r * r);
    if (std::fabs(disc) <= 1e-6) {
        xs[0] = -m / (2 * o);
        count = 1;
    } else if (disc > 1e-6) {
        const double root = std::sqrt(disc);
        xs[0] = (root - m) / (2 * o);
        xs[1] = (-m - root) / (2 * o);
        count = 2;
    }
    for (int i = 0; i < count; ++i)
        ys[i] = k * xs[i] + q;
    return true;
}

bool calcSegmentRectCrossing(const TDrillRect &rect, const double start[2], const double end[2],
                             const TArcInfo &arc, double out[2], bool boundedSides)
{
    // Top left to right, right top to bottom, bottom right to left, left
    // bottom to top.
    const double sides[4][4] = {
        {rect.fMinX, rect.fMaxY, rect.fMaxX, rect.fMaxY},
        {rect.fMaxX, rect.fMaxY, rect.fMaxX, rect.fMinY},
        {rect.fMaxX, rect.fMinY, rect.fMinX, rect.fMinY},
        {rect.fMinX, rect.fMinY, rect.fMinX, rect.fMaxY},
    };
    if (arc.nKind == 0) {
        for (const auto &side : sides) {
            double x = 0, y = 0;
            if (!IntersectSegments(start[0], start[1], end[0], end[1], side[0], side[1], side[2], side[3], x, y,
                                   1e-6))
                continue;
            // A crossing at the start itself is passed over, so a line that begins on a side goes
            // on to the next sides.
            if (std::hypot(x - start[0], y - start[1]) > 1e-6) {
                out[0] = x;
                out[1] = y;
                return true;
            }
        }
        return false;
    }
    const double radius = std::hypot(start[0] - arc.cx, start[1] - arc.cy);
    const CArc curve(start, end, arc);
    for (const auto &side : sides) {
        double xs[2] = {0, 0}, ys[2] = {0, 0};
        int count = 0;
        if (!IntersectLineCircle(side[0], side[1], side[2], side[3], arc.cx, arc.cy, radius, xs, ys, count))
            continue;
        // A side has no extent across its own direction, so without the margin rounding alone
        // could drop a point on it.
        const double lox = std::min(side[0], side[2]) - 1e-6, hix = std::max(side[0], side[2]) + 1e-6;
        const double loy = std::min(side[1], side[3]) - 1e-6, hiy = std::max(side[1], side[3]) + 1e-6;
        for (int i = 0; i < count; ++i) {
            const double p[2] = {xs[i], ys[i]};
            if (boundedSides && !(p[0] >= lox && p[0] <= hix && p[1] >= loy && p[1] <= hiy))
                continue;
            // The crossings belong to the whole circle; relation 0 keeps those on the arc's own
            // span.
            if (curve.PointRelation(p, 5e-4) == 0) {
                out[0] = p[0];
                out[1] = p[1];
                return true;
            }
        }
    }
    return false;
}

void RotatePoint(double out[2], const double p[2], const double centre[2], double angle)
{
    const double dx = p[0] - centre[0];
    const double dy = p[1] - centre[1];
    const double d = std::sqrt(dx * dx + dy * dy);
    const double b = VectorAngle(dx, dy);
    // (1, 0) turned about the origin by pi / 2 has b = 0 and lands on (0, -1).
    out[0] = centre[0] + d * std::cos(b - angle);
    out[1] = centre[1] + d * std::sin(b - angle);
}

} // namespace NS_ORV_OFS2
