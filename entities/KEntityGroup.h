/*
 * Declares a container that owns shared handles to its members and has no setter for the list, so
 * membership is fixed at construction. Code that needs the real geometry goes through
 * flattenChildren().
 */
#pragma once

#include "entities/KEntity.h"

// An ordered list of member entities moved, scaled, rotated and sheared as
// one; drawn and cut through its members.
class KEntityGroup : public KEntity
{
public:
    explicit KEntityGroup(const QList<KEntityHandle> &members);

    int type() const override { return Group; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    void setLayer(int layer) override;
    QPointF startPoint() override;
    QPointF endPoint() override;
    void fromJson(const QJsonObject &object) override;
    // Gives one level only: a nested group comes back as a group, not as its members.
    QList<KEntityHandle> flattenChildren() const override { return m_members; }
    bool isContainer() const override { return true; }

    const QList<KEntityHandle> &members() const { return m_members; }

private:
    // Defined in the .cpp file, so it can be instantiated only there.
    template <typename F>
    KEntityHandle mapMembers(F f) const;

    // Holds no null handles, because the constructor filters them out; the loops over members rely
    // on this.
    QList<KEntityHandle> m_members;
};
