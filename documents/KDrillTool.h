#pragma once

#include <QtGlobal>

// A drill tool of an Excellon file: its diameter in millimetres and the feed,
// retract, speed and hit values as written (only the diameter is used).
struct KDrillTool
{
    double diameter = 0;
    qint32 feed = 0; // F
    qint32 retract = 0; // B
    qint32 speed = 0; // S
    qint32 hits = 0; // H
};
