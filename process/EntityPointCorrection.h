#pragma once

#include <QPointF>

class KEntity;

// An entity point of the galvo-and-axis and block runs moved onto the located
// work: by the single-mark offset and rotation of the entity's module, or
// through its module's transform. A point that no located module covers keeps
// its drawn position. Reads the mark locator's results only; any thread.
QPointF correctEntityPoint(const QPointF &point, const KEntity &entity);
