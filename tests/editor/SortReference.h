#pragma once

// The nine processing orders written the plain way: linear scans in place of
// every index, the band sweeps stepping one unit per pass, and the nesting
// step recursing level by level. The tests' oracle and the benchmark's
// reference. It reads boxes and points through the same keys as the editor
// and ends a sweep the same way once no band can reach what is left.

#include "entities/KEntity.h"

#include <QList>
#include <QString>

#include <string>
#include <vector>

namespace SortReference {

QList<KEntityHandle> sorted(const QList<KEntityHandle> &entities, int order, bool byLayer, bool noReverse);

// The nesting step alone.
QList<KEntityHandle> nested(const QList<KEntityHandle> &entities);

// What the tests compare: kind, box, start and end of every entity, groups by
// their members; a reversed copy differs from the entity it came from.
QString signature(const KEntityHandle &entity);
std::vector<std::string> signatures(const QList<KEntityHandle> &entities);

} // namespace SortReference
