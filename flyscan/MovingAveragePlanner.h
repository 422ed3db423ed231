#pragma once

// The IFOV planner of work mode 0: the drills are sampled at the processing
// speed, one sample per servo period and jumps included; the platform follows
// a moving average of the samples, so the galvo only takes the short-term
// detail; jerk-limited ramps bring the platform from standstill and back.

#include "flyscan/CDrill.h"
#include "flyscan/TArcInfo.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TLayerPara.h"
#include "flyscan/TPathSample.h"
#include "flyscan/TPlanPoint.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace NS_ORV_OFS2 {

class MovingAveragePlanner
{
public:
    // Beyond this many samples the job is refused instead of exhausting memory.
    static constexpr int64_t kMaxSamples = 50000000;

    // servoPeriodUs T, step d in mm per period (T x processing speed / 1e6).
    MovingAveragePlanner(int32_t servoPeriodUs, double step, const TFlyScanPara &para, const TLayerPara &layer);

    // Samples the drills in the given order with the jumps between them; a
    // drill without vertices counts as (0, 0) for the jumps. False only when
    // the job needs more than kMaxSamples samples.
    bool SampleDrills(const std::vector<const CDrill *> &drills);
    void SampleDrill(const CDrill &drill, int32_t index);
    void SampleLine(const double a[2], const double b[2], bool first, bool last, int32_t drill, int32_t vertex);
    // False when the arc class rejects the arc: nothing is sampled.
    bool SampleArc(const double a[2], const double b[2], const TArcInfo &arc, bool first, bool last, int32_t drill,
                   int32_t vertex);

    // Platform positions as the mean of a window of the scanner's width.
    void SmoothPlatform();
    // Start and end ramps from standstill; needs at least two samples. False
    // when the ramps would pass kMaxSamples.
    bool AddRamps();
    // The ramp outwards from end, away from inner, in order of creation.
    std::vector<TPathSample> MakeRamp(const TPathSample &inner, const TPathSample &end) const;

    // Every sample as a planned point, galvo offsets 0.
    void ToPlanPoints(std::vector<TPlanPoint> &points) const;
    // Galvo offsets relative to point 0; warns when they leave the flying
    // area (half of scannerSizeX, plus 1 mm). Planning goes on either way.
    static void CheckGalvoRange(std::vector<TPlanPoint> &points, double scannerSizeX);

    // Window size m of the smoothing (its half is m / 2).
    int64_t WindowSize() const;
    bool Overflowed() const { return m_bOverflow; }

    std::vector<TPathSample> samples;
    // Travel since the last sample.
    double fCarried = 0.0;
    // Length of the smoothed platform path.
    double fPlatformLength = 0.0;

private:
    // Samples one segment of length len from a to b; at(distance, out) gives
    // the point that far along it.
    void sampleSegment(double len, const double a[2], const double b[2], bool first, bool last, int32_t drill,
                       int32_t vertex, const std::function<void(double, double *)> &at);
    void append(double x, double y, int32_t drill, int32_t vertex, int32_t count, int32_t index);
    int64_t rampCount(const TPathSample &inner, const TPathSample &end) const;
    int32_t periods(double distance) const;

    double m_fPeriodUs;
    double m_fStep;
    TFlyScanPara m_para;
    int32_t m_nOnDelay;
    int32_t m_nOffDelay;
    // A laser off that found no later sample on its drill waits for the next
    // sample; the position is where that sample lies should none follow.
    bool m_bOffPending = false;
    int32_t m_nPendingDelay = 0;
    double m_pendingPos[2] = {0, 0};
    int32_t m_nPendingDrill = 0;
    int32_t m_nPendingVertex = 0;
    bool m_bOverflow = false;
};

} // namespace NS_ORV_OFS2
