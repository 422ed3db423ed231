#pragma once

#include "documents/KDrillTool.h"
#include "documents/KTrace.h"

#include <QMap>
#include <QVector>

// The holes and slots of an Excellon file: one straight point per hole, two
// per slot, each path with its tool number; and the tools by number.
struct KDrillData
{
    QVector<KTrace> paths;
    QMap<int, KDrillTool> tools;
};
