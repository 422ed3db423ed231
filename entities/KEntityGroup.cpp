/*
 * Treats a list of entities as one by passing each operation on to the members. The constructor
 * derives the group's flags and box from them, and every transform maps the members one by one and
 * builds a new group from the results, so those values are worked out afresh. The group has no
 * points or parameters of its own; its geometry is reached through the members.
 */
#include "entities/KEntityGroup.h"

#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"

// Null handles are dropped. The other handles are kept, not cloned, so clearing Selected below
// also shows to everyone else who holds these entities. With no members left, the flags and box
// stay as the base class set them.
KEntityGroup::KEntityGroup(const QList<KEntityHandle> &members)
{
    for (const KEntityHandle &m : members)
        if (m)
            m_members.append(m);
    if (m_members.isEmpty())
        return;
    bool allClosed = true;
    double largest = -1;
    bool clockwise = false;
    for (const KEntityHandle &m : qAsConst(m_members)) {
        m->setFlag(Selected, false); // no member stays selected on its own
        allClosed = allClosed && m->isClosed();
        const double size = (m->maxX() - m->minX()) + (m->maxY() - m->minY());
        // The member with the largest box width plus height gives the group its direction: a 10 by
        // 5 box counts 15 and loses to an 8 by 8 box with 16. On a tie the earlier member wins.
        if (size > largest) {
            largest = size;
            clockwise = m->isClockwise();
        }
    }
    setFlag(Closed, allClosed);
    setFlag(Clockwise, clockwise);
    setBoundingBox(entitiesBoundingRect(m_members));
}

// Applies f to each member in list order and leaves out null results, so the new group can be
// shorter than this one.
template <typename F>
KEntityHandle KEntityGroup::mapMembers(F f) const
{
    QList<KEntityHandle> out;
    out.reserve(m_members.size());
    for (const KEntityHandle &m : m_members) {
        KEntityHandle r = f(m);
        if (r)
            out.append(r);
    }
    return adopt(new KEntityGroup(out));
}

KEntityHandle KEntityGroup::translated(double dx, double dy) const
{
    return mapMembers([&](const KEntityHandle &m) { return m->translated(dx, dy); });
}

KEntityHandle KEntityGroup::clone() const
{
    return mapMembers([](const KEntityHandle &m) { return m->clone(); });
}

KEntityHandle KEntityGroup::reversed() const
{
    // Each member is reversed in place in the list; the order of the members stays the same.
    return mapMembers([](const KEntityHandle &m) { return m->reversed(); });
}

KEntityHandle KEntityGroup::scaled(const QPointF &ref, double sx, double sy) const
{
    return mapMembers([&](const KEntityHandle &m) { return m->scaled(ref, sx, sy); });
}

KEntityHandle KEntityGroup::rotated(const QPointF &ref, double degrees) const
{
    return mapMembers([&](const KEntityHandle &m) { return m->rotated(ref, degrees); });
}

KEntityHandle KEntityGroup::sheared(const QPointF &ref, double sh, double sv) const
{
    return mapMembers([&](const KEntityHandle &m) { return m->sheared(ref, sh, sv); });
}

std::vector<QPointF> KEntityGroup::toPoints(double) const
{
    return {};
}

QPointF KEntityGroup::nearestPoint(const QPointF &p) const
{
    KNearestPick pick(p);
    for (const KEntityHandle &m : m_members)
        pick.offer(m->nearestPoint(p));
    return pick.best;
}

QList<double> KEntityGroup::params() const
{
    return {};
}

void KEntityGroup::setLayer(int layer)
{
    KEntity::setLayer(layer); // members keep their own layers
}

QPointF KEntityGroup::startPoint()
{
    // Follows the first member, through nested groups if need be; an empty group answers (0, 0).
    return m_members.isEmpty() ? QPointF() : m_members.first()->startPoint();
}

QPointF KEntityGroup::endPoint()
{
    return m_members.isEmpty() ? QPointF() : m_members.last()->endPoint();
}

void KEntityGroup::fromJson(const QJsonObject &object)
{
    // Only Negative and Marker are asked for, since Closed and Clockwise are derived from the
    // members in the constructor.
    readFlagsWord(object, Negative | Marker);
    extFromJson(object);
}
