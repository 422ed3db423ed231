#pragma once

#include "entities/KEntity.h"

#include <QStringList>

// The card's G-code lines that trace one entity from its start point: one
// line per straight move or arc; splines, ellipses and image rasters come as
// chunks of several commands written without separator. Kinds without their
// own lines (point, group, text, barcode, hatch, rectangle, custom) give an
// empty list. Stateless; any thread.
QStringList entityListToGCode(const KEntityHandle &entity);
