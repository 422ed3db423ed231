// Starts of the program over a data folder whose files do not read: each is
// named in its box, kept beside itself byte for byte and replaced by a sound
// one (the log database with the operators of the defaults file); a quit over
// a damaged store changes no file; the store's values outlive a damaged start
// and come back once the operator has repaired it.

#include "app/SQLiteList.h"

#include "LogTableSupport.h"
#include "ProgramRun.h"
#include "UserTableSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QStringList kFiles = {QStringLiteral("VarnokCut.db"), QStringLiteral("data.db"), QStringLiteral("Varnok.json"),
                            QStringLiteral("cursePoints.jcps"), QStringLiteral("recentFiles.dat")};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A program folder with the defaults file, started once: every file of its
// data folder written by the program itself, the recent files holding names
// of more than one byte per character.
class DamagedStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARNOK_DEFAULTS_INI), program.path(QStringLiteral("defaults.ini"))));
        const ProgramRun::Result first = program.run();
        ASSERT_TRUE(first.finished);
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        ASSERT_TRUE(writeBytes(data(QStringLiteral("recentFiles.dat")),
                               QStringLiteral("/home/op/零件.dxf|/home/op/板材.dxf").toUtf8()));
        for (const QString &file : kFiles) {
            sound.insert(file, bytesOf(data(file)));
            ASSERT_FALSE(sound.value(file).isEmpty()) << file.toStdString();
        }
    }

    QString data(const QString &file) const { return program.path(QStringLiteral("data/") + file); }

    // The files "<file>.damaged-*" beside it.
    QStringList kept(const QString &file) const
    {
        return QDir(program.path(QStringLiteral("data")))
            .entryList({file + QStringLiteral(".damaged-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // What the box naming the file begins with.
    QString box(const QString &file) const
    {
        if (file == QLatin1String("VarnokCut.db"))
            return QStringLiteral("BOX: 参数文件") + data(file);
        if (file == QLatin1String("data.db"))
            return QStringLiteral("BOX: 日志数据库") + data(file) + QStringLiteral("无法读取");
        return QStringLiteral("BOX: ") + data(file) + QStringLiteral("无法读取");
    }

    ProgramRun program;
    QMap<QString, QByteArray> sound;
};

QStringList tableNames(const QString &file)
{
    QStringList names;
    for (const QStringList &row : LogTable::rows(QStringLiteral("sqlite_master"), file))
        if (row.value(0) == QLatin1String("table"))
            names << row.value(1);
    return names;
}

// A table of an otherwise sound store with its JSON text cut in half.
void cutTable(const QString &store, const QString &table = QStringLiteral("VarnokDeviceParaData"))
{
    UserTable::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "t = c.execute('select jsonData from %1').fetchone()[0]\n"
                                     "c.execute('update %1 set jsonData = ?', (t[:len(t) // 2],))\n"
                                     "c.commit()\n")
                          .arg(table),
                      store);
}

} // namespace

// Each kind of damage on every file at once: a box per file, the file kept as
// it was, a sound file in its place, the box's text in the new log.
TEST_F(DamagedStart, EachFileThatDoesNotReadIsNamedKeptAndReplaced)
{
    QByteArray garbage;
    for (int i = 0; i < 3000; ++i)
        garbage += char((i * 151 + 7) % 256);
    struct Damage
    {
        const char *name;
        // The damaged bytes of a file from its sound ones; a null array makes a folder.
        std::function<QByteArray(const QString &file, const QByteArray &sound)> make;
        QStringList unharmed; // files this damage leaves readable: no box, kept in place
    };
    const Damage damages[] = {
        {"truncated",
         [](const QString &file, const QByteArray &bytes) {
             // The recent files cut inside a character.
             return file == QLatin1String("recentFiles.dat")
                 ? bytes.left(bytes.indexOf(QStringLiteral("材").toUtf8()) + 1)
                 : bytes.left(bytes.size() / 2);
         },
         {}},
        {"garbage", [&garbage](const QString &, const QByteArray &) { return garbage; }, {}},
        // An empty recent-file list is what the program writes for no names.
        {"empty", [](const QString &, const QByteArray &) { return QByteArray(""); },
         {QStringLiteral("recentFiles.dat")}},
        {"folder", [](const QString &, const QByteArray &) { return QByteArray(); }, {}},
        {"cut JSON in a sound store",
         [](const QString &file, const QByteArray &bytes) {
             if (file != QLatin1String("VarnokCut.db"))
                 return bytes;
             const QString copy = VarnokTest::rootDir() + QStringLiteral("/cut.db");
             QFile::remove(copy);
             writeBytes(copy, bytes);
             cutTable(copy);
             return bytesOf(copy);
         },
         {QStringLiteral("data.db"), QStringLiteral("Varnok.json"), QStringLiteral("cursePoints.jcps"),
          QStringLiteral("recentFiles.dat")}},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        QMap<QString, QByteArray> damaged;
        for (const QString &file : kFiles) {
            const QStringList earlier = kept(file) << file;
            for (const QString &old : earlier) {
                QDir(data(old)).removeRecursively();
                QFile::remove(data(old));
            }
            const QByteArray bytes = damage.make(file, sound.value(file));
            damaged.insert(file, bytes);
            if (bytes.isNull()) {
                ASSERT_TRUE(QDir().mkpath(data(file)));
                ASSERT_TRUE(writeBytes(data(file) + QStringLiteral("/inside"), "kept"));
            } else {
                ASSERT_TRUE(writeBytes(data(file), bytes));
            }
        }

        const ProgramRun::Result r = program.run();
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(ProgramRun::kWindowLine))) << r.err.toStdString();

        const QVector<QStringList> logRows = LogTable::rows(QStringLiteral("VarnokLog"), data(QStringLiteral("data.db")));
        for (const QString &file : kFiles) {
            SCOPED_TRACE(file.toStdString());
            if (damage.unharmed.contains(file)) {
                EXPECT_FALSE(r.err.contains(box(file))) << r.err.toStdString();
                EXPECT_TRUE(kept(file).isEmpty());
                continue;
            }
            EXPECT_EQ(r.err.count(box(file)), 1) << r.err.toStdString();
            const QStringList copies = kept(file);
            ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
            const QString copy = data(copies.first());
            if (damaged.value(file).isNull())
                EXPECT_EQ(bytesOf(copy + QStringLiteral("/inside")), QByteArray("kept"));
            else
                EXPECT_EQ(bytesOf(copy), damaged.value(file));
            int logged = 0;
            for (const QStringList &row : logRows)
                logged += row.value(3).startsWith(box(file).mid(5)) && row.value(3).contains(copy);
            EXPECT_EQ(logged, 1);
        }

        // Sound files in their places.
        EXPECT_EQ(tableNames(data(QStringLiteral("VarnokCut.db"))).size(), 7);
        EXPECT_EQ(tableNames(data(QStringLiteral("data.db"))).size(), 3);
        EXPECT_TRUE(QJsonDocument::fromJson(bytesOf(data(QStringLiteral("Varnok.json")))).object().contains("userSetting"));
        EXPECT_EQ(QJsonDocument::fromJson(bytesOf(data(QStringLiteral("cursePoints.jcps")))).array().size(), 17);
        // The operators of a new log database log in with the defaults file's first passwords.
        QVector<QStringList> users = LogTable::rows(QStringLiteral("user"), data(QStringLiteral("data.db")));
        ASSERT_EQ(users.size(), 3);
        for (const QStringList &user : users)
            EXPECT_TRUE(SQLiteList::passwordMatches(UserTable::shipped(SQLiteList::initialPasswordKey(user.value(0).toInt())),
                                                    user.value(2)))
                << user.value(1).toStdString();
    }
}

// A store whose file reads but one of whose tables holds a cut text: copied
// whole, only that table gets its defaults, the other tables keep the
// operator's values; after the operator repairs the copy and puts it back,
// the next start reads it without a box.
TEST_F(DamagedStart, StoreValuesOutliveADamagedStartAndComeBackRepaired)
{
    const QString store = data(QStringLiteral("VarnokCut.db"));
    // The operator's values: the program's title (the set-up file takes its
    // name) in table 0, a motor scale in table 1.
    UserTable::python(QStringLiteral("import json, sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "for table, section, key, value in (('VarnokHardwareParaData', 'hardwareConfig', 'titel', 'Schneidwerk'),\n"
                                     "        ('VarnokDeviceParaData', 'motorParameter', 'measurePrecisionX', 1234.5)):\n"
                                     "    d = json.loads(c.execute('select jsonData from ' + table).fetchone()[0])\n"
                                     "    d[section][key] = value\n"
                                     "    c.execute('update ' + table + ' set jsonData = ?', (json.dumps(d, indent=4),))\n"
                                     "c.commit()\n"),
                      store);
    const QString hardware = LogTable::rows(QStringLiteral("VarnokHardwareParaData"), store).value(0).value(1);
    ASSERT_TRUE(hardware.contains(QStringLiteral("Schneidwerk")));
    // The damage: table 0 cut.
    cutTable(store, QStringLiteral("VarnokHardwareParaData"));
    const QByteArray damaged = bytesOf(store);

    const ProgramRun::Result r = program.run();
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.count(box(QStringLiteral("VarnokCut.db")) + QStringLiteral("中的参数表无法读取：VarnokHardwareParaData（")),
              1)
        << r.err.toStdString();
    const QStringList copies = kept(QStringLiteral("VarnokCut.db"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(bytesOf(data(copies.first())), damaged);
    // Table 0 on its defaults (the title "Varnok"), table 1 as the operator left it.
    EXPECT_TRUE(QFile::exists(data(QStringLiteral("Varnok.json"))));
    EXPECT_FALSE(QFile::exists(data(QStringLiteral("Schneidwerk.json"))));
    const QJsonObject device = QJsonDocument::fromJson(
        LogTable::rows(QStringLiteral("VarnokDeviceParaData"), store).value(0).value(1).toUtf8()).object();
    EXPECT_EQ(device.value("motorParameter").toObject().value("measurePrecisionX").toDouble(), 1234.5);

    // The repair: the table's whole text into the copy, which goes back.
    const QString repaired = data(copies.first());
    ASSERT_TRUE(writeBytes(repaired + QStringLiteral(".text"), hardware.toUtf8()));
    UserTable::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "text = open(sys.argv[1] + '.text', encoding='utf-8').read()\n"
                                     "c.execute('update VarnokHardwareParaData set jsonData = ?', (text,))\n"
                                     "c.commit()\n"),
                      repaired);
    ASSERT_TRUE(QFile::remove(repaired + QStringLiteral(".text")));
    ASSERT_TRUE(QFile::remove(store));
    ASSERT_TRUE(QFile::rename(repaired, store));

    const ProgramRun::Result again = program.run();
    ASSERT_TRUE(again.finished) << again.err.toStdString();
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains(QStringLiteral("BOX: 参数文件"))) << again.err.toStdString();
    EXPECT_TRUE(QFile::exists(data(QStringLiteral("Schneidwerk.json")))) << "the title came back";
    const QJsonObject deviceAgain = QJsonDocument::fromJson(
        LogTable::rows(QStringLiteral("VarnokDeviceParaData"), store).value(0).value(1).toUtf8()).object();
    EXPECT_EQ(deviceAgain.value("motorParameter").toObject().value("measurePrecisionX").toDouble(), 1234.5);
}

// Quitting at the store's box: the program ends before any service, and not
// one file of the data folder changes.
TEST_F(DamagedStart, QuitOverADamagedStoreChangesNothing)
{
    for (const bool wholeFile : {false, true}) {
        SCOPED_TRACE(wholeFile ? "file" : "table");
        const QString store = data(QStringLiteral("VarnokCut.db"));
        if (wholeFile)
            ASSERT_TRUE(writeBytes(store, sound.value(QStringLiteral("VarnokCut.db")).left(5000)));
        else
            cutTable(store);
        const QMap<QString, QString> before = program.snapshot({QStringLiteral("data")});

        const ProgramRun::Result r = program.run(200, QStringLiteral("参数文件*=退出"));
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 255) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String(ProgramRun::kWindowLine)));
        EXPECT_EQ(r.err.count(QStringLiteral("BOX: ")), 1) << r.err.toStdString();
        EXPECT_EQ(r.err.count(box(QStringLiteral("VarnokCut.db"))), 1) << r.err.toStdString();
        EXPECT_EQ(program.snapshot({QStringLiteral("data")}), before);
    }
}
