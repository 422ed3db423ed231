/*
 * Starts the built program as a real process and judges it from outside, by its exit status, its
 * standard output and error, and the files found below the folder that ProgramRun resolves paths
 * in. Tests that need files beforehand write them first, then run the program to its end and
 * compare databases, logs and settings. A line on standard output shows that the window came up,
 * and message boxes are recognised by their BOX: lines on standard error. The last test does not
 * start the program but reads the executable's symbols and run path with nm and readelf.
 */
#include "LogTableSupport.h"
#include "ProgramRun.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString dayFile(int daysBack)
{
    // Counts back from today, so on 1 March 2023 dayFile(1) gives 20230228.txt.
    return QDate::currentDate().addDays(-daysBack).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

QStringList tableNames(const QString &file)
{
    QStringList names;
    // In sqlite_master the first column is the kind of object and the second its name, so indexes
    // and views drop out here. The sort below frees the expected lists from creation order; it is
    // case-sensitive, which puts "VarnokLog" before "user".
    for (const QStringList &row : LogTable::rows(QStringLiteral("sqlite_master"), file))
        if (row.value(0) == QLatin1String("table"))
            names << row.value(1);
    names.sort();
    return names;
}

bool touch(const QString &path)
{
    // QFile::open does not create missing parent folders, so they come first. If they cannot be
    // made, the open fails and the result is false.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("old day\n") > 0;
}

} // namespace

TEST(Program, FirstStartBuildsItsFoldersAndStoresAndExitsThroughTheGuardedClose)
{
    ProgramRun program;
    // Files of 91 and 89 days are laid on both sides of the log's age limit. The first kind must
    // be gone after the run and the second must still be there, so a limit moved past either one
    // shows.
    ASSERT_TRUE(touch(program.path(QStringLiteral("Log/MessageLog/") + dayFile(91))));
    ASSERT_TRUE(touch(program.path(QStringLiteral("Log/WarningLog/") + dayFile(91))));
    ASSERT_TRUE(touch(program.path(QStringLiteral("Log/MessageLog/") + dayFile(89))));

    const ProgramRun::Result r = program.run();
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Counted rather than searched for, so a window announced twice fails as well.
    EXPECT_EQ(r.out.count(QLatin1String(ProgramRun::kWindowLine)), 1) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("BOX: 软件是否要退出？"))) << r.err.toStdString();

    for (const char *folder : {"data", "data/layerParameter", "data/IndepLayerPara"})
        EXPECT_TRUE(QFileInfo(program.path(QLatin1String(folder))).isDir()) << folder;
    // Just the number of tables is fixed here; the two databases below are compared by name.
    EXPECT_EQ(tableNames(program.path(QStringLiteral("data/VarnokCut.db"))).size(), 7);
    // Opened by its bare name: in the data folder, not where the program was launched.
    EXPECT_EQ(tableNames(program.path(QStringLiteral("data/data.db"))),
              QStringList({QStringLiteral("CapLog"), QStringLiteral("VarnokLog"), QStringLiteral("user")}));
    EXPECT_FALSE(QFile::exists(VarnokTest::workDir() + QStringLiteral("/data.db")));
    EXPECT_EQ(tableNames(program.path(QStringLiteral("data/VarnokVision.db"))),
              QStringList({QStringLiteral("contour"), QStringLiteral("model")}));
    EXPECT_TRUE(QFileInfo(program.path(QStringLiteral("vision"))).isDir());

    // Today's files prove that both logs were opened in this run, which keeps the checks for
    // removed files from passing merely because logging never started.
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("Log/MessageLog/") + dayFile(0))));
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("Log/WarningLog/") + dayFile(0))));
    EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("Log/MessageLog/") + dayFile(91))));
    EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("Log/WarningLog/") + dayFile(91))));
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("Log/MessageLog/") + dayFile(89))));

    // The store's first-run warnings come before the log handler: on the
    // terminal, not in the log table.
    EXPECT_TRUE(r.err.contains(QStringLiteral("HardwareConfig.json"))) << r.err.toStdString();
    // The columns of a row are joined so that the file name is found in whichever column it might
    // stand.
    for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog"), program.path(QStringLiteral("data/data.db"))))
        EXPECT_FALSE(row.join(QLatin1Char(' ')).contains(QStringLiteral("HardwareConfig.json")));

    // Written at exit.
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("data/cursePoints.jcps"))));
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("data/Varnok.json"))));
}

TEST(Program, SecondInstanceLeavesTheRunningOneAndItsFilesAlone)
{
    ProgramRun program;
    // Started with -1 this instance stays up until it is killed below, while the starts with 0 in
    // the later race end by themselves.
    auto first = program.start(-1);
    QString firstOut;
    ASSERT_TRUE(ProgramRun::waitForWindow(*first, firstOut)) << first->readAllStandardError().toStdString();
    // Past the first one's start-up writes: its files stay as they are for a
    // second (a checked build on a loaded machine takes long for them).
    const QStringList watched = {QStringLiteral("data"), QStringLiteral("Log")};
    QMap<QString, QString> before = program.snapshot(watched);
    QElapsedTimer settling;
    settling.start();
    // Two snapshots taken 1.5 seconds apart must be equal before the second instance may start. If
    // the time bound ends the loop instead, the older snapshot stays in "before", so writes still
    // going on show up as changes further down.
    for (;;) {
        QThread::msleep(1500);
        const QMap<QString, QString> now = program.snapshot(watched);
        if (now == before || settling.elapsed() > ProgramRun::kStartBoundMs)
            break;
        before = now;
    }
    // Two empty snapshots are equal too and would end the loop at once, leaving the comparison
    // below with nothing to compare.
    ASSERT_FALSE(before.isEmpty());

    const ProgramRun::Result second = program.run();
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.status, QProcess::NormalExit);
    // The system hands on just the low eight bits of an exit code, so -1 arrives as 255.
    EXPECT_EQ(second.exitCode, 255); // -1
    EXPECT_TRUE(second.err.contains(QStringLiteral("BOX: 应用程序已经启动！"))) << second.err.toStdString();
    EXPECT_FALSE(second.out.contains(QLatin1String(ProgramRun::kWindowLine)));
    QStringList changed;
    // Two passes are needed: the first finds files that are new or altered, as a key unknown to
    // "before" yields an empty string there, and the second finds files that have vanished.
    const QMap<QString, QString> after = program.snapshot(watched);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    EXPECT_TRUE(changed.isEmpty()) << changed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // The kernel frees the guard of a killed program.
    first->kill();
    // The third start has to wait until the killed process is really gone, since until then the
    // guard may still be held.
    ASSERT_TRUE(first->waitForFinished(ProgramRun::kStartBoundMs));
    const ProgramRun::Result third = program.run();
    ASSERT_TRUE(third.finished);
    EXPECT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_TRUE(third.out.contains(QLatin1String(ProgramRun::kWindowLine)));
}

TEST(Program, OfTwoSimultaneousStartsExactlyOnePasses)
{
    ProgramRun program;
    // Which process wins depends on timing, so the race is repeated. The trials share one program
    // folder, so from the second on the program starts over the files of the trial before.
    for (int trial = 0; trial < 10; ++trial) {
        QElapsedTimer clock;
        clock.start();
        // Nothing is waited for between the two starts, which is what makes them overlap. Both are
        // then finished against the one clock started before them.
        auto a = program.start(0);
        auto b = program.start(0);
        const ProgramRun::Result ra = ProgramRun::finish(*a, clock);
        const ProgramRun::Result rb = ProgramRun::finish(*b, clock);
        ASSERT_TRUE(ra.finished && rb.finished) << "trial " << trial;
        int passed = 0;
        // Either process may win, so the window line decides which expectations apply: the winner
        // exits with 0, the loser with 255 and the message that the program is already running.
        // The count below rules out both two winners and none.
        for (const ProgramRun::Result &r : {ra, rb}) {
            if (r.out.contains(QLatin1String(ProgramRun::kWindowLine))) {
                ++passed;
                EXPECT_EQ(r.exitCode, 0) << "trial " << trial << r.err.toStdString();
            } else {
                EXPECT_EQ(r.exitCode, 255) << "trial " << trial << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("BOX: 应用程序已经启动！"))) << "trial " << trial;
            }
        }
        EXPECT_EQ(passed, 1) << "trial " << trial;
    }
}

TEST(Program, StartsWithAHookFileInItsDataFolderAndLeavesItAsItWas)
{
    // The hook tree reads the working hook file at start and writes it only
    // when the operator saves; a damaged one is passed over in silence.
    const QByteArray files[] = {
        "{\n    \"文件开始\": [\n        {\n            \"name\": \"开光闸\",\n            \"value\": 1.5\n        }\n    ]\n}\n",
        QByteArray("{\"文件开始\": [{\"name\": \"开光闸\", \"value\": ") + QByteArray(4096, '['),
    };
    // The first content is well formed, the second breaks off in 4096 opened and never closed
    // brackets, which also strains a parser that recurses. Each gets a ProgramRun of its own.
    for (const QByteArray &content : files) {
        ProgramRun program;
        const QString hooks = program.path(QStringLiteral("data/temp.plcp"));
        // The file has to be there before the first start, so the test makes the data folder that
        // the program would otherwise make.
        QDir().mkpath(QFileInfo(hooks).path());
        QFile file(hooks);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
        // Closing flushes the buffered bytes; without it the program could read an empty or
        // partial file.
        file.close();

        const ProgramRun::Result r = program.run();
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count(QLatin1String(ProgramRun::kWindowLine)), 1) << r.out.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("PLC"))) << r.err.toStdString();
        QFile after(hooks);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Compared byte for byte, so rewriting the same hooks in another layout would count as a
        // change too.
        EXPECT_EQ(after.readAll(), content);
    }
}

TEST(Program, RootDocumentWithoutAWindowEndsTheProgramAfterItsShutdown)
{
    ProgramRun program;
    // A module of the window's imports, found first in the program's import
    // path, whose plugin does not exist.
    // (Versioned folder names are searched before the plain one.)
    for (const char *folder : {"QtQuick/Window.2.15", "QtQuick/Window.2", "QtQuick/Window"}) {
        const QString qmldir = program.path(QStringLiteral("qml/") + QLatin1String(folder) + QStringLiteral("/qmldir"));
        QDir().mkpath(QFileInfo(qmldir).path());
        QFile module(qmldir);
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        // A qmldir that names a plugin ties the import to loading that library. As the library
        // cannot be found, the import fails and with it the document that needs it.
        module.write("module QtQuick.Window\nplugin varnokmissingwindowplugin\n");
    }

    const ProgramRun::Result r = program.run();
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, QProcess::NormalExit);
    // A refused second instance exits with 255 as well, but it leaves the files alone; the curve
    // file checked below tells the two endings apart.
    EXPECT_EQ(r.exitCode, 255) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String(ProgramRun::kWindowLine)));
    // The shutdown steps ran: the curves are written only there, and the log
    // database was closed (its tables are complete).
    EXPECT_TRUE(QFile::exists(program.path(QStringLiteral("data/cursePoints.jcps"))));
    // The three are CapLog, VarnokLog and user, compared by name in the first test.
    EXPECT_EQ(tableNames(program.path(QStringLiteral("data/data.db"))).size(), 3);
}

TEST(Program, ExportsTheInterpolationAndFindsTheCardLibraryBesideItself)
{
    const QString program = QStringLiteral(VARNOK_PROGRAM_PATH);
    QProcess nm;
    // The option -D reads the dynamic symbol table, -C turns the names back into C++ signatures,
    // and --defined-only leaves out what the program merely imports. What remains is what a
    // library loaded later can bind to.
    nm.start(QStringLiteral("nm"), {QStringLiteral("-DC"), QStringLiteral("--defined-only"), program});
    ASSERT_TRUE(nm.waitForFinished(ProgramRun::kStartBoundMs));
    const QString symbols = QString::fromLatin1(nm.readAllStandardOutput());
    for (const char *member : {"KInterpolation::KInterpolation(double, double, double, double, double)",
                               "KInterpolation::operator=(KInterpolation const&)",
                               "KInterpolation::operator=(KInterpolation&&)", "KInterpolation::solve(",
                               "bool const&)"})
        EXPECT_TRUE(symbols.contains(QLatin1String(member))) << member;
    // The letter T marks a global symbol in the code section, and two of them mean that both
    // overloads of solve are exported.
    EXPECT_EQ(symbols.count(QStringLiteral("T KInterpolation::solve(")), 2);

    // An old-style run path: the card library is loaded with dlopen, which
    // does not search a DT_RUNPATH of the executable.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    ASSERT_TRUE(readelf.waitForFinished(ProgramRun::kStartBoundMs));
    const QString dynamic = QString::fromLatin1(readelf.readAllStandardOutput());
    // The match includes readelf's column spacing. The loader replaces $ORIGIN with the folder of
    // the executable, which is why the card library must lie in that same folder, as the last
    // check demands.
    EXPECT_TRUE(dynamic.contains(QStringLiteral("(RPATH)              Library rpath: [$ORIGIN]"))) << dynamic.toStdString();
    // A RUNPATH entry would make the loader ignore the RPATH beside it.
    EXPECT_FALSE(dynamic.contains(QStringLiteral("(RUNPATH)")));
    EXPECT_FALSE(dynamic.contains(QStringLiteral("VarnokInterpolation"))) << "its own revision, not the library's";
    EXPECT_EQ(QFileInfo(QStringLiteral(PELCARD_LIBRARY_PATH)).absolutePath(), QFileInfo(program).absolutePath());
}
