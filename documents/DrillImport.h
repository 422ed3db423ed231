#pragma once

#include "documents/KDrillData.h"
#include "documents/KDrillFormat.h"
#include "entities/KEntity.h"

#include <QList>
#include <QString>

// Reads an Excellon drill file. data receives a new KDrillData at once (also
// when the reading fails); the caller deletes it. False only when the file
// cannot be opened. formatGiven makes format replace the defaults (metric,
// leading zeros present, 3 and 3 digits) and the file's unit lines keep it.
bool readDrillFile(KDrillData *&data, const QString &path, bool formatGiven, const KDrillFormat &format);

// The entities of the drill data, all on layer 1: a circle of the tool's
// diameter per hole, the rounded outline of the tool's width per slot. Paths
// of undefined tools give nothing; no data gives an empty list.
QList<KEntityHandle> drillToEntities(const KDrillData *data);
