#pragma once

#include <QPointF>
#include <QtGlobal>

// One straight or circular segment of a cut path. The five numbers mean
// (x1, y1, x2, y2, length) for a straight segment and
// (cx, cy, radius, startAngle, sweep) for an arc; the flag byte tells which.
class KPathSegment
{
public:
    enum Flag : quint8 {
        Arc = 0x01,
        LaserOff = 0x02,
        PointMark = 0x04,
        Lead = 0x08,
        RingCut = 0x10,
        Compensated = 0x20,
        InvalidLead = 0x40,
        Reserved = 0x80,
    };

    KPathSegment() = default;
    static KPathSegment line(double x1, double y1, double x2, double y2, quint8 flags = 0);
    static KPathSegment line(const QPointF &a, const QPointF &b, quint8 flags = 0);
    static KPathSegment arc(double cx, double cy, double radius, double startAngle, double sweep, quint8 flags = 0);

    bool isArc() const { return flags & Arc; }
    QPointF startPoint() const;
    QPointF endPoint() const;
    double endTangentAngle() const;
    double startTangentAngle() const;
    // Straight: the length field; arc: |sweep| * radius.
    double segmentLength() const;
    // Whether the point lies on the segment, and its distance from the start
    // along the segment. A point at the start counts (distance 0), a point at
    // the end does not: it belongs to the next segment of a path.
    bool containsPoint(const QPointF &point, double *distance = nullptr) const;

    // Straight segment fields.
    double x1() const { return v[0]; }
    double y1() const { return v[1]; }
    double x2() const { return v[2]; }
    double y2() const { return v[3]; }
    double length() const { return v[4]; }
    // Arc segment fields.
    double cx() const { return v[0]; }
    double cy() const { return v[1]; }
    double radius() const { return v[2]; }
    double startAngle() const { return v[3]; }
    double sweep() const { return v[4]; }

    double v[5] = {0, 0, 0, 0, 0};
    quint8 flags = 0;
};
