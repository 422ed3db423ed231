#pragma once

// The operator table of "data.db" read and written from outside the program
// (Python's sqlite3 module), and the shipped defaults file put beside the program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

namespace UserTable {

// Runs a Python script with the database's path as sys.argv[1]; its standard output.
inline QByteArray python(const QString &script, const QString &db = QStringLiteral("data.db"))
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, db});
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Every row of the user table in stored order: {"id", "username", "password"}.
inline QJsonArray rows()
{
    const QByteArray out = python(QStringLiteral(
        "import json, sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "rows = c.execute('select id, username, password from user').fetchall()\n"
        "print(json.dumps([{'id': r[0], 'username': r[1], 'password': r[2]} for r in rows]))\n"));
    return QJsonDocument::fromJson(out).array();
}

// The stored password of one row id ("" when there is none).
inline QString storedPassword(int id)
{
    QString password;
    for (const QJsonValue &row : rows())
        if (row.toObject().value(QStringLiteral("id")).toInt() == id)
            password = row.toObject().value(QStringLiteral("password")).toString();
    return password;
}

// One statement (with bound values given as Python literals in `args`) run from outside.
inline void execute(const QString &statement, const QString &args = QStringLiteral("()"))
{
    python(QStringLiteral("import sqlite3, sys\n"
                          "c = sqlite3.connect(sys.argv[1])\n"
                          "c.execute('''%1''', %2)\n"
                          "c.commit()\n")
               .arg(statement, args));
}

// The defaults file the program ships, put into the program folder.
inline void shipDefaults()
{
    const QString dir = qEnvironmentVariable("VARNOK_APP_DIR");
    ASSERT_FALSE(dir.isEmpty());
    QDir().mkpath(dir);
    QFile::remove(dir + QStringLiteral("/defaults.ini"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOK_DEFAULTS_INI), dir + QStringLiteral("/defaults.ini")));
}

// An initial password as shipped ("passwords/admin" ...).
inline QString shipped(const QString &key)
{
    return QSettings(QStringLiteral(VARNOK_DEFAULTS_INI), QSettings::IniFormat).value(key).toString();
}

} // namespace UserTable
