#pragma once

// The tables of "data.db" read from a connection of the test's own, and the
// file's change counter (one step per committed write transaction).

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "VarnokTest.h"

namespace LogTable {

// Every row of a table in stored order, each column as text.
inline QVector<QStringList> rows(const QString &table, const QString &file = QStringLiteral("data.db"))
{
    QVector<QStringList> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("select * from ") + table)) {
                while (query.next()) {
                    QStringList row;
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i).toString();
                    out << row;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return out;
}

// Statements run from the test's own connection (seeding, replacing tables).
inline bool execute(const QStringList &statements, const QString &file = QStringLiteral("data.db"))
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(file);
        ok = db.open();
        for (const QString &s : statements)
            ok = QSqlQuery(db).exec(s) && ok;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return ok;
}

// The database header's change counter (bytes 24 to 27, big-endian).
inline quint32 changeCounter(const QString &file = QStringLiteral("data.db"))
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = f.read(28);
    if (header.size() < 28)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(header.constData()) + 24;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// Ends the process when a guarded step has not returned within kHangBoundMs:
// a hang then fails the test instead of stalling the suite.
class Watchdog
{
public:
    explicit Watchdog(const char *what)
        : m_thread([this, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(kHangBoundMs), [this] { return m_finished; })) {
                  std::fprintf(stderr, "hang: %s did not return\n", what);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// While it lives, the working folder is one that no longer exists: "data.db"
// cannot even be made there, so the log database cannot open.
class GoneWorkingFolder
{
public:
    GoneWorkingFolder()
        : m_home(QDir::currentPath())
    {
        QDir().mkdir(QStringLiteral("gone"));
        m_entered = QDir::setCurrent(QStringLiteral("gone")) && QDir(m_home).rmdir(QStringLiteral("gone"));
    }
    ~GoneWorkingFolder() { QDir::setCurrent(m_home); }
    bool entered() const { return m_entered; }

private:
    QString m_home;
    bool m_entered = false;
};

} // namespace LogTable
