#pragma once

#include <QMap>
#include <QString>

// The layer number of an imported layer name. A fixed map that is not empty is
// the only source (names it lacks give 0). Otherwise the automatic map hands
// out 1 to 16 in order of first request; later names give 0 and are not stored.
// Names compare exactly, case included.
int layerNumberOfName(const QMap<QString, int> &fixed, QMap<QString, int> &automatic, const QString &name);
