#pragma once

// Helpers of the DXF import tests: drawings written by ezdxf through
// /usr/bin/python3 (with ezdxf's own reading of them as JSON), hand-written
// DXF text, the importer run into a fresh document, and outline comparison.

#include "documents/KDocument.h"
#include "documents/KDxfImport.h"
#include "tests/support/VarnokTest.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace DxfTest {

// Runs the script with /usr/bin/python3 in the work folder; its standard
// output, or an empty array with a test failure when it did not succeed.
// The script starts with `import ezdxf, json, math` and `from ezdxf import
// path`, and may call world(e): ezdxf's world outline of a point, line, curve
// or polyline, flattened at 1e-4 (curves as at least 32 Bezier pieces a
// turn, polyline bulges through the exploded arcs: make_path gives a bulge one
// Bezier piece a quarter turn, 2.7e-4 of its radius off).
inline QByteArray python(const QByteArray &script)
{
    const QByteArray prelude = R"(import ezdxf, json, math
from ezdxf import path
def flat(p, tol=1e-4):
    return [[v.x, v.y] for v in p.flattening(tol)]
def chain(parts):
    pts = []
    for part in parts:
        if pts and math.dist(part[-1], pts[-1]) < math.dist(part[0], pts[-1]):
            part = part[::-1]
        pts += part if not pts else part[1:]
    return pts
def world(e):
    if e.dxftype() == 'POINT':
        return [[e.dxf.location.x, e.dxf.location.y]]
    if e.dxftype() in ('LWPOLYLINE', 'POLYLINE'):
        return chain([flat(path.make_path(v, segments=32)) for v in e.virtual_entities()])
    return flat(path.make_path(e, segments=32))
)";
    const QString file = VarnokTest::writeFile(QStringLiteral("script.py"), prelude + script);
    QProcess process;
    process.setWorkingDirectory(VarnokTest::workDir());
    process.start(QStringLiteral("/usr/bin/python3"), {file});
    const bool finished = process.waitForFinished(60000);
    const QByteArray err = process.readAllStandardError();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << err.constData();
    return process.readAllStandardOutput();
}

inline QJsonValue pythonJson(const QByteArray &script)
{
    return QJsonDocument::fromJson("{\"v\":" + python(script) + "}").object().value(QStringLiteral("v"));
}

// A closed rectangle w x h with its corner at (x, y), written by ezdxf into
// the work folder under name (once: a file already there is kept); its path.
inline QString rectangleFile(const QString &name, double x, double y, double w, double h)
{
    const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
    if (!QFile::exists(path))
        python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                              "doc.modelspace().add_lwpolyline([(%1, %2), (%3, %2), (%3, %4), (%1, %4)], "
                              "close=True)\ndoc.saveas('%5')\n")
                   .arg(x)
                   .arg(y)
                   .arg(x + w)
                   .arg(y + h)
                   .arg(path)
                   .toUtf8());
    EXPECT_TRUE(QFile::exists(path)) << name.toStdString();
    return path;
}

// A DXF text of the ENTITIES section holding the given records (group code
// and value lines, LF separated, without the section lines).
inline QByteArray entitiesSection(const QByteArray &records)
{
    return "0\nSECTION\n2\nENTITIES\n" + records + "0\nENDSEC\n0\nEOF\n";
}

// What one import gave: the document's entities in processing order.
struct Reading
{
    bool ok = false;
    bool failed = false;
    std::unique_ptr<KDocument> document{new KDocument};
    QList<KEntityHandle> entities;
};

inline Reading readContent(const QByteArray &content, const QByteArray &codec = QByteArray(),
                           qint64 expansionLimit = 0)
{
    Reading r;
    KDxfImport import(r.document.get());
    import.setTextCodec(codec);
    if (expansionLimit > 0)
        import.setExpansionLimit(expansionLimit);
    r.ok = import.readContent(content);
    import.commitEntities();
    r.failed = import.failed();
    r.entities = r.document->sortedEntities();
    return r;
}

inline Reading readFile(const QString &path, const QByteArray &codec = QByteArray())
{
    Reading r;
    KDxfImport import(r.document.get());
    import.setTextCodec(codec);
    r.ok = import.read(path);
    import.commitEntities();
    r.failed = import.failed();
    r.entities = r.document->sortedEntities();
    return r;
}

inline std::vector<QPointF> pointsOf(const QJsonValue &value)
{
    std::vector<QPointF> points;
    for (const QJsonValue &p : value.toArray())
        points.emplace_back(p.toArray().at(0).toDouble(), p.toArray().at(1).toDouble());
    return points;
}

inline double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

inline double distanceToPolyline(const QPointF &p, const std::vector<QPointF> &line)
{
    if (line.size() == 1)
        return std::hypot(p.x() - line[0].x(), p.y() - line[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return best;
}

// The larger of the two one-sided distances between the polylines' vertices
// and the other polyline.
inline double hausdorff(const std::vector<QPointF> &a, const std::vector<QPointF> &b)
{
    if (a.empty() || b.empty())
        return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (const QPointF &p : a)
        worst = std::max(worst, distanceToPolyline(p, b));
    for (const QPointF &p : b)
        worst = std::max(worst, distanceToPolyline(p, a));
    return worst;
}

inline double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

inline QList<double> paramsOf(const KEntityHandle &entity)
{
    return entity ? entity->params() : QList<double>();
}

} // namespace DxfTest
