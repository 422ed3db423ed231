#pragma once

// How far two drawings lie from each other, for the clean-up tests: points
// sampled along every line and arc of one, each measured to the nearest
// line or arc of the other (polylines as their segments, other kinds left out).

#include "entities/EntityGeometry.h"
#include "entities/KEntity.h"
#include "entities/KEntityPolyline.h"

#include <QList>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace OutlineCoverage {

// A line (x1, y1, x2, y2) or an arc or circle (cx, cy, r, start, end).
using Piece = QList<double>;

// The lines, arcs and circles of the entities, polylines as their segments.
inline QList<KEntityHandle> segmentEntities(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : entities) {
        const QList<KEntityHandle> parts = e->type() == KEntity::Polyline
                                               ? static_cast<const KEntityPolyline *>(e.data())->splitToSegments()
                                               : QList<KEntityHandle>{e};
        for (const KEntityHandle &p : parts) {
            const int type = p->type();
            if (type == KEntity::Line || type == KEntity::Arc || type == KEntity::Circle)
                out.append(p);
        }
    }
    return out;
}

inline std::vector<Piece> piecesOf(const QList<KEntityHandle> &entities)
{
    std::vector<Piece> out;
    for (const KEntityHandle &e : segmentEntities(entities))
        out.push_back(e->params());
    return out;
}

inline QPointF pointOn(const Piece &p, double u)
{
    if (p.size() == 4)
        return {p[0] + u * (p[2] - p[0]), p[1] + u * (p[3] - p[1])};
    const double a = p[3] + u * (p[4] - p[3]);
    return {p[0] + p[2] * std::cos(a), p[1] + p[2] * std::sin(a)};
}

inline double distanceTo(const Piece &p, const QPointF &q)
{
    if (p.size() == 4)
        return segmentDistance(p[0], p[1], p[2], p[3], q.x(), q.y());
    const double fromCircle = std::fabs(std::hypot(q.x() - p[0], q.y() - p[1]) - p[2]);
    const double width = std::fabs(p[4] - p[3]);
    if (width >= 2 * M_PI)
        return fromCircle;
    double offset = std::fmod(std::atan2(q.y() - p[1], q.x() - p[0]) - std::min(p[3], p[4]), 2 * M_PI);
    if (offset < 0)
        offset += 2 * M_PI;
    if (offset <= width)
        return fromCircle;
    const QPointF s = pointOn(p, 0), e = pointOn(p, 1);
    return std::min(std::hypot(q.x() - s.x(), q.y() - s.y()), std::hypot(q.x() - e.x(), q.y() - e.y()));
}

// The farthest that a sampled point of from lies from the nearest piece of to.
inline double farthest(const std::vector<Piece> &from, const std::vector<Piece> &to, int samples = 24)
{
    double worst = 0;
    for (const Piece &p : from) {
        for (int k = 0; k <= samples; ++k) {
            const QPointF q = pointOn(p, double(k) / samples);
            double best = std::numeric_limits<double>::infinity();
            for (const Piece &o : to) {
                best = std::min(best, distanceTo(o, q));
                if (best == 0)
                    break;
            }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

struct Coverage
{
    double inputFromOutput; // the farthest input point from the output
    double outputFromInput;
};

inline Coverage coverage(const QList<KEntityHandle> &input, const QList<KEntityHandle> &output, int samples = 24)
{
    const std::vector<Piece> in = piecesOf(input), out = piecesOf(output);
    return {farthest(in, out, samples), farthest(out, in, samples)};
}

} // namespace OutlineCoverage
