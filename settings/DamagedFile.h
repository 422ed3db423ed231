#pragma once

#include <QCoreApplication>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

// A file of the operator's that cannot be read at start. Before anything
// replaces it, it is kept beside itself as "<file>.damaged-<yyyyMMdd-hhmmss>"
// (moved aside, or copied when the readable rest stays in use), named in one
// box and logged. What is found before the log database opens is logged
// again into it once it does (logOpened), so the record outlives the terminal.
class DamagedFile
{
    Q_DECLARE_TR_FUNCTIONS(DamagedFile)

public:
    // Something stands at path: a file, a folder or a link, a dangling one too.
    static bool present(const QString &path);
    // "<path>.damaged-<stamp>", with "-2", "-3"... while that name is taken.
    static QString keptName(const QString &path);
    // Renames path aside to kept (keptName() when empty), and each companion
    // "<path><suffix>" that exists to "<kept><suffix>", so an SQLite journal
    // stays with its file. The kept name, empty when path could not be moved.
    static QString moveAside(const QString &path, const QStringList &companionSuffixes = {},
                             const QString &kept = QString());
    // A whole copy of path as kept (keptName() when empty), written through a
    // temporary file, so never cut. The kept name, empty when it failed.
    static QString keepCopy(const QString &path, const QString &kept = QString());

    // A settings file that does not read: moved aside, then one box and a log
    // line say so and that the program goes on with the defaults. False when
    // the file could not be moved (the box says that too).
    static bool setAside(const QString &path, const QString &reason);

    // Logs text as a warning; until logOpened() it is also kept for the log.
    static void log(const QString &text);
    // The log database is open: the texts logged before, once.
    static QStringList logOpened();

    // The one box of a damaged file with the single button "确定".
    static void tell(const QString &text);

    // Why a path that exists is no file to read ("不是文件", "文件为空");
    // empty when it is one.
    static QString fileProblem(const QString &path);
    // Why bytes are no JSON object (an array when array is set); empty when
    // they are one, which then goes into document.
    static QString jsonProblem(const QByteArray &bytes, bool array, QJsonDocument *document = nullptr);
};
