#pragma once

// A circular piece of a drill: an arc (CArc) or a full circle (CCircle).

namespace NS_ORV_OFS2 {

class CCircArc
{
public:
    virtual ~CCircArc() = default;

    // 0 on the curve (within tol), 1 or 2 for the two sides (by turning
    // sense), 5 on the circle but off the arc.
    virtual int PointRelation(const double point[2], double tol) const = 0;
    // 0 different circles; for the same circle: 4 the same curve, 2 the other
    // is a full circle, 0 to 3 for arcs that share part of the circle.
    virtual int ArcRelation(const CCircArc &other, double tol) const = 0;
    virtual const double *GetCenter() const = 0;
    virtual double GetRadius() const = 0;
    virtual double GetSweep() const = 0;

    virtual const double *GetStart() const = 0;
    virtual const double *GetEnd() const = 0;
    // True for a clockwise curve (G02).
    virtual bool IsClockwise() const = 0;
    virtual bool IsValid() const = 0;

protected:
    CCircArc() = default;
    CCircArc(const CCircArc &) = default;
    CCircArc &operator=(const CCircArc &) = default;
};

} // namespace NS_ORV_OFS2
