#pragma once

#include "entities/KEntity.h"

#include <QVariant>

#include <utility>
#include <vector>

// The "MarkAdd" tags of the current drawing's layer-0 entities, taken before
// a mark reset clears them in place. When the drawing meant to replace that
// one does not open, restore() writes them back and rebuilds the mark
// modules from them, so the job on screen keeps its marks.
class KMarkTagBackup
{
public:
    KMarkTagBackup();
    void restore() const;

private:
    std::vector<std::pair<KEntityHandle, QVariant>> m_tags;
};
