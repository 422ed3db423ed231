#pragma once

// A circular arc from start to end about a centre, less than or equal to a
// full turn. A centre that is not equidistant from both ends is moved onto
// the perpendicular bisector.

#include "flyscan/CCircArc.h"
#include "flyscan/TArcInfo.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

class CArc : public CCircArc
{
public:
    // A line (nKind 0) gives an invalid arc with every field 0.
    CArc(const double start[2], const double end[2], const TArcInfo &arc);

    bool CalcSweep(int32_t nKind);

    int PointRelation(const double point[2], double tol) const override;
    int ArcRelation(const CCircArc &other, double tol) const override;
    const double *GetCenter() const override { return m_center; }
    double GetRadius() const override { return m_fRadius; }
    double GetSweep() const override { return m_fSweep; }

    const double *GetStart() const override { return m_start; }
    const double *GetEnd() const override { return m_end; }
    bool IsClockwise() const override { return m_fBulge < 0; }
    bool IsValid() const override { return m_bValid != 0; }

    // tan(sweep / 4), negative for a clockwise arc.
    double GetBulge() const { return m_fBulge; }

private:
    double m_start[2] = {0, 0};
    double m_end[2] = {0, 0};
    double m_fBulge = 0;
    double m_center[2] = {0, 0};
    double m_fSweep = 0;
    double m_fRadius = 0;
    uint8_t m_bValid = 0;
};

} // namespace NS_ORV_OFS2
