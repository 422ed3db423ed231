#pragma once

#include "entities/KEntity.h"

#include <QColor>
#include <QList>
#include <QString>

// The AutoCAD Color Index number (1..255) nearest to colour in the sum of the
// channel differences; ties go to the lower number, black gives 7.
int colorToAci(const QColor &colour);

// Writes entities, in the order given, as an AC1015 DXF file with the layers
// "0" and "1" to "20". Containers are flattened; images, rectangles and custom
// entities are left out. The file is written beside the path and replaces it
// only when every byte reached the disk: false leaves an existing file as it was.
bool writeDxfFile(const QString &path, const QList<KEntityHandle> &entities);
