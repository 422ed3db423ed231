/*
 * Loads drill data and turns it into circles and slot outlines. boardFormatBeside can supply a
 * number format for readDrillFile by looking through the drill file's folder and letting
 * gerberNumberFormat parse the start of a matching file. Both leave the caller's format untouched
 * when they return false. drillToEntities needs nothing but the paths and the tool table of the
 * data read.
 */
#include "documents/DrillImport.h"

#include "documents/KDocumentManager.h"
#include "documents/KExcellonReader.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

bool readDrillFile(KDrillData *&data, const QString &path, bool formatGiven, const KDrillFormat &format,
                   const KDrillFormat *boardFormat, QStringList *assumptions)
{
    data = new KDrillData;
    KExcellonReader reader;
    if (boardFormat)
        reader.setBoardFormat(*boardFormat);
    const bool ok = reader.read(data, path, formatGiven, format);
    // Appended even when the reading failed.
    if (assumptions)
        assumptions->append(reader.assumptions());
    return ok;
}

bool gerberNumberFormat(const QByteArray &content, KDrillFormat *format)
{
    const int fs = content.indexOf("%FS");
    if (fs < 0)
        return false;
    const int end = content.indexOf('*', fs);
    const int x = content.indexOf('X', fs);
    // Both digits must lie before the "*" that ends the statement, which also keeps the two reads
    // below within the content. "%FSLAX24Y24*%" gives 2 integer and 4 decimal digits.
    if (end < 0 || x < 0 || x + 2 >= end)
        return false;
    const char i = content[x + 1], d = content[x + 2];
    if (i < '0' || i > '9' || d < '0' || d > '9' || (i == '0' && d == '0'))
        return false;
    format->integerDigits = i - '0';
    format->decimalDigits = d - '0';
    // Without MO the layer is inch, as the Gerber reader takes it.
    format->units = content.contains("%MOMM") ? KDrillFormat::Metric : KDrillFormat::Inch;
    return true;
}

bool boardFormatBeside(const QString &drillPath, KDrillFormat *format)
{
    const QFileInfo drill(drillPath);
    const QString base = drill.baseName();
    // A name such as ".drl" has an empty base and would match other files whose names start with a
    // dot.
    if (base.isEmpty())
        return false;
    const QStringList &gerber = KDocumentManager::instance()->gerberSuffixes();
    // Sorted by name, so the same layer wins on each run when several state a format.
    const QFileInfoList siblings = drill.dir().entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &sibling : siblings) {
        if (sibling.baseName().compare(base, Qt::CaseInsensitive) != 0
            || !gerber.contains(sibling.suffix(), Qt::CaseInsensitive))
            continue;
        QFile file(sibling.filePath());
        // The format statements open the file.
        if (file.open(QIODevice::ReadOnly) && gerberNumberFormat(file.read(64 * 1024), format))
            return true;
    }
    return false;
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
        // Written as a negation so that a NaN radius is dropped too; a zero radius passes.
        if (!(r >= 0) || !std::isfinite(r))
            continue;
        KEntityHandle entity;
        const KTracePoint &s = path.points.first();
        if (path.points.size() == 1) {
            entity.reset(new KEntityCircle(s.x, s.y, r, 0, false));
        } else {
            const KTracePoint &e = path.points[1];
            // Two equal points give the angle 0, and the two half circles then close to a full
            // one.
            const double a = std::atan2(e.y - s.y, e.x - s.x);
            // The third number of a vertex is its bulge, where 1 is a counter-clockwise half
            // circle. A slot from (0, 0) to (10, 0) with r = 1 runs (0, -1), (10, -1), around the
            // end to (10, 1), back to (0, 1) and around to (0, -1).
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
