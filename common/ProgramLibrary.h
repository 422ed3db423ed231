#pragma once

// Loads a library of the platform's by its Windows name's stem, as the system
// loader finds a DLL: the program's folder first, then the library search
// path. The environment variable, when set, names another file instead (the
// simulators' layers, the tests). Null when nothing loads; the caller owns it.

#include <QString>

class QLibrary;

QLibrary *loadProgramLibrary(const QString &name, const char *variable);
