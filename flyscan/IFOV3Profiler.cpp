#include "flyscan/IFOV3Profiler.h"

#include "flyscan/ArcGeometry.h"
#include "flyscan/CArc.h"

#include <algorithm>
#include <cmath>

namespace NS_ORV_OFS2 {

namespace {

double limit(double v, double lo, double hi)
{
    return std::min(std::max(v, lo), hi);
}

// True only when both points are numbers and lie apart.
bool apart(double ax, double ay, double bx, double by)
{
    return std::hypot(ax - bx, ay - by) > IFOV3Profiler::kInsideTol;
}

// Where an arc from q leaves the field: the crossing with a side, within the
// side's ends, nearest along the arc at which the arc heads out of the field.
// A side the arc only touches, or crosses on its way back in, is no exit, and
// neither is q itself.
bool arcExit(const TDrillRect &field, const double q[2], const double end[2], const TArcInfo &arc, double out[2])
{
    const CArc curve(q, end, arc);
    if (!curve.IsValid())
        return false;
    const double *c = curve.GetCenter();
    const double r = curve.GetRadius();
    const bool ccw = !curve.IsClockwise();
    // Each side with its outward normal.
    struct Side
    {
        double x1, y1, x2, y2, nx, ny;
    };
    const Side sides[4] = {
        {field.fMinX, field.fMaxY, field.fMaxX, field.fMaxY, 0, 1},
        {field.fMaxX, field.fMaxY, field.fMaxX, field.fMinY, 1, 0},
        {field.fMaxX, field.fMinY, field.fMinX, field.fMinY, 0, -1},
        {field.fMinX, field.fMinY, field.fMinX, field.fMaxY, -1, 0},
    };
    const double startAngle = std::atan2(q[1] - c[1], q[0] - c[0]);
    const double tol = IFOV3Profiler::kInsideTol;
    double best = -1;
    for (const Side &side : sides) {
        double xs[2] = {0, 0}, ys[2] = {0, 0};
        int count = 0;
        if (!IntersectLineCircle(side.x1, side.y1, side.x2, side.y2, c[0], c[1], r, xs, ys, count))
            continue;
        for (int k = 0; k < count; ++k) {
            const double p[2] = {xs[k], ys[k]};
            if (p[0] < std::min(side.x1, side.x2) - tol || p[0] > std::max(side.x1, side.x2) + tol
                || p[1] < std::min(side.y1, side.y2) - tol || p[1] > std::max(side.y1, side.y2) + tol)
                continue;
            if (!apart(p[0], p[1], q[0], q[1]) || curve.PointRelation(p, 5e-4) != 0)
                continue;
            // Direction of travel at p, over the radius: a touch has none
            // across the side.
            const double tx = ccw ? -(p[1] - c[1]) : p[1] - c[1];
            const double ty = ccw ? p[0] - c[0] : -(p[0] - c[0]);
            if ((tx * side.nx + ty * side.ny) / r <= 1e-9)
                continue;
            double along = std::atan2(p[1] - c[1], p[0] - c[0]) - startAngle;
            if (!ccw)
                along = -along;
            along = std::fmod(along + 4 * kOfsPi, 2 * kOfsPi);
            if (best < 0 || along < best) {
                best = along;
                out[0] = p[0];
                out[1] = p[1];
            }
        }
    }
    return best >= 0;
}

} // namespace

bool IFOV3Profiler::Profile(const std::vector<shared_ptr<CDrill>> &paths, const TFlyPara &para,
                            std::vector<std::vector<TIfov3Item>> &lists, CErrInfoStack &errors)
{
    lists.clear();
    for (const shared_ptr<CDrill> &path : paths) {
        std::vector<TIfov3Item> items;
        if (!ProfilePath(path, para, items)) {
            errors.PushErr("IFOV3Profiler::Profile", "规划失败！");
            return false;
        }
        lists.push_back(std::move(items));
    }
    return true;
}

bool IFOV3Profiler::ProfilePath(const shared_ptr<CDrill> &path, const TFlyPara &para, std::vector<TIfov3Item> &items)
{
    items.clear();
    if (!path)
        return false;
    CDrill &drill = *path;
    const size_t count = drill.vertices.size();
    if (count == 0)
        return true;
    const double hx = para.FlyScanPara.fScannerSizeX / 2;
    const double hy = para.FlyScanPara.fScannerSizeY / 2;
    // A field without inside leaves every vertex outside of it.
    if (!(std::isfinite(hx) && std::isfinite(hy) && hx > 0 && hy > 0))
        return false;
    const TDrillRect rect = drill.GetOutsideRect(true);
    double xlo = rect.fMinX + hx, xhi = rect.fMaxX - hx;
    if (xlo > xhi)
        xlo = xhi = (xlo + xhi) / 2;
    double ylo = rect.fMinY + hy, yhi = rect.fMaxY - hy;
    if (ylo > yhi)
        ylo = yhi = (ylo + yhi) / 2;

    double cx = 1e9, cy = 1e9;
    double qx = 0.0, qy = 0.0;
    // Field moves towards one vertex; each moves the crossing on along the
    // segment, the bound only guards against a walk that never ends.
    size_t moves = 0;
    for (size_t i = 0; i < count; ++i) {
        const TDrillVertex &v = *drill.vertices[i];
        TIfov3Item item;
        item.arc = v.arc;
        item.fPlatX = items.empty() ? 0.0 : items.back().fPlatX;
        item.fPlatY = items.empty() ? 0.0 : items.back().fPlatY;
        const bool inside = v.x >= cx - hx - kInsideTol && v.x <= cx + hx + kInsideTol &&
                            v.y >= cy - hy - kInsideTol && v.y <= cy + hy + kInsideTol;
        bool moved = false;
        if (inside) {
            item.nKind = IFOV3Profiler::kGalvo;
            item.x = v.x;
            item.y = v.y;
        } else if (i > 0) {
            TDrillRect field;
            field.fMinX = cx - hx;
            field.fMaxX = cx + hx;
            field.fMinY = cy - hy;
            field.fMaxY = cy + hy;
            const double q[2] = {qx, qy};
            const double end[2] = {v.x, v.y};
            double e[2] = {0, 0};
            const bool found = v.arc.nKind == 0 ? calcSegmentRectCrossing(field, q, end, v.arc, e)
                                                : arcExit(field, q, end, v.arc, e);
            double nx = limit(e[0], xlo, xhi);
            double ny = limit(e[1], ylo, yhi);
            if (std::fabs(nx - cx) > std::fabs(ny - cy))
                nx = nx > cx ? std::min(nx + hx, xhi) : std::max(nx - hx, xlo);
            else
                ny = ny > cy ? std::min(ny + hy, yhi) : std::max(ny - hy, ylo);
            item.nKind = IFOV3Profiler::kPlatform;
            if (found && apart(e[0], e[1], qx, qy) && apart(nx, ny, cx, cy) && moves < kMaxMovesPerVertex) {
                item.fPlatX = nx;
                item.fPlatY = ny;
                item.x = e[0];
                item.y = e[1];
                item.bPartial = apart(v.x, v.y, e[0], e[1]) ? 1 : 0;
                moved = true;
            } else {
                // No crossing that moves the field on: put the field over
                // the vertex itself, so the walk always ends.
                item.fPlatX = limit(v.x, xlo, xhi);
                item.fPlatY = limit(v.y, ylo, yhi);
                item.x = v.x;
                item.y = v.y;
            }
            cx = item.fPlatX;
            cy = item.fPlatY;
        } else {
            item.nKind = IFOV3Profiler::kPlatform;
            item.fPlatX = cx = limit(v.x, xlo, xhi);
            item.fPlatY = cy = limit(v.y, ylo, yhi);
            item.x = v.x;
            item.y = v.y;
        }
        qx = item.x;
        qy = item.y;
        items.push_back(item);
        // The vertex is handled again in the new field.
        if (moved) {
            ++moves;
            --i;
        } else {
            moves = 0;
        }
    }
    return true;
}

} // namespace NS_ORV_OFS2
