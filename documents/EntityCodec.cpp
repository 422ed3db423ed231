/*
 * Turns entities into JSON objects and back. Both directions switch on the entity type under "t":
 * simple shapes keep a flat list of numbers under "d", while groups and hatches nest whole entity
 * objects there and recurse. Reading builds the entity from "d" first and then passes the complete
 * object to its fromJson, the counterpart of the extToJson call near the end of writing. An object
 * that yields no entity becomes a null handle, and group lists drop those.
 */
#include "documents/EntityCodec.h"

#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPainterPath>
#include <cmath>

namespace {
// Nesting deeper than this is not a drawing but a hostile file.
constexpr int kMaxDepth = 256;

// Missing numbers read as 0.
double num(const QJsonArray &d, int i)
{
    return i >= 0 && i < d.size() ? d.at(i).toDouble() : 0.0;
}

// Converting a double outside the range of int is undefined, so such values, NaN and the
// infinities give 0 rather than the nearest limit: -3.7 gives -3, 3e9 gives 0.
int truncated(double v)
{
    if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0)
        return 0;
    return int(v);
}

KEntityHandle decode(const QJsonObject &object, int depth);

QList<KEntityHandle> decodeList(const QJsonArray &array, int depth)
{
    QList<KEntityHandle> out;
    for (const QJsonValue &v : array) {
        KEntityHandle h = decode(v.toObject(), depth + 1);
        if (h)
            out.append(h);
    }
    return out;
}

// The outermost object has depth 0, so 257 levels are accepted. In a chain of single-member groups
// that goes deeper, the innermost accepted group ends up empty, is dropped, and takes the groups
// around it along, so the whole chain comes back null.
KEntityHandle decode(const QJsonObject &object, int depth)
{
    if (depth > kMaxDepth)
        return KEntityHandle();
    const int t = object.value(QStringLiteral("t")).toInt(0);
    const QJsonArray d = object.value(QStringLiteral("d")).toArray();
    if (d.isEmpty())
        return KEntityHandle();
    KEntityHandle e;
    switch (t) {
    case KEntity::Point:
        e.reset(new KEntityPoint(num(d, 0), num(d, 1)));
        break;
    case KEntity::Custom:
        e.reset(new KEntityCustom(num(d, 0), num(d, 1)));
        break;
    case KEntity::Line:
        e.reset(new KEntityLine(num(d, 0), num(d, 1), num(d, 2), num(d, 3)));
        break;
    case KEntity::Polyline: {
        QList<KPolylineVertex> v;
        // Three numbers make a vertex: x, y and bulge. A short last one is filled with zeros, so
        // four numbers give two vertices.
        for (int i = 0; i < d.size(); i += 3)
            v.append({num(d, i), num(d, i + 1), num(d, i + 2)});
        e.reset(new KEntityPolyline(v));
        break;
    }
    case KEntity::Spline: {
        QPainterPath path;
        // Kinds follow QPainterPath's element types. A cubic takes three triples, whose second and
        // third kind slots are not read: 0,0,0, 2,1,2, 3,3,2, 3,4,0 is a move to (0, 0) and one
        // curve to (4, 0). Each branch advances i, so the loop ends.
        for (int i = 0; i < d.size();) {
            const int kind = d.at(i).toInt(0); // a kind that is not whole reads as 0
            if (kind == 0) {
                path.moveTo(num(d, i + 1), num(d, i + 2));
                i += 3;
            } else if (kind == 1) {
                path.lineTo(num(d, i + 1), num(d, i + 2));
                i += 3;
            } else if (kind == 2) {
                path.cubicTo(num(d, i + 1), num(d, i + 2), num(d, i + 4), num(d, i + 5), num(d, i + 7),
                             num(d, i + 8));
                i += 9;
            } else {
                i += 3;
            }
        }
        if (path.elementCount() == 0)
            return KEntityHandle(); // a spline needs at least one element
        e.reset(new KEntitySpline(path));
        break;
    }
    case KEntity::Arc:
        e.reset(new KEntityArc(num(d, 0), num(d, 1), num(d, 2), num(d, 3), num(d, 4)));
        break;
    case KEntity::Circle:
        // The last argument is derived from the fourth and fifth values; a missing fifth counts as
        // 0, so a positive fourth then gives true.
        e.reset(new KEntityCircle(num(d, 0), num(d, 1), num(d, 2), num(d, 3), num(d, 3) > num(d, 4)));
        break;
    case KEntity::Ellipse:
        e.reset(new KEntityEllipse(num(d, 0), num(d, 1), num(d, 2), num(d, 3), num(d, 4), num(d, 5), num(d, 6)));
        break;
    case KEntity::Group: {
        const QList<KEntityHandle> members = decodeList(d, depth);
        if (members.isEmpty())
            return KEntityHandle(); // a group of nothing would mark a phantom point
        e.reset(new KEntityGroup(members));
        break;
    }
    case KEntity::Hatch:
        // The hatch decodes its nested entities through this callback, which adds the level that
        // decodeList adds for groups; without it the depth limit would not count hatches.
        e = KEntityHatch::fromJsonData(d, [depth](const QJsonObject &o) { return decode(o, depth + 1); });
        if (!e)
            return KEntityHandle();
        break;
    case KEntity::Rectangle:
        e.reset(new KEntityRectangle(num(d, 0), num(d, 1), num(d, 2), num(d, 3), num(d, 4), truncated(num(d, 5)),
                                     num(d, 6) == 1.0, num(d, 7)));
        break;
    case KEntity::Barcode:
        e = KEntityBarcode::fromJsonArray(d);
        break;
    case KEntity::Image:
        e = KEntityImage::fromJsonArray(d);
        break;
    case KEntity::Text: {
        auto *text = new KEntityText(KEntityText::fieldsFromJobObject(d.at(0).toObject()));
        e.reset(text);
        text->setHatchSettingsJson(d.at(1).toObject());
        break;
    }
    default:
        qInfo("no entity type %d", t);
        return KEntityHandle();
    }
    e->fromJson(object);
    return e;
}
} // namespace

QJsonObject entityToJson(const KEntityHandle &entity)
{
    QJsonObject object;
    if (!entity)
        return object;
    const int t = entity->type();
    QJsonArray d;
    switch (t) {
    case KEntity::Group: {
        const auto *group = static_cast<const KEntityGroup *>(entity.data());
        for (const KEntityHandle &m : group->members())
            d.append(entityToJson(m));
        break;
    }
    case KEntity::Hatch:
        d.append(static_cast<const KEntityHatch *>(entity.data())->dataToJson(entityToJson));
        break;
    case KEntity::Barcode:
        d = static_cast<const KEntityBarcode *>(entity.data())->toJsonArray();
        break;
    case KEntity::Image:
        d = static_cast<const KEntityImage *>(entity.data())->toJsonArray();
        break;
    case KEntity::Text: {
        const auto *text = static_cast<const KEntityText *>(entity.data());
        d.append(text->toJson());
        d.append(text->hatchSettingsJson());
        break;
    }
    // params() must list its values in the order in which decode reads the slots of the same type;
    // changing one side alone misreads existing files.
    default: {
        const QList<double> params = entity->params();
        for (double v : params)
            d.append(v);
        break;
    }
    }
    object.insert(QStringLiteral("t"), t);
    object.insert(QStringLiteral("d"), d);
    entity->extToJson(object);
    return object;
}

KEntityHandle entityFromJson(const QJsonObject &object)
{
    return decode(object, 0);
}
