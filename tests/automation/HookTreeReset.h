#pragma once

// The program's one hook tree, built on a test's engine and put back to how
// building leaves it: no steps, every row shown, the fixed hook selected, no
// working hook file in the test's folder.

#include "automation/CustomProcess.h"
#include "automation/KPLCManager.h"

#include <QFile>
#include <QQmlEngine>

namespace HookTest {

inline void resetTree(KPLCManager *manager, QQmlEngine *engine)
{
    QFile::remove(QStringLiteral("temp.plcp"));
    manager->buildDefaultTree(engine);
    for (const QSharedPointer<CustomProcess> &entry : manager->processList) {
        entry->clearSteps();
        entry->setCurrentIndex(0);
        entry->setVisible(true);
        entry->param = 0.0;
    }
    manager->setCurrentIndex(1);
}

} // namespace HookTest
