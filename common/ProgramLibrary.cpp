/*
 * Tries the candidate paths in order, each with a QLibrary object of its own, and hands back the
 * first that loads.
 */
#include "common/ProgramLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

QLibrary *loadProgramLibrary(const QString &name, const char *variable)
{
    const QString configured = qEnvironmentVariable(variable);
    const QString file = configured.isEmpty() ? name : configured;
    QStringList candidates;
    // Only a bare file name is looked for here, and only once the application object exists, which
    // applicationDirPath() needs.
    if (QDir::isRelativePath(file) && !file.contains(QLatin1Char('/')) && QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + file;
    candidates << file;
    for (const QString &candidate : qAsConst(candidates)) {
        auto *lib = new QLibrary(candidate);
        if (lib->load())
            return lib;
        delete lib;
    }
    return nullptr;
}
