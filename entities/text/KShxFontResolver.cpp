/*
 * Turns a font name into the path of an existing file directly inside one folder. resolve() first
 * refuses names with path parts, then tries the exact name, and only then compares the folder's
 * entries without regard to case. The folder is a setting shared under a mutex, else an
 * environment variable, else a directory beside the program.
 */
#include "entities/text/KShxFontResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex s_mutex;
QString s_folder;
} // namespace

QString KShxFontResolver::fontFolder()
{
    {
        // The inner block releases the lock before the environment is read; the returned QString
        // is a copy, so callers need no lock.
        QMutexLocker lock(&s_mutex);
        if (!s_folder.isEmpty())
            return s_folder;
    }
    const QString env = qEnvironmentVariable("VARNOK_FONT_DIR");
    if (!env.isEmpty())
        return env;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/font");
}

void KShxFontResolver::setFontFolder(const QString &folder)
{
    QMutexLocker lock(&s_mutex);
    s_folder = folder;
}

bool KShxFontResolver::isBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // The colon is refused as well, since on Windows it can introduce a drive, as in
        // "C:a.shx".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0) || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

QString KShxFontResolver::resolve(const QString &folder, const QString &fontName)
{
    if (!isBareFileName(fontName) || folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString exact = dir.filePath(fontName);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable);
    for (const QString &entry : entries) {
        if (entry.compare(fontName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return QString();
}

QString KShxFontResolver::resolve(const QString &fontName)
{
    return resolve(fontFolder(), fontName);
}
