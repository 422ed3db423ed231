#pragma once

#include "documents/KGerberData.h"
#include "entities/KEntity.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Reads a Gerber RS-274X file into a parsed image and turns that image into
// entities: flashes become aperture outlines, paths polylines through their
// points with arcs as bulges (the aperture width is not applied). Each Gerber
// layer name goes to one document layer.
class GerberFileInterface : public QObject
{
    Q_OBJECT

public:
    explicit GerberFileInterface(QObject *parent = nullptr);
    ~GerberFileInterface() override;

    // Reads the file into a new parsed image, which this object keeps. False
    // when the file cannot be opened or holds a fatal error.
    bool readFile(const QString &path);
    // The entities of the parsed image, in image, layer and trace order;
    // empty when no file was read.
    QList<KEntityHandle> toEntities() const;

    // The parsed image of the last readFile, or null.
    const KGerberData *data() const { return m_data.get(); }
    // What the last readFile had to assume, one translated line each.
    const QStringList &assumptions() const { return m_assumptions; }

    // The entity of one trace without its layer: a flash's aperture outline,
    // a path's polyline, or null when the trace gives nothing.
    static KEntityHandle traceEntity(const KTrace &trace, const QMap<int, KAperture> &apertures);
    // The outline of an aperture flashed at (x, y), or null. A circle,
    // rectangle or obround with a hole gives a group: the hole's outline,
    // then the aperture's.
    static KEntityHandle flashEntity(const KAperture &aperture, double x, double y);
    // The polyline through a path's points, arcs carried as bulges.
    static KEntityHandle pathEntity(const QVector<KTracePoint> &points);

private:
    static KEntityHandle outlineEntity(const KAperture &aperture, double x, double y);

    std::unique_ptr<KGerberData> m_data;
    QStringList m_assumptions;
};
