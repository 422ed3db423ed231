#pragma once

#include "entities/KEntity.h"
#include "geometry/MarkTransformContext.h"
#include "vision/MarkPoint.h"
#include "vision/ModuleResult.h"

#include <QList>
#include <QString>
#include <array>

// The marks of one module and what locating them produced. A plain value:
// copying a module copies its marks, results and the four transform contexts
// (each copy owns its own multi-precision numbers); entity handles are shared.
struct MarkModule
{
    static constexpr int kMaxMarks = 800;

    int moduleNo = 0;
    // "[N]" not located, "[Y]" located within the allowed expansion, "[B]" beyond it.
    QString status;
    int markCount = 0;
    std::array<bool, kMaxMarks> recognized {};
    std::array<MarkPoint, kMaxMarks> marks {};
    // Row of each mark in the locating table.
    std::array<int, kMaxMarks> markRow {};
    // The mark entities, in mark order.
    QList<KEntityHandle> entities;
    // 0: platform 1 (and cut head 1 in the dual-head mode), 1: platform 2.
    std::array<ModuleResult, 2> results {};
    // 0: platform 1 / cut head 1, 1: platform 2, 2: cut head 2, 3: unused.
    std::array<MarkTransformContext, 4> transforms;
};
