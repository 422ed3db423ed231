/*
 * Reads a drawing through KDrwInterface and matches RGB colours to the layer palette. The
 * converted entities stay in a local list until the last check has passed.
 */
#include "documents/DxfDwgImport.h"

#include "documents/KDrwInterface.h"
#include "documents/dxDataContainer.h"
#include "settings/KLayerDefaults.h"

#include <QFile>

#include <cstdlib>

bool importDxfDwg(const QString &path, QList<KEntityHandle> &out, KSkippedRecords *skipped)
{
    dxDataContainer container;
    KDrwInterface receiver;
    if (!receiver.fileImport(QFile::encodeName(path).constData(), &container))
        return false;
    const QList<KEntityHandle> entities = receiver.toEntities();
    // Handed over before the expansion check, so the caller gets it even when that check fails.
    if (skipped)
        *skipped = receiver.skipped();
    // A drawing cut short by the expansion limit is not a drawing read.
    if (receiver.expansionExceeded())
        return false;
    out += entities;
    return true;
}

int nearestLayerColor(int r, int g, int b)
{
    // 765 is 3 * 255, the largest possible distance. The strict comparison below lets the lower
    // index win a tie, and index 0 stands when nothing is nearer.
    int bestDistance = 765;
    int best = 0;
    for (int i = 0; i < defaultLayerColors.size(); ++i) {
        const QColor &c = defaultLayerColors.at(i);
        const int distance = std::abs(c.blue() - b) + std::abs(c.green() - g) + std::abs(c.red() - r);
        if (distance < bestDistance) {
            if (distance == 0)
                return i;
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
