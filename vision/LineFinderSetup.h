#pragma once

#include <QString>

class HSLineFinder;

// Binds a line finder to the grey image "GrayImage" of view in the kit
// database of that handle, reading the locator's model ("Model") and its
// instances ("Instance Scene" of "Locator"), in picture pixels and degrees.
void setUpLineFinder(HSLineFinder &finder, int database, const QString &view, double minimumLinePercentage,
                     int polarityMode);
