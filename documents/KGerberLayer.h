#pragma once

#include "documents/KTrace.h"

#include <QString>
#include <QVector>

// One layer (LN) of a Gerber image and the traces drawn on it.
struct KGerberLayer
{
    QString name; // at most 49 characters
    QVector<KTrace> traces;
};
