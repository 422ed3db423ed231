#pragma once

// Helpers of the parameter tests: the store read from outside the program
// (Python's sqlite3 and json modules), and the property tables of the
// managers and back-ends.

#include "machineparams/VarnokFile.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMetaProperty>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace ParamTest {

// The store of this test's working folder with its seven tables, each holding
// an empty object, as the first run leaves it.
inline void createStore()
{
    VarnokFile::instance()->openDatabase();
    for (int i = 0; i < VarnokFile::TableCount; ++i)
        ASSERT_TRUE(VarnokFile::instance()->createTable(QStringLiteral("{}"), i));
}

// Runs a Python script with the store's path as sys.argv[1] and returns its
// standard output (the script prints JSON).
inline QJsonDocument python(const QString &script, const QString &dbPath = QStringLiteral("VarnokCut.db"))
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dbPath});
    p.waitForFinished(30000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out);
}

// The stored JSON object of one table ({} when the table or its row is missing).
inline QJsonObject storedTable(const QString &table)
{
    const QString script = QStringLiteral(
        "import sqlite3, sys, json\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "try:\n"
        "    rows = c.execute('select jsonData from %1').fetchall()\n"
        "except sqlite3.Error:\n"
        "    rows = []\n"
        "print(rows[0][0] if rows else '{}')\n").arg(table);
    return python(script).object();
}

// The stored text of a table, parsed by Python and typed member by member:
// {"key": "int" | "float" | "bool" | "str" | "list" | "dict"}.
inline QJsonObject storedTypes(const QString &table, const QString &section)
{
    const QString script = QStringLiteral(
        "import sqlite3, sys, json\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "o = json.loads(c.execute('select jsonData from %1').fetchone()[0])['%2']\n"
        "print(json.dumps({k: type(v).__name__ for k, v in o.items()}))\n").arg(table, section);
    return python(script).object();
}

// Records the property names of the notify signals in the order they arrive
// (moc-free: connected by index and dispatched in qt_metacall, as QSignalSpy does).
class SignalOrder : public QObject
{
public:
    explicit SignalOrder(QObject *source)
    {
        const QMetaObject *mo = source->metaObject();
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (!p.hasNotifySignal())
                continue;
            const int slot = QObject::staticMetaObject.methodCount() + m_names.size();
            m_names << QString::fromLatin1(p.name());
            QMetaObject::connect(source, p.notifySignalIndex(), this, slot, Qt::DirectConnection);
        }
    }
    QStringList names;

    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (id < m_names.size())
            names << m_names.at(id);
        return -1;
    }

private:
    QStringList m_names;
};

struct PropertyRow
{
    const char *name;
    const char *type;
};

// The object's own properties equal the rows: names, types, order, NOTIFY.
inline void expectProperties(const QObject &object, const std::vector<PropertyRow> &rows)
{
    const QMetaObject *mo = object.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), int(rows.size())) << mo->className();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QMetaProperty p = mo->property(mo->propertyOffset() + i);
        EXPECT_STREQ(p.name(), rows[i].name) << mo->className() << " #" << i;
        EXPECT_STREQ(p.typeName(), rows[i].type) << rows[i].name;
        EXPECT_TRUE(p.isWritable()) << rows[i].name;
        EXPECT_EQ(p.notifySignal().methodSignature(), QByteArray(rows[i].name) + "Changed()");
    }
}

// Rows "name type default" (type as the meta-object names it: int, bool,
// double, QString; a text default in double quotes, "-" for one computed at
// run time). The object's own properties equal the rows in order, each with
// its NOTIFY signal and initial value.
inline void expectPropertyTable(const QObject &object, const QString &table)
{
    std::vector<QByteArray> names;
    std::vector<QByteArray> types;
    std::vector<QString> defaults;
    for (const QString &line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 3)
            continue;
        names.push_back(cells.at(0).toLatin1());
        types.push_back(cells.at(1).toLatin1());
        defaults.push_back(cells.mid(2).join(QLatin1Char(' ')));
    }
    std::vector<PropertyRow> rows;
    for (size_t i = 0; i < names.size(); ++i)
        rows.push_back({names[i].constData(), types[i].constData()});
    expectProperties(object, rows);
    for (size_t i = 0; i < names.size(); ++i) {
        const QVariant value = object.property(names[i].constData());
        const QString &d = defaults[i];
        if (d == QLatin1String("-"))
            continue;
        if (types[i] == "QString")
            EXPECT_EQ(value.toString(), d.mid(1, d.size() - 2)) << names[i].constData();
        else if (types[i] == "bool")
            EXPECT_EQ(value.toBool(), d == QLatin1String("true")) << names[i].constData();
        else if (types[i] == "int")
            EXPECT_EQ(value.toInt(), d.toInt()) << names[i].constData();
        else
            EXPECT_EQ(value.toDouble(), d.toDouble()) << names[i].constData();
    }
}

// The warnings among the captured messages, in order.
inline QStringList warnings(const VarnokTest::MessageCapture &log)
{
    QStringList lines;
    for (const VarnokTest::LoggedMessage &m : log.messages())
        if (m.type == QtWarningMsg)
            lines << m.text;
    return lines;
}

} // namespace ParamTest
