#pragma once

#include "documents/KDrillData.h"
#include "documents/KDrillFormat.h"
#include "entities/KEntity.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads an Excellon drill file. data receives a new KDrillData at once (also
// when the reading fails); the caller deletes it. False only when the file
// cannot be opened. formatGiven makes format replace the defaults (metric,
// leading zeros present, 3 and 3 digits) and the file's unit lines keep it.
// Without formatGiven, what the file leaves unsaid is settled from its digit
// counts and tool sizes and, when given, boardFormat (the unit and digits of
// the board's Gerber layers); each assumption made is appended to assumptions
// as a translated line.
bool readDrillFile(KDrillData *&data, const QString &path, bool formatGiven, const KDrillFormat &format,
                   const KDrillFormat *boardFormat = nullptr, QStringList *assumptions = nullptr);

// The unit and digits stated by a Gerber layer of the same board beside the
// drill file: a file of the folder with the same name before its first "."
// and a Gerber suffix, whose FS gives the digits (inch without MO). False
// when there is none.
bool boardFormatBeside(const QString &drillPath, KDrillFormat *format);

// The unit and the X digits that a Gerber file's FS and MO state; false
// without FS.
bool gerberNumberFormat(const QByteArray &content, KDrillFormat *format);

// The entities of the drill data, all on layer 1: a circle of the tool's
// diameter per hole, the rounded outline of the tool's width per slot. Paths
// of undefined tools give nothing; no data gives an empty list.
QList<KEntityHandle> drillToEntities(const KDrillData *data);
