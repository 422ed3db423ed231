#pragma once

// Placing, merging and moving micro-joints and corner points; positions are
// fractions of the cut path's length.

#include "entities/KCutPath.h"
#include "entities/KEntity.h"

bool distributeMicroJoints(ManualMicroJointMap &map, bool byCount, int count, double interval, double jointLength,
                           double pathLength, double leadLength, double leadAngle, int leadType, bool avoid);
void mergeMicroJoints(ManualMicroJointMap &map, double pathLength);
void wrapMicroJoints(ManualMicroJointMap &map, double pathLength);
void shiftMicroJoints(ManualMicroJointMap &map, double b);
// Corner angle between the chords of two segments, degrees, measured on the
// side away from the leads; 180 when either segment is shorter than 0.001.
double cornerAngle(quint8 negative, quint8 clockwise, const KPathSegment &s1, const KPathSegment &s2);
void dedupeCornerPoints(KCornerMap &map, double pathLength);
void shiftCornerPoints(KCornerMap &map, double w);
