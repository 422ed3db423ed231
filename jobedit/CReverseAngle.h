#pragma once

#include "entities/KEntity.h"

#include <QObject>

// Automatic corner rounding (QML "reverseAngle"): every corner between two
// straight segments of a selected contour whose corner angle lies strictly
// inside a range gets a tangent arc of the given radius. GUI thread only.
class CReverseAngle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double maxAngle READ maxAngle WRITE setMaxAngle NOTIFY maxAngleChanged)
    Q_PROPERTY(double minAngle READ minAngle WRITE setMinAngle NOTIFY minAngleChanged)
    Q_PROPERTY(bool notChangeStartPt READ notChangeStartPt WRITE setNotChangeStartPt NOTIFY notChangeStartPtChanged)

public:
    explicit CReverseAngle(QObject *parent = nullptr);
    static CReverseAngle *instance();

    double radius() const { return m_radius; }
    void setRadius(double value);
    double maxAngle() const { return m_maxAngle; }
    void setMaxAngle(double value);
    double minAngle() const { return m_minAngle; }
    void setMinAngle(double value);
    bool notChangeStartPt() const { return m_notChangeStartPt; }
    void setNotChangeStartPt(bool value);

    // The entity's contour as a new polyline with its qualifying corners
    // rounded; it carries the entity's layer, flag bits and persisted user
    // data. Null when the entity has no cut-path segment (groups, texts, ...).
    static KEntityHandle roundContourCorners(const KEntityHandle &entity, double radius, double minAngle,
                                             double maxAngle, bool notChangeStart);
    // The corner angle in degrees, in [0, 360], where s1 ends and s2 starts;
    // below 180 for a convex corner of a counter-clockwise contour with both
    // flags clear. 180 when either segment is shorter than 0.001.
    static double contourCornerAngle(bool negative, bool clockwise, const KPathSegment &s1, const KPathSegment &s2);
    // The tangent arc of radius r between line s1 and the line s2 that follows
    // it; on success s1 loses its last and s2 its first tangent length. False,
    // with nothing changed, for a nearly straight corner (above 179 degrees),
    // a tangent length longer than either line, or parallel normals.
    static bool filletCorner(double radius, KPathSegment &s1, KPathSegment &s2, KPathSegment &arc);

public slots:
    // Replaces every selected entity that has a cut path by its rounded
    // contour, as one undo step "编辑" (pushed also for an empty selection).
    void selectReverseAngle(double radius, double minAngle, double maxAngle, bool notChangeStart);

signals:
    void radiusChanged();
    void maxAngleChanged();
    void minAngleChanged();
    void notChangeStartPtChanged();

private:
    double m_radius = 5;
    double m_maxAngle = 180;
    double m_minAngle = 0;
    bool m_notChangeStartPt = false;
};
