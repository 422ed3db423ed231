#pragma once

// A full circle: an arc whose end equals its start.

#include "flyscan/CCircArc.h"
#include "flyscan/TArcInfo.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

class CCircle : public CCircArc
{
public:
    // Invalid for a line, or when start and end lie at radii more than 5e-4
    // apart.
    CCircle(const double start[2], const double end[2], const TArcInfo &arc);

    int PointRelation(const double point[2], double tol) const override;
    int ArcRelation(const CCircArc &other, double tol) const override;
    const double *GetCenter() const override { return m_center; }
    double GetRadius() const override { return m_fRadius; }
    double GetSweep() const override;

    const double *GetStart() const override { return m_start; }
    const double *GetEnd() const override { return m_end; }
    bool IsClockwise() const override { return m_arc.nKind == 1; }
    bool IsValid() const override { return m_bValid != 0; }

private:
    double m_start[2] = {0, 0};
    double m_end[2] = {0, 0};
    TArcInfo m_arc;
    double m_center[2] = {0, 0};
    double m_fRadius = 0;
    int32_t m_bValid = 0;
};

} // namespace NS_ORV_OFS2
