/*
 * Writes one fill pass to a JSON object and reads it back, with the same literal keys on both
 * sides, so a key renamed on one side loses its value. Reading starts from a default record and
 * sends the numbers through two helpers that turn unusable ones into 0. Members the writer leaves
 * out come back with their defaults.
 */
#include "entities/KHatchParam.h"

#include <cmath>

namespace {

double finiteDouble(const QJsonObject &o, const char *key)
{
    const double v = o.value(QLatin1String(key)).toDouble(0);
    return std::isfinite(v) ? v : 0.0;
}

// Integer members read as the JSON reader reads them: a number that is not
// whole, or does not fit, reads as 0.
qint32 boundedInt(const QJsonObject &o, const char *key)
{
    return qint32(o.value(QLatin1String(key)).toInt(0));
}

} // namespace

QJsonObject KHatchParam::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("enable"), enable);
    o.insert(QStringLiteral("penNo"), penNo);
    o.insert(QStringLiteral("type"), type);
    o.insert(QStringLiteral("distance"), distance);
    o.insert(QStringLiteral("angle"), angle);
    o.insert(QStringLiteral("insetCount"), insetCount);
    o.insert(QStringLiteral("averageSpace"), averageSpace);
    o.insert(QStringLiteral("spiralLoopCount"), spiralLoopCount);
    o.insert(QStringLiteral("hatchDir"), hatchDir);
    o.insert(QStringLiteral("concShiftStartPos"), concShiftStartPos);
    o.insert(QStringLiteral("startPosShiftAngle"), startPosShiftAngle);
    return o;
}

KHatchParam KHatchParam::fromJson(const QJsonObject &o)
{
    KHatchParam p;
    p.enable = o.value(QStringLiteral("enable")).toBool(false);
    p.penNo = boundedInt(o, "penNo");
    p.type = boundedInt(o, "type");
    // Unlike the guarded members below, a missing distance does not keep the default 0.1 but
    // becomes 0, which makes no lines.
    p.distance = finiteDouble(o, "distance");
    p.angle = finiteDouble(o, "angle");
    // The guard separates absent from unusable: without the key the default stays, while a value
    // such as 2.5 overwrites it with 0.
    if (o.contains(QStringLiteral("insetCount")))
        p.insetCount = boundedInt(o, "insetCount");
    if (o.contains(QStringLiteral("averageSpace")))
        p.averageSpace = o.value(QStringLiteral("averageSpace")).toBool(false);
    if (o.contains(QStringLiteral("spiralLoopCount")))
        p.spiralLoopCount = boundedInt(o, "spiralLoopCount");
    if (o.contains(QStringLiteral("hatchDir")))
        p.hatchDir = boundedInt(o, "hatchDir");
    if (o.contains(QStringLiteral("concShiftStartPos")))
        p.concShiftStartPos = o.value(QStringLiteral("concShiftStartPos")).toBool(false);
    if (o.contains(QStringLiteral("startPosShiftAngle")))
        p.startPosShiftAngle = finiteDouble(o, "startPosShiftAngle");
    return p;
}
