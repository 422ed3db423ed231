#pragma once

#include <QMap>
#include <QMetaType>

// A manual micro-joint: an uncut bridge at a relative position of the cut
// path, with the lead that restarts the cut after it.
struct ManualMicroJoint
{
    double mjLen = 0;
    double leadLen = 0;
    double leadAng = 0;
    unsigned leadType : 2;
    unsigned hasAvoid : 1;
    unsigned leadFailed : 1; // set by the lead check, never stored

    ManualMicroJoint() : leadType(0), hasAvoid(0), leadFailed(0) {}
    bool operator==(const ManualMicroJoint &o) const
    {
        return mjLen == o.mjLen && leadLen == o.leadLen && leadAng == o.leadAng && leadType == o.leadType
            && hasAvoid == o.hasAvoid && leadFailed == o.leadFailed;
    }
};

// Keyed by the relative position (0..1) of the joint along the cut path.
using ManualMicroJointMap = QMap<double, ManualMicroJoint>;
// Corner points: key and value both the relative position.
using KCornerMap = QMap<double, double>;

Q_DECLARE_METATYPE(ManualMicroJointMap)
