/*
 * Represents a rectangle as a handful of numbers and turns them into a polyline whenever actual
 * geometry is needed. Edits leave the object untouched and return a new entity. Moving, turning
 * and reversing keep it a rectangle because they only change its numbers, while shearing goes
 * through outline() and gives a sheared polyline. Scaling lies between the two: it returns a
 * rectangle where the sides stay square to one another and otherwise falls back to the outline.
 */
#include "entities/KEntityRectangle.h"

#include "entities/KEntityPolyline.h"
#include "entities/OutlineEditing.h"

#include <cmath>

// Sizes and radius are taken by magnitude, so the stored values carry no sign. The start corner is
// stored as given, even outside 0 to 3.
KEntityRectangle::KEntityRectangle(double cx, double cy, double width, double height, double cornerRadius,
                                   int startCorner, bool clockwise, double angle)
    : m_cx(cx), m_cy(cy), m_width(std::fabs(width)), m_height(std::fabs(height)), m_radius(std::fabs(cornerRadius)),
      m_startCorner(startCorner), m_clockwise(clockwise), m_angle(angle)
{
    setFlag(Closed, true);
    setFlag(Clockwise, clockwise);
    const double hw = m_width / 2, hh = m_height / 2, d = std::hypot(hw, hh);
    // Directions from the centre to corners 0 to 3: (-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh). A
    // 4 by 2 rectangle at a quarter turn thus gets a box 2 wide and 4 high. Corner rounding is
    // left out, so the box may exceed a rounded outline.
    const double base[4] = {std::atan2(-hh, -hw), std::atan2(-hh, hw), std::atan2(hh, hw), std::atan2(hh, -hw)};
    double minX = 1e10, minY = 1e10, maxX = -1e10, maxY = -1e10;
    for (double b : base) {
        const double x = cx + d * std::cos(b + angle), y = cy + d * std::sin(b + angle);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    setBoundingBox(minX, minY, maxX, maxY);
}

KEntityPolyline KEntityRectangle::outline() const
{
    return rectangleToPolyline(m_cx, m_cy, m_width, m_height, m_radius, m_startCorner, m_clockwise, m_angle);
}

KEntityHandle KEntityRectangle::translated(double dx, double dy) const
{
    return adopt(new KEntityRectangle(m_cx + dx, m_cy + dy, m_width, m_height, m_radius, m_startCorner, m_clockwise,
                                      m_angle));
}

KEntityHandle KEntityRectangle::clone() const
{
    return adopt(
        new KEntityRectangle(m_cx, m_cy, m_width, m_height, m_radius, m_startCorner, m_clockwise, m_angle));
}

KEntityHandle KEntityRectangle::reversed() const
{
    return adopt(
        new KEntityRectangle(m_cx, m_cy, m_width, m_height, m_radius, m_startCorner, !m_clockwise, m_angle));
}

KEntityHandle KEntityRectangle::scaled(const QPointF &ref, double sx, double sy) const
{
    const QPointF c = mapAbout(QTransform::fromScale(sx, sy), ref, centre());
    // One mirror reverses the sense of travel; two cancel out.
    const bool cw = sx * sy < 0 ? !m_clockwise : m_clockwise;
    // A mirror turns the frame the other way and moves the start corner with
    // the geometry: x-mirror swaps 0/1 and 2/3, y-mirror 0/3 and 1/2, both a half turn.
    int corner = ((m_startCorner % 4) + 4) % 4;
    double angle = m_angle;
    // Two negative factors make a half turn: start corner 1 becomes 3, while angle and direction
    // stay.
    if (sx < 0 && sy < 0) {
        corner = (corner + 2) % 4;
    } else if (sx < 0) {
        static const int xm[4] = {1, 0, 3, 2};
        corner = xm[corner];
        angle = -angle;
    } else if (sy < 0) {
        static const int ym[4] = {3, 2, 1, 0};
        corner = ym[corner];
        angle = -angle;
    }
    // Factors of equal magnitude keep right angles at any rotation, so the result is still a
    // rectangle.
    if (std::fabs(std::fabs(sy / sx) - 1) < 1e-6)
        return adopt(new KEntityRectangle(c.x(), c.y(), m_width * std::fabs(sx), m_height * std::fabs(sy), m_radius,
                                          corner, cw, angle));
    // rotated() adds up angles without reducing them, so whole turns are removed before comparing.
    const double u = std::fmod(m_angle, 2 * M_PI);
    if (std::fabs(u) < 1e-6 || std::fabs(u - M_PI) < 1e-8)
        return adopt(new KEntityRectangle(c.x(), c.y(), m_width * std::fabs(sx), m_height * std::fabs(sy), m_radius,
                                          corner, cw, angle));
    // At a quarter turn the width lies along y and takes sy: 10 by 4 scaled by (2, 1) becomes 10
    // by 8.
    if (std::fabs(u - M_PI / 2) < 1e-8 || std::fabs(u - 3 * M_PI / 2) < 1e-8)
        return adopt(new KEntityRectangle(c.x(), c.y(), m_width * std::fabs(sy), m_height * std::fabs(sx), m_radius,
                                          corner, cw, angle));
    // At other angles unequal factors skew the corners, which these fields cannot express, so a
    // polyline takes over.
    const KEntityPolyline poly = outline();
    if (poly.vertexCount() == 0)
        return adopt(new KEntityRectangle(c.x(), c.y(), m_width * std::fabs(sx), m_height * std::fabs(sy), m_radius,
                                          corner, cw, angle));
    KEntityHandle h = poly.scaled(ref, sx, sy);
    // The outline is built from geometry alone, so the attributes must be copied over separately.
    copyAttributesTo(h);
    return h;
}

KEntityHandle KEntityRectangle::rotated(const QPointF &ref, double degrees) const
{
    QTransform t;
    t.rotate(degrees);
    // Only the centre is mapped; the turn itself goes into the angle, which is in radians while
    // QTransform takes degrees.
    const QPointF c = mapAbout(t, ref, centre());
    return adopt(new KEntityRectangle(c.x(), c.y(), m_width, m_height, m_radius, m_startCorner, m_clockwise,
                                      m_angle + degrees * M_PI / 180));
}

KEntityHandle KEntityRectangle::sheared(const QPointF &ref, double sh, double sv) const
{
    KEntityHandle h = outline().sheared(ref, sh, sv);
    copyAttributesTo(h);
    return h;
}

std::vector<QPointF> KEntityRectangle::toPoints(double tolerance) const
{
    return outline().toPoints(tolerance);
}

QPointF KEntityRectangle::nearestPoint(const QPointF &p) const
{
    return outline().nearestPoint(p);
}

QList<double> KEntityRectangle::params() const
{
    // Same order as the constructor's arguments, with the direction as 1 for clockwise and 0
    // otherwise.
    return {m_cx, m_cy, m_width, m_height, m_radius, double(m_startCorner), m_clockwise ? 1.0 : 0.0, m_angle};
}

KCutPath KEntityRectangle::toCutPath(double tolerance) const
{
    return chordCutPath(tolerance);
}
