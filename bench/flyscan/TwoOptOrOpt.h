#pragma once

// The ordering benchmarks' reference: 2-opt and Or-opt (segments of 1 to 3)
// over 10 nearest neighbours with don't-look bits, on a closed array tour
// with integer Euclidean pair weights.

#include "flyscan/CDrillStore.h"

#include <cstdint>
#include <vector>

namespace benchref {

struct Points
{
    std::vector<double> x, y;
    double optimum = 0; // 0 when unknown
    int32_t n() const { return int32_t(x.size()); }
    int32_t w(int32_t a, int32_t b) const
    {
        return NS_ORV_OFS2::CDrillStore::CentreDistance(x[size_t(a)], y[size_t(a)], x[size_t(b)], y[size_t(b)], 1.0);
    }
};

// The k nearest other points of every point, nearest first.
std::vector<std::vector<int32_t>> nearest(const Points &p, int k);

// The k nearest other points of every point and the perQuadrant nearest in
// each quadrant around it (so that clusters keep pairs between them),
// nearest first.
std::vector<std::vector<int32_t>> nearestAndQuadrants(const Points &p, int k, int perQuadrant);

// Nearest-neighbour tour from point 0.
std::vector<int32_t> nearestNeighbourTour(const Points &p);

// Improves a closed tour (a permutation of the points).
std::vector<int32_t> twoOptOrOpt(const Points &p, std::vector<int32_t> tour);

} // namespace benchref
