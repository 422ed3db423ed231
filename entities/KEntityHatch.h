#pragma once

#include "entities/KEntity.h"
#include "entities/HatchGeneration.h"
#include "entities/KHatchParam.h"

#include <QJsonArray>
#include <QMutex>

#include <functional>

// Closed outlines filled with lines: boundary entities, eight fill passes and
// a lazily regenerated cache of the generated lines (flag CutPathDirty marks
// the cache stale). Drawing and cutting use flatten() in its place.
class KEntityHatch : public KEntity
{
public:
    static constexpr int paramCount = 8;
    // Chord and joining tolerance of every generation.
    static constexpr double hatchTolerance = 0.001;

    explicit KEntityHatch(const QList<KEntityHandle> &boundaries);

    int type() const override { return Hatch; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    void paint(QPainter *painter) override;
    void setLayer(int layer) override;
    QPointF startPoint() override;
    QPointF endPoint() override;
    void fromJson(const QJsonObject &object) override;
    bool isContainer() const override { return true; }
    QList<KEntityHandle> flattenChildren() const override;

    const QList<KEntityHandle> &boundaries() const { return m_boundaries; }
    QList<KHatchParam> hatchParams() const { return m_params; }
    // False (and nothing changes) when index is outside 0..7.
    bool setHatchParam(int index, const KHatchParam &param);

    // Boundaries and lines in the order the two switches give; regenerates first when stale.
    QList<KEntityHandle> flatten() const;
    // Regenerates the line cache when stale.
    void generateHatchLines() const;
    const QList<KEntityHandle> &hatchLines() const { return m_hatchLines; }

    bool enableContour = true;
    bool contourFirst = true;

    // The job-file "d" object and its reading; a null handle when "d" is not
    // an array of exactly one object. `decode` reads one boundary entity.
    QJsonObject dataToJson(QJsonObject (*encode)(const KEntityHandle &)) const;
    static KEntityHandle fromJsonData(const QJsonArray &d,
                                      const std::function<KEntityHandle(const QJsonObject &)> &decode);

private:
    template <typename F>
    KEntityHandle mapBoundaries(F f, double angleChange) const;

    QList<KEntityHandle> m_boundaries;
    QList<KHatchParam> m_params;
    mutable QList<KEntityHandle> m_hatchLines;
    mutable QMutex m_generateMutex;
};
