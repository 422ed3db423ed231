#pragma once

#include "documents/KAperture.h"
#include "documents/KGerberImage.h"

#include <QMap>
#include <QVector>

// A parsed Gerber file: its images with their layers and traces, and the
// apertures it defines (a later definition of a number replaces the earlier).
struct KGerberData
{
    QVector<KGerberImage> images;
    QMap<int, KAperture> apertures;
};
