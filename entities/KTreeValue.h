#pragma once

// The value type of the spatial index, without the index itself: headers that
// pass boxes and values around include this one and leave the R-tree, whose
// templates are costly to compile, to the sources that query it.

#include "entities/KEntity.h"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <utility>

using KTreePoint = boost::geometry::model::d2::point_xy<double>;
using KTreeBox = boost::geometry::model::box<KTreePoint>;
using KTreeValue = std::pair<KTreeBox, KEntityHandle>;

class KEntityTree;

// (min x, min y) to (max x, max y) of a rectangle given as two corners.
KTreeBox treeBox(double minX, double minY, double maxX, double maxY);

// The entity's bounding box as an index key. Coordinates that are not finite
// or beyond +-1e150 are pulled back so the tree's area arithmetic stays finite;
// the same entity always gives the same key, so it can be found and removed.
KTreeBox entityTreeBox(const KEntity &entity);
