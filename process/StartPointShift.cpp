#include "process/StartPointShift.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"
#include "machineparams/CGlobalParameter.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kStartTolerance = 0.0001;
constexpr double kSampleTolerance = 0.001;
constexpr double kClosedGap = 0.001;
constexpr double kRayLength = 10000;
// Slack on the segment parameters, so a ray through a sample point is not
// missed by both segments that meet there.
constexpr double kParamSlack = 1e-12;

double cross(const QPointF &a, const QPointF &b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// The crossing of segment a-b with segment p-q, ends included; parallel
// segments have none.
bool boundedCrossing(const QPointF &p, const QPointF &q, const QPointF &a, const QPointF &b, QPointF *at)
{
    const QPointF r = q - p, s = b - a;
    const double denom = cross(r, s);
    if (denom == 0 || !std::isfinite(denom))
        return false;
    const QPointF ap = a - p;
    const double t = cross(ap, s) / denom; // along the ray
    const double u = cross(ap, r) / denom; // along the segment
    if (!(t >= -kParamSlack && t <= 1 + kParamSlack && u >= -kParamSlack && u <= 1 + kParamSlack))
        return false;
    *at = a + std::clamp(u, 0.0, 1.0) * s;
    return true;
}

// The sampled outline restarted where the ray c-far first crosses it; empty
// when nothing is crossed, the crossing is the present start, or the
// outline does not return to its first point.
std::vector<QPointF> restartedOutline(const std::vector<QPointF> &v, const QPointF &c, const QPointF &far)
{
    const std::size_t count = v.size();
    if (count < 3 || QLineF(v.front(), v.back()).length() >= kClosedGap)
        return {};
    for (std::size_t i = 1; i < count; ++i) {
        QPointF x;
        if (!boundedCrossing(c, far, v[i - 1], v[i], &x))
            continue;
        if (x == v.front())
            return {};
        // X, v[i] .. v[count-2], v[0] .. v[i-1], X: the repeated last sample is dropped.
        std::vector<QPointF> out;
        out.reserve(count + 1);
        out.push_back(x);
        out.insert(out.end(), v.begin() + std::ptrdiff_t(i), v.end() - 1);
        out.insert(out.end(), v.begin(), v.begin() + std::ptrdiff_t(i));
        out.push_back(x);
        return out;
    }
    return {};
}

} // namespace

void shiftStartPoint(KEntityHandle &entity, int n)
{
    if (!entity || n == 0 || !entity->isClosed())
        return;
    const KCutPath path = entity->toCutPath(kStartTolerance);
    if (path.isEmpty())
        return;
    const QPointF c = entity->boundingRect().center();
    const QPointF s = path.segments.front().startPoint();
    if (QLineF(c, s).length() < 0.000001)
        return;

    // The pass number times the step stays an exact integer product.
    const qint64 steps = qint64(n) * CGlobalParameter::instance()->offsetAngle();
    const double degrees = double(steps) + std::atan2(s.y() - c.y(), s.x() - c.x()) * 180 / M_PI;
    const double theta = degrees * M_PI / 180;
    if (!std::isfinite(theta))
        return;

    KEntityHandle shifted;
    if (entity->type() == KEntity::Circle) {
        const QList<double> p = entity->params();
        if (p.size() < 3)
            return;
        shifted.reset(new KEntityCircle(p[0], p[1], p[2], theta, entity->isClockwise()));
    } else {
        const QPointF far = c + kRayLength * QPointF(std::cos(theta), std::sin(theta));
        const std::vector<QPointF> outline = restartedOutline(entity->toPoints(kSampleTolerance), c, far);
        if (outline.empty())
            return;
        shifted = polylineFromPoints(outline);
    }
    shifted->setLayer(entity->layer());
    shifted->setOrder(entity->order());
    entity = shifted;
}
