#pragma once

#include "entities/KLeadLine.h"
#include "entities/ManualMicroJoint.h"
#include "entities/KPathSegment.h"

#include <QVariantMap>
#include <list>

// What building a processed path found out, beyond the path itself.
struct KTechnologyResult
{
    bool compensationFailed = false;
};

// The cut path of an entity: its segments in cutting order with the
// direction, closure and inner-contour bytes of the outline. A value type.
class KCutPath
{
public:
    KCutPath() = default;
    KCutPath(quint8 clockwise, quint8 closed, quint8 negative)
        : clockwise(clockwise), closed(closed), negative(negative)
    {
    }

    bool isEmpty() const { return segments.empty(); }
    int size() const { return int(segments.size()); }
    double length() const;
    double totalLength() const { return length(); }
    // Removes all segments; the three bytes stay.
    void clear() { segments.clear(); }

    // Offsets the path by v (positive enlarges a closed contour, whatever its
    // direction); false when the offset fails, the path then unchanged.
    bool compensateKerf(double v);
    // Every lead segment (0x08) in path order with its lead number.
    QList<KLeadLine> leadSegments() const;
    // Lead-out after the last segment: 1 line, 2 arc, 3 re-cut of the start (closed paths only).
    void appendLeadOut(int type, double angle, double length, bool laserOff);
    // Flags 0x40 on the leads with the given numbers (ascending path order).
    void markInvalidLeads(const QList<int> &numbers);
    // Splits the path at the joints and marks their spans laser-off; map
    // comes back merged (not wrapped). Joints near sharp corners with the
    // avoid bit are dropped from the cut.
    void cutMicroJointGaps(ManualMicroJointMap &map, double avoidAngle, double avoidLength);
    // cutMicroJointGaps driven by "mmj" and "mj" of the map (merged joints written back).
    void prepareMicroJoints(QVariantMap &userData);
    // Turns every laser-off run before a cutting segment into a jump and the
    // restart lead of the next joint.
    void applyMicroJoints(const ManualMicroJointMap &map);
    // Makes the path start at fraction b of its length (leads not counted).
    void rotateToStart(double b);
    void appendOvercut(double x);
    void cutGap(double x);
    void addRingCuts(bool laserOff, double loopLength, double maxAngleDegrees);
    void repeatPasses(int count);
    void insertCornerMarkers(const KCornerMap &map, double pathLength);
    // Runs the cutting technology of the user-data map on the path, in the
    // fixed order; normalisations are written back into the map.
    KTechnologyResult applyTechnology(QVariantMap &userData);

    std::list<KPathSegment> segments;
    quint8 clockwise = 0;
    quint8 closed = 0;
    quint8 negative = 0;
};

// Middle of the longest segment (the first of equal maxima) as a fraction of
// the path length; 0 for an empty path.
double longestSegmentMiddle(const KCutPath &path);
