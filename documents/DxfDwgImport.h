#pragma once

#include "entities/KEntity.h"

class KSkippedRecords;

#include <QList>
#include <QString>

// Reads a DXF or DWG drawing and appends its model-space entities, converted,
// to out. False, with out unchanged, when the reader fails or the drawing
// asks for more block copies than the expansion limit allows.
// skipped, when given, gets what the drawing held that nothing draws.
bool importDxfDwg(const QString &path, QList<KEntityHandle> &out, KSkippedRecords *skipped = nullptr);

// The index of the layer colour nearest to (r, g, b), 0..255 each.
int nearestLayerColor(int r, int g, int b);
