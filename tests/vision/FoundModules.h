#pragma once

// Modules as the recognition leaves them, for the locator's tests.

#include "vision/MarkModule.h"

#include <QPointF>
#include <QTransform>

#include <vector>

// A module whose marks sit at theory and were found where actual maps them,
// all recognised.
inline MarkModule makeModule(int moduleNo, const std::vector<QPointF> &theory, const QTransform &actual)
{
    MarkModule module;
    module.moduleNo = moduleNo;
    module.status = QStringLiteral("[N]");
    module.markCount = int(theory.size());
    for (size_t i = 0; i < theory.size(); ++i) {
        const QPointF a = actual.map(theory[i]);
        module.marks[i] = {theory[i].x(), theory[i].y(), a.x(), a.y()};
        module.recognized[i] = true;
    }
    return module;
}
