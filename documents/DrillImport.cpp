#include "documents/DrillImport.h"

#include "documents/KExcellonReader.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"

#include <cmath>

bool readDrillFile(KDrillData *&data, const QString &path, bool formatGiven, const KDrillFormat &format)
{
    data = new KDrillData;
    KExcellonReader reader;
    return reader.read(data, path, formatGiven, format);
}

QList<KEntityHandle> drillToEntities(const KDrillData *data)
{
    QList<KEntityHandle> entities;
    if (!data)
        return entities;
    for (const KTrace &path : data->paths) {
        const auto tool = data->tools.constFind(path.number);
        if (tool == data->tools.constEnd() || path.points.isEmpty())
            continue;
        // A negative diameter is a malformed tool, not a hole.
        const double r = tool->diameter / 2;
        if (!(r >= 0) || !std::isfinite(r))
            continue;
        KEntityHandle entity;
        const KTracePoint &s = path.points.first();
        if (path.points.size() == 1) {
            entity.reset(new KEntityCircle(s.x, s.y, r, 0, false));
        } else {
            const KTracePoint &e = path.points[1];
            const double a = std::atan2(e.y - s.y, e.x - s.x);
            const double rx = r * std::cos(a - M_PI / 2), ry = r * std::sin(a - M_PI / 2);
            const double lx = r * std::cos(a + M_PI / 2), ly = r * std::sin(a + M_PI / 2);
            entity.reset(new KEntityPolyline({{s.x + rx, s.y + ry, 0},
                                              {e.x + rx, e.y + ry, 1},
                                              {e.x + lx, e.y + ly, 0},
                                              {s.x + lx, s.y + ly, 1},
                                              {s.x + rx, s.y + ry, 0}}));
        }
        entity->setLayer(1);
        entities.append(entity);
    }
    return entities;
}
