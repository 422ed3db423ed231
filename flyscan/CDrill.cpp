/*
 * Keeps the box of a drill's path and changes where the path begins or which way it runs without
 * moving its points. The box is cached behind bRectValid, which RotateStart and Reverse clear
 * after swapping in their new vertex sequence. ChooseStart ties these together: a closed path is
 * turned to start at the vertex nearest the given point, an open one is reversed when its last
 * vertex is the nearer.
 */
#include "flyscan/CDrill.h"

#include "flyscan/DrillOutsideRect.h"

#include <cmath>

namespace NS_ORV_OFS2 {

const TDrillRect &CDrill::GetOutsideRect(bool force)
{
    if (force || bRectValid == 0) {
        calcOutsideRect(rcOutside, *this);
        bRectValid = 1;
    }
    return rcOutside;
}

bool CDrill::IsClosed() const
{
    if (vertices.size() < 2)
        return false;
    const TDrillVertex &first = *vertices.front();
    const TDrillVertex &last = *vertices.back();
    return std::hypot(first.x - last.x, first.y - last.y) <= 1e-6;
}

int CDrill::FindNearestVertex(const double point[2]) const
{
    int nearest = 0;
    double best = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const double dx = vertices[i]->x - point[0];
        const double dy = vertices[i]->y - point[1];
        const double d = dx * dx + dy * dy;
        // The strict comparison keeps the lowest index among equals.
        if (i == 0 || d < best) {
            best = d;
            nearest = int(i);
        }
    }
    return nearest;
}

void CDrill::RotateStart(int n)
{
    const int count = int(vertices.size());
    if (n <= 0 || n > count - 1)
        return;
    std::deque<shared_ptr<TDrillVertex>> rotated;
    // The new start is a fresh vertex without an arc, because an arc describes the segment
    // arriving at its vertex. The old vertex n closes the path with its own arc: 0 1 2 3 with n =
    // 1 becomes 1 2 3 1.
    rotated.push_back(shared_ptr<TDrillVertex>(new TDrillVertex{vertices[n]->x, vertices[n]->y, TArcInfo{}}));
    for (int i = n + 1; i < count; ++i)
        rotated.push_back(vertices[i]);
    // Vertex 0 repeats the last point of a closed drill.
    for (int i = 1; i <= n; ++i)
        rotated.push_back(vertices[i]);
    vertices.swap(rotated);
    bRectValid = 0;
}

void CDrill::Reverse()
{
    if (vertices.size() < 2)
        return;
    const auto swapped = [](TArcInfo arc) {
        if (arc.nKind == 1)
            arc.nKind = 2;
        else if (arc.nKind == 2)
            arc.nKind = 1;
        return arc;
    };
    std::deque<shared_ptr<TDrillVertex>> reversed;
    // An arc moves to the other end of its segment, so it is carried one vertex back with kinds 1
    // and 2 exchanged.
    TArcInfo carried = vertices.back()->arc;
    vertices.back()->arc.nKind = 0;
    reversed.push_back(vertices.back());
    for (int n = int(vertices.size()) - 2; n >= 0; --n) {
        TDrillVertex &vertex = *vertices[n];
        const TArcInfo own = vertex.arc;
        vertex.arc = swapped(carried);
        carried = own;
        reversed.push_back(vertices[n]);
    }
    vertices.swap(reversed);
    bRectValid = 0;
}

void CDrill::ChooseStart(const double point[2])
{
    const TDrillRect &r = GetOutsideRect(false);
    if (r.fMaxX - r.fMinX <= 5 && r.fMaxY - r.fMinY <= 5)
        return;
    if (IsClosed()) {
        RotateStart(FindNearestVertex(point));
        return;
    }
    if (vertices.empty())
        return;
    const TDrillVertex &first = *vertices.front();
    const TDrillVertex &last = *vertices.back();
    const double toFirst = std::hypot(first.x - point[0], first.y - point[1]);
    const double toLast = std::hypot(last.x - point[0], last.y - point[1]);
    if (toFirst > toLast)
        Reverse();
}

} // namespace NS_ORV_OFS2
