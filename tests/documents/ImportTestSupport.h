#pragma once

// Helpers of the Gerber and Excellon import tests: files written to the test's
// own folder, the readers run over them, and the points they gave.

#include "documents/DrillImport.h"
#include "documents/GerberFileInterface.h"
#include "documents/KDocument.h"
#include "entities/KEntityPolyline.h"
#include "tests/support/VarnokTest.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVector>

#include <algorithm>
#include <clocale>
#include <memory>

namespace ImportTest {

// A Gerber file read from text (written as name in the work folder).
struct Gerber
{
    bool ok = false;
    std::unique_ptr<GerberFileInterface> file;

    const KGerberData &data() const { return *file->data(); }
    QList<KEntityHandle> entities() const { return file->toEntities(); }
    // The traces of every layer that hold points, in walk order.
    QVector<KTrace> traces() const
    {
        QVector<KTrace> out;
        for (const KGerberImage &image : data().images)
            for (const KGerberLayer &layer : image.layers)
                for (const KTrace &trace : layer.traces)
                    if (!trace.points.isEmpty())
                        out.append(trace);
        return out;
    }
    // The last point read (the end of the last trace that holds points).
    KTracePoint lastPoint() const
    {
        const QVector<KTrace> all = traces();
        return all.isEmpty() ? KTracePoint() : all.last().points.last();
    }
};

inline Gerber readGerberFile(const QString &path)
{
    Gerber g;
    g.file.reset(new GerberFileInterface);
    g.ok = g.file->readFile(path);
    return g;
}

inline Gerber readGerber(const QByteArray &text, const QString &name = QStringLiteral("test.gbr"))
{
    return readGerberFile(VarnokTest::writeFile(name, text));
}

// A drill file read with the dispatch's defaults; owns its data.
struct Drill
{
    bool ok = false;
    std::unique_ptr<KDrillData> data;
    QList<KEntityHandle> entities() const { return drillToEntities(data.get()); }
};

inline Drill readDrillPath(const QString &path)
{
    Drill d;
    KDrillData *raw = nullptr;
    d.ok = readDrillFile(raw, path, false, KDrillFormat());
    d.data.reset(raw);
    return d;
}

inline Drill readDrill(const QByteArray &text, const QString &name = QStringLiteral("test.drl"))
{
    return readDrillPath(VarnokTest::writeFile(name, text));
}

// A fixture from ../shared/fixtures/gerber, copied into the work folder under
// another name (the readers do not care, the dispatch picks by suffix).
inline QString copyFixture(const QString &relative, const QString &asName)
{
    QFile source(VarnokTest::sharedDir() + QStringLiteral("/fixtures/gerber/") + relative);
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    return VarnokTest::writeFile(asName, source.readAll());
}

inline QList<KPolylineVertex> verticesOf(const KEntityHandle &entity)
{
    const auto polyline = entity.dynamicCast<KEntityPolyline>();
    return polyline ? polyline->vertices() : QList<KPolylineVertex>();
}

// The document's entities by order number (without renumbering them).
inline QList<KEntityHandle> entitiesInOrder(const KDocument &document)
{
    QList<KEntityHandle> all = document.allEntities();
    std::stable_sort(all.begin(), all.end(),
                     [](const KEntityHandle &a, const KEntityHandle &b) { return a->order() < b->order(); });
    return all;
}

// Switches LC_NUMERIC to a comma locale for the scope; ok() is false when the
// locale is not generated on this machine.
class CommaLocale
{
public:
    CommaLocale()
        : m_previous(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, m_previous.constData()); }
    bool ok() const { return m_ok; }

private:
    QByteArray m_previous;
    bool m_ok = false;
};

// "s" reduced to the bits an entity kind stores, in the object and in every
// entity object nested in it.
inline QJsonValue persistedFlags(const QJsonValue &value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(persistedFlags(v));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        it.value() = persistedFlags(it.value());
    if (o.contains("t") && o.contains("s")) {
        const int t = o.value("t").toInt();
        quint32 mask = KEntity::LayerMask | KEntity::Negative | KEntity::Marker;
        if (t != KEntity::Group && t != KEntity::Hatch)
            mask |= KEntity::ModuleMask;
        o.insert("s", qint64(quint32(o.value("s").toInt()) & mask));
    }
    return o;
}

} // namespace ImportTest
