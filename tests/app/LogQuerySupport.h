#pragma once

// Seeding "data.db" from a connection of the test's own, and a running log
// database for the query, clearing and export tests.

#include "app/SQLiteList.h"
#include "layers/CUserParaConfig.h"

#include "UserTableSupport.h"
#include "VarnokTest.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

namespace LogQuery {

// Inserts rows into a table in one transaction; each row holds every column.
inline void seed(const QString &table, const QVector<QStringList> &rows)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
        db.setDatabaseName(QStringLiteral("data.db"));
        ASSERT_TRUE(db.open());
        db.transaction();
        QSqlQuery query(db);
        for (const QStringList &row : rows) {
            QStringList marks;
            for (int i = 0; i < row.size(); ++i)
                marks << QStringLiteral("?");
            ASSERT_TRUE(query.prepare(QStringLiteral("insert into %1 values (%2)").arg(table, marks.join(','))));
            for (const QString &value : row)
                query.addBindValue(value);
            ASSERT_TRUE(query.exec());
        }
        db.commit();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
}

// A production row with the columns that matter here; the rest are fixed texts.
inline QStringList capRow(const QString &time, const QString &file, const QString &count, const QString &area)
{
    return {time, file, QStringLiteral("00:01:05"), count, QStringLiteral("10*20"), area,
            QStringLiteral("80"), QStringLiteral("20"), QStringLiteral("500"), QStringLiteral("2")};
}

class Database : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserTable::shipDefaults();
        CUserParaConfig::instance()->setLanguage(1);
        list.openDatabase();
    }
    void TearDown() override { list.closeDatabase(); }
    SQLiteList list;
};

} // namespace LogQuery
