// The coil task list file: the table written to and read from
// "CapAutoProcessFile.dat" in the program folder, paths holding "," and "=",
// failed writes, and the list saved at exit.

#include "app/CapFileTableModel.h"
#include "app/ServiceSteps.h"
#include "automation/CapPara.h"
#include "common/ProgramFolder.h"

#include "ProgramRun.h"
#include "SimulatedMachine.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <gtest/gtest.h>

namespace {

CapFileTableModel *table()
{
    return CapFileTableModel::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeList(const QByteArray &bytes)
{
    QDir().mkpath(programFolder());
    QFile file(CapPara::taskListPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every row as its six texts.
QList<QStringList> rows()
{
    QList<QStringList> out;
    for (int r = 0; r < table()->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << table()->getData(r, c);
        out << row;
    }
    return out;
}

const QByteArray kTwoRows = "FileName=D:/jobs/a.dxf,CountAll=10,Pluse=4,WHSize=300*200,Area=0.240,\r\n"
                            "FileName=/home/op/b.vkc,CountAll=6,Pluse=6,WHSize=120.5*80,Area=0.113,\r\n";

class CoilTaskList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(programFolder());
        QFile::remove(CapPara::taskListPath());
        table()->clear();
        para()->resetInitDialog();
    }
    void TearDown() override
    {
        table()->clear();
        QFile::remove(CapPara::taskListPath());
        para()->resetInitDialog();
    }
    void appendTwoRows()
    {
        table()->append("1", "D:/jobs/a.dxf", "10", "4", "300*200", "0.240");
        table()->append("2", "/home/op/b.vkc", "6", "6", "120.5*80", "0.113");
    }
};

} // namespace

TEST_F(CoilTaskList, TableIsWrittenLineByLineAndReadBackNumbered)
{
    EXPECT_EQ(CapPara::taskListPath(), qEnvironmentVariable("VARNOK_APP_DIR") + "/CapAutoProcessFile.dat");
    appendTwoRows();
    ASSERT_TRUE(para()->writeTaskList());
    EXPECT_EQ(contents(CapPara::taskListPath()), kTwoRows);

    table()->clear();
    table()->append("9", "left over", "1", "1", "1*1", "0.001");
    ASSERT_TRUE(para()->loadTaskList());
    const QList<QStringList> expected = {{"1", "D:/jobs/a.dxf", "10", "4", "300*200", "0.240"},
                                         {"2", "/home/op/b.vkc", "6", "6", "120.5*80", "0.113"}};
    EXPECT_EQ(rows(), expected);

    // An empty table gives an empty file, and that an empty table.
    table()->clear();
    ASSERT_TRUE(para()->writeTaskList());
    EXPECT_EQ(contents(CapPara::taskListPath()), QByteArray());
    table()->append("1", "x", "1", "1", "1*1", "0.001");
    EXPECT_TRUE(para()->loadTaskList());
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST_F(CoilTaskList, LinesAreCountedAlsoWhenSkippedAndAMissingFileKeepsTheTable)
{
    writeList("FileName=a.dxf,CountAll=1,Pluse=1,WHSize=10*10,Area=0.001,\r\n"
              "FileName=b.dxf,CountAll=2,Pluse=2,WHSize=20*20,Area=0.002\r\n" // no final comma: five pieces
              "FileName=c.dxf,CountAll=3,Pluse=3,WHSize=30*30,Area=0.003,"); // no line end at the end
    ASSERT_TRUE(para()->loadTaskList());
    const QList<QStringList> expected = {{"1", "a.dxf", "1", "1", "10*10", "0.001"},
                                         {"3", "c.dxf", "3", "3", "30*30", "0.003"}};
    EXPECT_EQ(rows(), expected);

    QFile::remove(CapPara::taskListPath());
    EXPECT_FALSE(para()->loadTaskList());
    EXPECT_EQ(rows(), expected);
}

// Paths may hold "," and "=": the path is everything up to the last
// ",CountAll="; a line of another shape is read piece by piece.
TEST_F(CoilTaskList, PathsWithCommasAndEqualSignsReadBackUnchanged)
{
    table()->append("1", "/jobs/a,b=c.dxf", "10", "4", "300*200", "0.240");
    table()->append("2", "/jobs/x,CountAll=1,y.dxf", "2", "1", "5*5", "0.000");
    table()->append("3", "C:/新建 文件夹/零件=1.dxf", "8", "8", "1*2", "0.010");
    ASSERT_TRUE(para()->writeTaskList());
    const QList<QStringList> written = rows();
    ASSERT_TRUE(para()->loadTaskList());
    EXPECT_EQ(rows(), written);

    const struct
    {
        const char *line;
        QStringList values; // empty: skipped
    } cases[] = {
        {"FileName=/a,b.dxf,CountAll=1,Pluse=0,WHSize=1*2,Area=0.5,\r\n", {"/a,b.dxf", "1", "0", "1*2", "0.5"}},
        {"FileName=/a.dxf,CountAll=1,Pluse=0,WHSize=1*2,Area=0.5,extra,\r\n", {"/a.dxf", "1", "0", "1*2", "0.5"}},
        // Not in the written shape: the first five pieces, each after its last "=".
        {"File=/a=b,Total=3,4,Size=9*9,Area=1,\r\n", {"b", "3", "4", "9*9", "1"}},
        {"FileName=/a.dxf,Count=1,Pluse=0,WHSize=1*2,Area=0.5,\r\n", {"/a.dxf", "1", "0", "1*2", "0.5"}},
        {"FileName=/a,b.dxf,CountAll=1,Pluse=0,WHSize=1*2,Area=0.5\r\n", {}},
        {"FileName=/a.dxf,CountAll=1,Pluse=0\r\n", {}},
        {"\r\n", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        QStringList values;
        EXPECT_EQ(CapPara::parseTaskLine(QString::fromUtf8(c.line), &values), !c.values.isEmpty());
        EXPECT_EQ(values, c.values);
    }

    // Another editor's byte order mark does not hide the first row.
    writeList("\xEF\xBB\xBF" "FileName=a.dxf,CountAll=1,Pluse=1,WHSize=10*10,Area=0.001,\r\n");
    ASSERT_TRUE(para()->loadTaskList());
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "a.dxf", "1", "1", "10*10", "0.001"}}));
}

TEST_F(CoilTaskList, AWriteThatCannotReplaceTheFileFailsAndSaysWhere)
{
    ASSERT_TRUE(QDir().mkpath(CapPara::taskListPath()));
    appendTwoRows();
    VarnokTest::MessageCapture log;
    EXPECT_FALSE(para()->writeTaskList());
    EXPECT_TRUE(log.contains(QStringLiteral("卷料任务列表保存失败：") + CapPara::taskListPath()))
        << log.texts().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(CapPara::taskListPath()).isDir());

    // At exit the table is emptied all the same.
    para()->saveTaskList();
    EXPECT_EQ(table()->rowCount(), 0);
    QDir(CapPara::taskListPath()).removeRecursively();
}

TEST(CoilTaskListChild, WritesUnderFileSizeLimit)
{
    const QString folder = qEnvironmentVariable("VARNOK_COIL_LIST_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by CoilTaskList.AWriteCutShortKeepsThePreviousList";
    std::signal(SIGXFSZ, SIG_IGN);
    qputenv("VARNOK_APP_DIR", folder.toUtf8());
    for (int r = 1; r <= 200; ++r)
        table()->append(QString::number(r), QStringLiteral("/jobs/long/path/file%1.dxf").arg(r), "10", "4",
                        "300*200", "0.240");
    VarnokTest::MessageCapture log;
    EXPECT_FALSE(para()->writeTaskList());
    EXPECT_TRUE(log.contains(QStringLiteral("卷料任务列表保存失败：") + folder + "/CapAutoProcessFile.dat"));
    table()->clear();
}

TEST_F(CoilTaskList, AWriteCutShortKeepsThePreviousList)
{
    writeList(kTwoRows);
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("CoilTaskListChild.WritesUnderFileSizeLimit",
                                                 kTwoRows.size() + 512, "VARNOK_COIL_LIST_CHILD", programFolder()),
              QString());
    EXPECT_EQ(contents(CapPara::taskListPath()), kTwoRows);
}

// At exit: written into the program folder after the log files close and
// before the log database does, then the table is empty. A list that was
// never read back this run is only in its file: an empty table keeps it.
TEST_F(CoilTaskList, ExitWritesTheQueueBeforeTheTableEmpties)
{
    QStringList steps;
    for (const ServiceSteps::Row &row : ServiceSteps::shutdown())
        steps << QLatin1String(row.step);
    const int at = steps.indexOf("13");
    ASSERT_GE(at, 1) << steps.join(' ').toStdString();
    EXPECT_EQ(steps.at(at - 1), QStringLiteral("12"));
    EXPECT_EQ(steps.at(at + 1), QStringLiteral("14"));

    writeList(kTwoRows);
    para()->saveTaskList();
    EXPECT_EQ(contents(CapPara::taskListPath()), kTwoRows) << "nothing was restored, nothing queued";

    para()->beginInitDialog(); // restored, then emptied by the operator
    para()->saveTaskList();
    EXPECT_EQ(contents(CapPara::taskListPath()), QByteArray());
    para()->resetInitDialog();

    SimulatedMachine machine; // the card the machine rows open
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    appendTwoRows();
    ServiceSteps::runShutdown();
    EXPECT_EQ(contents(CapPara::taskListPath()), kTwoRows);
    EXPECT_EQ(table()->rowCount(), 0);
}

TEST(CoilTaskListProgram, ARunThatNeverOpenedTheQueueKeepsTheSavedList)
{
    ProgramRun program(QStringLiteral("coillist"));
    const QString path = program.path(QStringLiteral("CapAutoProcessFile.dat"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTwoRows);
    }
    const ProgramRun::Result r = program.run(200);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(contents(path), kTwoRows);
}
