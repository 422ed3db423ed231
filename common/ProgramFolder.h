#pragma once

// The program's folder: where "StdCor.txt", "CorTable.txt", "Cnclog" and the
// archiver live. $VARNOK_APP_DIR overrides it (tests give every process its
// own), else it is the folder of the executable.

#include <QCoreApplication>
#include <QDir>
#include <QString>

inline QString programFolder()
{
    const QString overridden = qEnvironmentVariable("VARNOK_APP_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QCoreApplication::applicationDirPath();
}
