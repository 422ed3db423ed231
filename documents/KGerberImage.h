#pragma once

#include "documents/KGerberLayer.h"

#include <QString>
#include <QVector>

// One image (IN) of a Gerber file.
struct KGerberImage
{
    QString name; // at most 49 characters
    QVector<KGerberLayer> layers;
};
