/*
 * Keeps unreadable files from being lost and reports them. setAside() joins the steps: it renames
 * the file, words the outcome, logs it and then shows it. Log texts are also collected in a
 * shared, mutex-guarded list until logOpened() hands them over. The two problem functions return
 * an empty string for good input and otherwise the reason to report.
 */
#include "settings/DamagedFile.h"

#include "common/KInteraction.h"
#include "common/WholeFileWrite.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct EarlyLog
{
    QMutex mutex;
    bool opened = false;
    QStringList texts;
};

EarlyLog &earlyLog()
{
    static EarlyLog log;
    return log;
}

} // namespace

bool DamagedFile::present(const QString &path)
{
    // exists() follows links and is false for a dangling one, hence the second test.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString DamagedFile::keptName(const QString &path)
{
    const QString base = path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = base;
    // The first clash within one second yields "-2", the next "-3".
    for (int n = 2; present(name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

QString DamagedFile::moveAside(const QString &path, const QStringList &companionSuffixes, const QString &kept)
{
    const QString target = kept.isEmpty() ? keptName(path) : kept;
    if (present(target) || !QDir().rename(path, target))
        return QString();
    // A companion that cannot be renamed does not change the result; only the main file decides
    // it.
    for (const QString &suffix : companionSuffixes)
        if (present(path + suffix) && !present(target + suffix))
            QDir().rename(path + suffix, target + suffix);
    return target;
}

QString DamagedFile::keepCopy(const QString &path, const QString &kept)
{
    const QString target = kept.isEmpty() ? keptName(path) : kept;
    QFile file(path);
    if (present(target) || !file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = file.readAll();
    // A read that failed or came up short must not pass for a whole copy.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
        return QString();
    return writeWholeFile(target, bytes) ? target : QString();
}

bool DamagedFile::setAside(const QString &path, const QString &reason)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString kept = moveAside(path);
    const QString text = kept.isEmpty()
        ? tr("%1无法读取：%2。\n无法另存该文件，本次以默认设置运行。").arg(absolute, reason)
        : tr("%1无法读取：%2。\n原文件已另存为%3，以默认设置启动。").arg(absolute, reason, QFileInfo(kept).absoluteFilePath());
    log(text);
    tell(text);
    return !kept.isEmpty();
}

void DamagedFile::log(const QString &text)
{
    {
        EarlyLog &early = earlyLog();
        QMutexLocker lock(&early.mutex);
        // Once the log is open, texts are no longer collected here.
        if (!early.opened)
            early.texts << text;
    }
    // Outside the lock, so a message handler that calls back into this class does not deadlock.
    qWarning().noquote() << text;
}

QStringList DamagedFile::logOpened()
{
    EarlyLog &early = earlyLog();
    QMutexLocker lock(&early.mutex);
    // Set under the same lock that empties the list, so a text from another thread is either
    // handed over here or finds the log open.
    early.opened = true;
    QStringList texts;
    texts.swap(early.texts);
    return texts;
}

void DamagedFile::tell(const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Warning, QString(), text, {{QMessageBox::Ok, tr("确定")}});
}

QString DamagedFile::fileProblem(const QString &path)
{
    const QFileInfo info(path);
    // True for a folder and for a dangling link as well.
    if (!info.isFile())
        return tr("不是文件");
    if (info.size() == 0)
        return tr("文件为空");
    return QString();
}

QString DamagedFile::jsonProblem(const QByteArray &bytes, bool array, QJsonDocument *document)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return tr("JSON数据不完整：%1 (%2)").arg(error.errorString()).arg(error.offset);
    if (array ? !parsed.isArray() : !parsed.isObject())
        return array ? tr("JSON数据不是数组") : tr("JSON数据不是对象");
    // Written only on success; on a problem the caller's document stays as it was.
    if (document)
        *document = parsed;
    return QString();
}
