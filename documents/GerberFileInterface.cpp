/*
 * Reads a Gerber file through the parser and converts the resulting image to entities. readFile
 * must come first, since it fills m_data, which toEntities walks. Each trace goes through
 * traceEntity, which sends paths to pathEntity and single flashes to flashEntity; the latter gets
 * the shape from outlineEntity and adds the hole. A trace that gives nothing yields a null handle,
 * which toEntities skips.
 */
#include "documents/GerberFileInterface.h"

#include "documents/KGerberParser.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "settings/KLayerDefaults.h"

#include <QDebug>
#include <QHash>

#include <cmath>

namespace {

const double SamePoint = 1e-9;
const double MinimumRadius = 1e-6;
const int MinimumPolygonVertices = 3;
const int MaximumPolygonVertices = 1000;

bool allFinite(std::initializer_list<double> values)
{
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Does not close the outline itself: callers repeat the first vertex at the end.
KEntityHandle closedOutline(const QList<KPolylineVertex> &vertices)
{
    return KEntityHandle(new KEntityPolyline(vertices));
}

// Whether a hole of hx by hy (round when asked) lies inside a flash of width
// by height: a circle, a rectangle or an obround.
bool holeFits(int type, double width, double height, double hx, double hy, bool round)
{
    if (round)
        return hx < std::min(width, height);
    if (!(hx < width && hy < height))
        return false;
    if (type == KAperture::Rectangle)
        return true;
    // The hole's corner against the obround's cap (a circle is an obround of
    // equal sides).
    const double along = std::max(width, height), across = std::min(width, height);
    // By symmetry one corner stands for all four. For an obround of 10 by 4 the cap centre lies 3
    // from the middle: a hole of 8 by 2 has its corner at (4, 1), 1.41 from that centre and within
    // the radius 2, while one of 9 by 3.6 comes to 2.34 and does not fit.
    const double cornerAlong = (width >= height ? hx : hy) / 2, cornerAcross = (width >= height ? hy : hx) / 2;
    const double capCentre = (along - across) / 2;
    return std::hypot(std::max(0.0, cornerAlong - capCentre), cornerAcross) < across / 2;
}

} // namespace

GerberFileInterface::GerberFileInterface(QObject *parent)
    : QObject(parent)
{
}

GerberFileInterface::~GerberFileInterface() = default;

bool GerberFileInterface::readFile(const QString &path)
{
    // The previous image goes before parsing starts, so after a failed read toEntities no longer
    // returns the earlier file's entities.
    m_data.reset(new KGerberData);
    KGerberParser parser;
    const bool ok = parser.read(m_data.get(), path);
    m_assumptions = parser.assumptions();
    return ok;
}

QList<KEntityHandle> GerberFileInterface::toEntities() const
{
    QList<KEntityHandle> entities;
    if (!m_data)
        return entities;
    // Each layer name gets the next document layer from 1 up to the last
    // layer colour; names beyond that share layer 1.
    const int highest = defaultLayerColors.size() - 1;
    // Kept across images, so a name that returns in a later image gets the same layer. With
    // highest at 3, names A to D get 1, 2, 3 and 1.
    QHash<QString, int> layerOfName;
    int next = 1;
    for (const KGerberImage &image : m_data->images) {
        for (const KGerberLayer &layer : image.layers) {
            if (layer.traces.isEmpty())
                continue;
            int index = layerOfName.value(layer.name, -1);
            if (index < 0) {
                index = next <= highest ? next++ : 1;
                layerOfName.insert(layer.name, index);
            }
            for (const KTrace &trace : layer.traces) {
                KEntityHandle entity = traceEntity(trace, m_data->apertures);
                if (!entity)
                    continue;
                // A group's members keep layers of their own: a ring's too.
                entity->setLayer(index);
                for (const KEntityHandle &member : entity->flattenChildren())
                    member->setLayer(index);
                entities.append(entity);
            }
        }
    }
    return entities;
}

KEntityHandle GerberFileInterface::traceEntity(const KTrace &trace, const QMap<int, KAperture> &apertures)
{
    if (trace.points.size() >= 2)
        return pathEntity(trace.points);
    if (trace.points.size() == 1 && trace.flash) {
        const auto it = apertures.constFind(trace.number);
        if (it == apertures.constEnd())
            return {};
        return flashEntity(*it, trace.points.first().x, trace.points.first().y);
    }
    return {};
}

KEntityHandle GerberFileInterface::flashEntity(const KAperture &aperture, double x, double y)
{
    KEntityHandle outline = outlineEntity(aperture, x, y);
    // The hole follows the sizes: one more value is a round hole, two more a
    // rectangular one. A hole that does not fit inside is not cut.
    const int sizes = aperture.type == KAperture::Circle ? 1
        : aperture.type == KAperture::Rectangle || aperture.type == KAperture::Obround ? 2
                                                                                      : 0;
    // For a circle, modifiers {5, 2} mean diameter 5 with a round hole of 2, and {5, 2, 1} a hole
    // of 2 by 1. A polygon has sizes 0 and so keeps its plain outline.
    const QVector<double> &m = aperture.modifiers;
    if (!outline || sizes == 0 || m.size() <= sizes)
        return outline;
    const double width = m[0];
    const double height = sizes == 2 ? m[1] : m[0];
    const double hx = m[sizes];
    const double hy = m.size() > sizes + 1 ? m[sizes + 1] : hx;
    const bool round = m.size() == sizes + 1;
    const bool sized = hx > 0 && hy > 0 && std::isfinite(hx) && std::isfinite(hy);
    if (!sized || !holeFits(aperture.type, width, height, hx, hy, round))
        return outline;
    KEntityHandle hole;
    if (round) {
        hole.reset(new KEntityCircle(x, y, hx / 2, 0, false));
    } else {
        const double l = x - hx / 2, r = x + hx / 2, b = y - hy / 2, t = y + hy / 2;
        hole = closedOutline({{l, b, 0}, {r, b, 0}, {r, t, 0}, {l, t, 0}, {l, b, 0}});
    }
    return KEntityHandle(new KEntityGroup({hole, outline}));
}

KEntityHandle GerberFileInterface::outlineEntity(const KAperture &aperture, double x, double y)
{
    const QVector<double> &m = aperture.modifiers;
    switch (aperture.type) {
    case KAperture::Circle:
        // The form !(m[0] > 0) rejects NaN along with zero and negative sizes; allFinite then
        // catches infinity.
        if (m.size() < 1 || !(m[0] > 0) || !allFinite({m[0], x, y}))
            return {};
        return KEntityHandle(new KEntityCircle(x, y, m[0] / 2, 0, false));
    case KAperture::Rectangle: {
        if (m.size() < 2 || !(m[0] > 0) || !(m[1] > 0) || !allFinite({m[0], m[1], x, y}))
            return {};
        const double l = x - m[0] / 2, r = x + m[0] / 2, b = y - m[1] / 2, t = y + m[1] / 2;
        return closedOutline({{l, b, 0}, {r, b, 0}, {r, t, 0}, {l, t, 0}, {l, b, 0}});
    }
    case KAperture::Obround: {
        if (m.size() < 2 || !(m[0] > 0) || !(m[1] > 0) || !allFinite({m[0], m[1], x, y}))
            return {};
        const double w = m[0], h = m[1];
        const double l = x - w / 2, r = x + w / 2, b = y - h / 2, t = y + h / 2;
        // A bulge is the tangent of a quarter of the arc's angle, so 1 is a counter-clockwise half
        // circle to the next vertex. At the origin, 10 by 4 runs (-3, -2), (3, -2), round to (3,
        // 2), (-3, 2) and round back. Equal sides take the other branch, where the straight parts
        // shrink to nothing.
        if (w > h) {
            return closedOutline({{l + h / 2, b, 0}, {r - h / 2, b, 1}, {r - h / 2, t, 0}, {l + h / 2, t, 1},
                                  {l + h / 2, b, 0}});
        }
        return closedOutline({{l, b + w / 2, 1}, {r, b + w / 2, 0}, {r, t - w / 2, 1}, {l, t - w / 2, 0},
                              {l, b + w / 2, 0}});
    }
    case KAperture::Polygon: {
        if (m.size() < 2 || !(m[0] > 0) || !(m[1] > 0) || !allFinite({m[0], m[1], x, y}))
            return {};
        // Range-checked as a double, because converting a huge value to int would be undefined;
        // 6.9 counts as 6 vertices.
        const double whole = std::trunc(m[1]);
        if (whole < MinimumPolygonVertices || whole > MaximumPolygonVertices) {
            qDebug() << "unsupported polygon vertex count:" << qPrintable(QString::number(whole, 'f', 0));
            return {};
        }
        const int n = int(whole);
        const double radius = m[0] / 2;
        const double start = m.size() >= 3 && std::isfinite(m[2]) ? m[2] * M_PI / 180 : 0;
        QList<KPolylineVertex> vertices;
        vertices.reserve(n + 1);
        // Runs to n inclusive: the extra vertex lands on the first, up to rounding, and closes the
        // polygon.
        for (int k = 0; k <= n; ++k) {
            const double a = start + k * 2 * M_PI / n;
            vertices.append({x + radius * std::cos(a), y + radius * std::sin(a), 0});
        }
        return closedOutline(vertices);
    }
    default:
        qDebug() << "unsupported aperture type:" << aperture.type;
        return {};
    }
}

// Needs at least one point; traceEntity passes two or more. A bulge belongs to the vertex where
// its segment starts, so each arc is written into the vertex before it.
KEntityHandle GerberFileInterface::pathEntity(const QVector<KTracePoint> &points)
{
    QList<KPolylineVertex> vertices;
    vertices.reserve(points.size() + 2);
    vertices.append({points.first().x, points.first().y, 0});
    for (int k = 1; k < points.size(); ++k) {
        const KTracePoint &p = points[k];
        if (p.kind == KTracePoint::Straight) {
            vertices.append({p.x, p.y, 0});
            continue;
        }
        KPolylineVertex &start = vertices.last();
        // Copied because append may move the list's storage and leave start dangling; for the same
        // reason the bulge is set before appending.
        const double xp = start.x, yp = start.y;
        const bool clockwise = p.kind == KTracePoint::Clockwise;
        const bool closes = std::fabs(p.x - xp) < SamePoint && std::fabs(p.y - yp) < SamePoint;
        if (closes && std::hypot(p.centreX - xp, p.centreY - yp) > MinimumRadius) {
            // An arc back to its start is a full circle: two half circles.
            const double bulge = clockwise ? -1 : 1;
            start.bulge = bulge;
            // The start mirrored through the centre: (1, 0) around (0, 0) gives (-1, 0). A single
            // segment could not hold the circle, since its ends coincide and leave no chord to
            // bend.
            vertices.append({2 * p.centreX - xp, 2 * p.centreY - yp, bulge});
            vertices.append({xp, yp, 0});
            continue;
        }
        // The raw difference may have the wrong sign for the direction, and a full turn corrects
        // it. From (1, 0) to (0, 1) around the origin it is 90 degrees: counter-clockwise gives
        // the bulge tan(22.5°) = 0.414, clockwise becomes -270 degrees and gives -2.414.
        double sweep = std::atan2(p.y - p.centreY, p.x - p.centreX) - std::atan2(yp - p.centreY, xp - p.centreX);
        if (!clockwise && sweep < 0)
            sweep += 2 * M_PI;
        else if (clockwise && sweep > 0)
            sweep -= 2 * M_PI;
        start.bulge = std::tan(sweep / 4);
        vertices.append({p.x, p.y, 0});
    }
    return KEntityHandle(new KEntityPolyline(vertices));
}
