/*
 * Works out the order in which a list of entities should be sorted, using plain scans over all
 * entities instead of a spatial index. sorted() first rebuilds groups with nested members, then
 * orders the list by nearest point, by growing bands or by size, then optionally by layer, and
 * last puts contained entities before their containers. chain() does the nearest point step for
 * all three ways and hands its end point on, so successive runs form one path. signature() turns
 * entities into text for comparing results. Nesting overwrites the order numbers of the entities
 * it is given.
 */
#include "SortReference.h"

#include "entities/KEntityGroup.h"
#include "entities/KEntityTree.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SortReference {

namespace {

struct Box
{
    double x0, y0, x1, y1;
};

Box boxOf(const KEntity &e)
{
    const KTreeBox b = entityTreeBox(e);
    return {b.min_corner().x(), b.min_corner().y(), b.max_corner().x(), b.max_corner().y()};
}

// One NaN or infinite extent is enough to fail; sweep() then keeps the entity out of the bands and
// appends it at the end.
bool finiteBox(const KEntity &e)
{
    return std::isfinite(e.minX()) && std::isfinite(e.minY()) && std::isfinite(e.maxX()) && std::isfinite(e.maxY());
}

// Makes any point usable in d2(). NaN becomes 0, since comparisons with NaN are false, and the
// clamp keeps squares finite: two points 2e150 apart in x and y give 8e300, still within a double.
QPointF pointKey(const QPointF &p)
{
    auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e150, 1e150); };
    return QPointF(c(p.x()), c(p.y()));
}

// Touching edges count as meeting, so an entity that starts exactly on the edge of a band belongs
// to it.
bool intersects(const Box &b, const Box &q)
{
    return b.x0 <= q.x1 && b.x1 >= q.x0 && b.y0 <= q.y1 && b.y1 >= q.y0;
}

bool disjoint(const Box &b, const Box &q)
{
    return b.x1 < q.x0 || b.x0 > q.x1 || b.y1 < q.y0 || b.y0 > q.y1;
}

// Equal edges count, so a box lies within itself. nestLevel() depends on that to find the entity
// among its own hits.
bool within(const Box &b, const Box &q)
{
    return b.x0 >= q.x0 && b.y0 >= q.y0 && b.x1 <= q.x1 && b.y1 <= q.y1;
}

double d2(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// Orders run greedily, going each time to the nearest remaining point from p, replaces run with
// the result and returns where the path ends. Open entities may be entered at their end and are
// then reversed. From (0, 0), a line from (10, 0) to (1, 0) is entered at (1, 0), reversed, and
// the path goes on from (10, 0).
QPointF chain(QList<KEntityHandle> &run, QPointF p, bool noReverse)
{
    struct Stored
    {
        QPointF point;
        int entity;
    };
    std::vector<Stored> points;
    std::vector<QPointF> starts, ends;
    for (int i = 0; i < run.size(); ++i) {
        starts.push_back(pointKey(run[i]->startPoint()));
        ends.push_back(pointKey(run[i]->endPoint()));
        points.push_back({starts.back(), i});
        if (!noReverse && !run[i]->isClosed())
            points.push_back({ends.back(), i});
    }
    p = pointKey(p);
    QList<KEntityHandle> out;
    while (!points.empty()) {
        std::size_t best = 0;
        for (std::size_t j = 1; j < points.size(); ++j) {
            // The strict comparison keeps the earlier point on a tie: run order decides, and an
            // entity's start wins over its own end.
            if (d2(points[j].point, p) < d2(points[best].point, p))
                best = j;
        }
        const int i = points[best].entity;
        const QPointF found = points[best].point;
        // Removes both points of the chosen entity so that it is placed once. The entity and point
        // were copied above because best is no longer valid after this.
        points.erase(std::remove_if(points.begin(), points.end(), [i](const Stored &s) { return s.entity == i; }),
                     points.end());
        // Decided by coordinates, so an entity whose end coincides with its start is kept in its
        // direction.
        if (found.x() != starts[i].x() || found.y() != starts[i].y()) {
            out.append(run[i]->reversed());
            p = starts[i];
        } else {
            out.append(run[i]);
            p = ends[i];
        }
    }
    run = out;
    return p;
}

// Custom entities and those without finite extents do not widen the box. If none count, it is the
// zero box at the origin.
Box overall(const QList<KEntityHandle> &list)
{
    bool any = false;
    Box all{0, 0, 0, 0};
    for (const KEntityHandle &e : list) {
        if (e->type() == KEntity::Custom || !finiteBox(*e))
            continue;
        const Box b = boxOf(*e);
        all = any ? Box{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)}
                  : b;
        any = true;
    }
    return all;
}

// Each pass widens the band by 1 and chains the entities it newly reaches. Orders 2 to 5 grow from
// the left, right, upper y and lower y side, 6 grows from the centre, and 7 shrinks a frame and
// takes what lies wholly outside it. With order 2 and a left edge at 0, a box from x = 2.5 to 4 is
// taken in pass 3.
QList<KEntityHandle> sweep(const QList<KEntityHandle> &list, int order, bool noReverse)
{
    const Box all = overall(list);
    const double cx = (all.x0 + all.x1) / 2, cy = (all.y0 + all.y1) / 2;
    QPointF p;
    switch (order) {
    case 3:
        p = QPointF(all.x1, all.y0);
        break;
    case 4:
        p = QPointF(all.x0, all.y1);
        break;
    case 6:
        p = QPointF(cx, cy);
        break;
    case 7:
        p = QPointF(-1e10, -1e10);
        break;
    default:
        p = QPointF(all.x0, all.y0);
    }
    struct Item
    {
        KEntityHandle e;
        Box b;
    };
    std::vector<Item> left;
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : list) {
        if (finiteBox(*e))
            left.push_back({e, boxOf(*e)});
    }
    for (double k = 1; !left.empty(); ++k) {
        Box band;
        switch (order) {
        case 2:
            band = {all.x0, all.y0, all.x0 + k, all.y1};
            break;
        case 3:
            band = {all.x1 - k, all.y0, all.x1, all.y1};
            break;
        case 4:
            band = {all.x0, all.y1 - k, all.x1, all.y1};
            break;
        case 5:
            band = {all.x0, all.y0, all.x1, all.y0 + k};
            break;
        case 6:
            band = {cx - k, cy - k, cx + k, cy + k};
            break;
        default:
            band = {all.x0 + k, all.y0 + k, all.x1 - k, all.y1 - k};
        }
        QList<KEntityHandle> run;
        std::vector<Item> rest;
        for (const Item &i : left)
            (order == 7 ? disjoint(i.b, band) : intersects(i.b, band)) ? run.append(i.e) : rest.push_back(i);
        if (run.isEmpty()) {
            // Past this pass every band reaches the same entities: stop.
            Box r = left.front().b;
            for (const Item &i : left)
                r = {std::min(r.x0, i.b.x0), std::min(r.y0, i.b.y0), std::max(r.x1, i.b.x1), std::max(r.y1, i.b.y1)};
            double d = r.x1 - all.x0;
            if (order == 3)
                d = all.x1 - r.x0;
            else if (order == 4)
                d = all.y1 - r.y0;
            else if (order == 5)
                d = r.y1 - all.y0;
            else if (order == 6)
                d = std::max({cx - r.x0, r.x1 - cx, cy - r.y0, r.y1 - cy});
            // Entities that did not shape the overall box, such as custom ones, may lie where no
            // band ever comes. d is how far the bands must go to pass all that remain; for d =
            // 12.3 the search ends at an empty pass 14.
            if (k >= (d > 0 ? std::ceil(d) + 1 : 1))
                break;
            continue;
        }
        left.swap(rest);
        p = chain(run, p, noReverse);
        out += run;
    }
    QSet<KEntity *> unplaced;
    for (const Item &i : left)
        unplaced.insert(i.e.data());
    // Walks the original list, so entities without finite extents and those no band reached keep
    // their order relative to each other.
    for (const KEntityHandle &e : list) {
        if (!finiteBox(*e) || unplaced.contains(e.data()))
            out.append(e);
    }
    return out;
}

// The step as written, on positions into the caller's arrays.
void nestLevel(const std::vector<int> &level, const QList<KEntityHandle> &entities, const std::vector<Box> &boxes,
               QList<KEntityHandle> &out)
{
    if (level.size() <= 1) {
        for (int i : level)
            out.append(entities[i]);
        return;
    }
    // Numbers the level by position. This writes into the entities themselves, and the sort of the
    // hits below reads it back.
    for (std::size_t i = 0; i < level.size(); ++i)
        entities[level[i]]->setOrder(int(i));
    std::vector<int> index = level, hits, rest;
    for (int e : level) {
        hits.clear();
        rest.clear();
        for (int c : index)
            (within(boxes[c], boxes[e]) ? hits : rest).push_back(c);
        // An entity already taken along with a box around it finds nothing here, because whatever
        // lies within it lies within that box too.
        if (hits.empty())
            continue;
        index.swap(rest);
        if (hits.size() == 1) {
            out.append(entities[e]);
            continue;
        }
        // The container is set aside and appended after its contents. Of three equal boxes A, B, C
        // the first counts as the container at each level, so they come out as C, B, A.
        hits.erase(std::find(hits.begin(), hits.end(), e));
        std::sort(hits.begin(), hits.end(),
                  [&](int a, int b) { return entities[a]->order() < entities[b]->order(); });
        nestLevel(hits, entities, boxes, out);
        out.append(entities[e]);
    }
}

// Size is width plus height, so a 4 x 2 and a 3 x 3 box both have 6 and share a run. Each run of
// exactly equal sizes is chained from the point where the previous run ended.
QList<KEntityHandle> sizeOrder(const QList<KEntityHandle> &list, bool ascending, bool noReverse)
{
    auto size = [](const KEntityHandle &e) {
        const Box b = boxOf(*e);
        return (b.x1 - b.x0) + (b.y1 - b.y0);
    };
    QList<KEntityHandle> bySize = list;
    std::stable_sort(bySize.begin(), bySize.end(), [&](const KEntityHandle &a, const KEntityHandle &b) {
        return ascending ? size(a) < size(b) : size(a) > size(b);
    });
    QList<KEntityHandle> out;
    QPointF p(-1e10, -1e10);
    for (int i = 0; i < bySize.size();) {
        QList<KEntityHandle> run;
        int j = i;
        while (j < bySize.size() && size(bySize[j]) == size(bySize[i]))
            run.append(bySize[j++]);
        p = chain(run, p, noReverse);
        out += run;
        i = j;
    }
    return out;
}

} // namespace

QList<KEntityHandle> nested(const QList<KEntityHandle> &list)
{
    std::vector<Box> boxes;
    std::vector<int> level;
    for (int i = 0; i < list.size(); ++i) {
        boxes.push_back(boxOf(*list[i]));
        level.push_back(i);
    }
    QList<KEntityHandle> out;
    nestLevel(level, list, boxes, out);
    return out;
}

QList<KEntityHandle> sorted(const QList<KEntityHandle> &entities, int order, bool byLayer, bool noReverse)
{
    if (entities.isEmpty())
        return {};
    QList<KEntityHandle> work;
    for (const KEntityHandle &e : entities) {
        if (e->type() != KEntity::Group) {
            work.append(e);
            continue;
        }
        // A new group takes the nested members, so the member list of the caller's group stays as
        // it was. The attributes must be copied because the layer sort below reads the layer from
        // the new group.
        KEntityHandle g(new KEntityGroup(nested(static_cast<KEntityGroup *>(e.data())->members())));
        e->copyAttributesTo(g);
        work.append(g);
    }
    if (order == 1)
        chain(work, QPointF(-1e10, -1e10), noReverse);
    else if (order == 8 || order == 9)
        work = sizeOrder(work, order == 8, noReverse);
    else
        work = sweep(work, order, noReverse);
    if (byLayer) {
        // The stable sort keeps the path order inside each layer.
        std::stable_sort(work.begin(), work.end(),
                         [](const KEntityHandle &a, const KEntityHandle &b) { return a->layer() < b->layer(); });
    }
    // Nesting comes last and overrides layers: a layer 2 circle inside a layer 1 box still comes
    // before the box.
    return nested(work);
}

QString signature(const KEntityHandle &entity)
{
    if (!entity)
        return QStringLiteral("null");
    if (entity->type() == KEntity::Group) {
        QStringList members;
        for (const KEntityHandle &m : static_cast<KEntityGroup *>(entity.data())->members())
            members << signature(m);
        return QStringLiteral("group(%1)").arg(members.join(QLatin1Char(' ')));
    }
    const QPointF s = entity->startPoint(), e = entity->endPoint();
    // 17 significant digits tell any two different doubles apart, so the comparison is exact. A
    // reversed entity shows up through its swapped start and end points.
    return QStringLiteral("%1[%2 %3 %4 %5](%6 %7)-(%8 %9)")
        .arg(entity->type())
        .arg(entity->minX(), 0, 'g', 17)
        .arg(entity->minY(), 0, 'g', 17)
        .arg(entity->maxX(), 0, 'g', 17)
        .arg(entity->maxY(), 0, 'g', 17)
        .arg(s.x(), 0, 'g', 17)
        .arg(s.y(), 0, 'g', 17)
        .arg(e.x(), 0, 'g', 17)
        .arg(e.y(), 0, 'g', 17);
}

std::vector<std::string> signatures(const QList<KEntityHandle> &entities)
{
    std::vector<std::string> out;
    for (const KEntityHandle &e : entities)
        out.push_back(signature(e).toStdString());
    return out;
}

} // namespace SortReference
