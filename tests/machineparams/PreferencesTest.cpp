// The parameter store's first run with a legacy hardware file that does not
// hold a JSON object.

#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <gtest/gtest.h>

using ParamTest::warnings;

namespace {

// The store's tables dropped on the opener's connection, so the next
// createDefaultTables finds a new store.
void dropAllTables()
{
    for (int i = 0; i < VarnokFile::TableCount; ++i)
        QSqlQuery(QStringLiteral("drop table if exists ") + VarnokFile::tableName(i));
}

QJsonObject readTable(int index)
{
    QString text;
    VarnokFile::instance()->readJson(text, index);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// A legacy file that does not hold a JSON object is reported with the parser's
// error and the table takes the objects' values instead of an empty object.
TEST(Preferences, UnreadableLegacyFile)
{
    VarnokFile::instance()->openDatabase();
    const struct {
        QByteArray text;
        QString error; // fragment of the logged reason
    } rows[] = {
        {R"({"hardwareConfig": {)", QStringLiteral("unterminated object")},
        {"", QStringLiteral("illegal value")},
        {"[1, 2]", QStringLiteral("not a JSON object")},
        {QByteArray("\xff\xfe\x00garbage", 10), QString()},
    };
    for (const auto &row : rows) {
        dropAllTables();
        ASSERT_TRUE(readTable(0).isEmpty());
        VarnokTest::writeFile("HardwareConfig.json", row.text);
        VarnokTest::MessageCapture log;
        Preferences::instance()->createDefaultTables();
        const QStringList lines = warnings(log).filter(QStringLiteral("HardwareConfig.json解析失败："));
        ASSERT_EQ(lines.size(), 1) << row.text.constData() << warnings(log).join('\n').toStdString();
        EXPECT_TRUE(lines.at(0).contains(row.error)) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).endsWith(QLatin1Char(')'))) << lines.at(0).toStdString();
        const QJsonObject hardware = readTable(0).value("hardwareConfig").toObject();
        EXPECT_EQ(hardware.size(), 28);
        EXPECT_EQ(hardware.value("gpioInput").toArray().size(), 31);
        EXPECT_EQ(hardware.value("gpioOutput").toArray().size(), 21);
        EXPECT_EQ(hardware.value("gpioInputlevel").toArray().size(), 31);
    }
}
