// Queries, clearing and totals of the log and production tables on a real
// "data.db", and the two table models QML shows them through.

#include "app/SQLiteList.h"
#include "app/TableViewModel.h"

#include "LogQuerySupport.h"
#include "LogTableSupport.h"

#include <QSignalSpy>
#include <QSqlRecord>

using LogQuery::Database;

namespace {

// Seeds "data.db" from a second connection, runs the queries and the clearing of SQLiteList, and
// compares three views of the result: the counts and visibility flags of the list, the table
// models, and the rows left in the file. shownMessages() reads the model and storedColumn() the
// file, so a test can tell what is shown from what is stored. The models are shared by the tests,
// so a test runs its own query before it relies on their rows. Answers to the confirmation have to
// be scripted before the clearing call that asks. The rows here lie one second outside, exactly
// on, and inside the span from 10:00 to 14:00.
const QVector<QStringList> kLogRows = {
    {"2026-03-01 09:59:59", "Warning", "default", "one second early"},
    {"2026-03-01 10:00:00", "Warning", "default", "at start"},
    {"2026-03-01 12:00:00", "一般信息", "vision", "inside"},
    {"2026-03-01 14:00:00", "Warning", "default", "at stop"},
    {"2026-03-01 14:00:01", "Warning", "vision", "one second late"},
    {"2025-01-01 08:00:00", "致命错误", "vision", "last year"},
};

// Reads the message through its role, the fourth after firstColumnRole - 1, so column 0 of the
// index does not matter. These are the rows of the last query, which may differ from the table.
QStringList shownMessages()
{
    TableViewModel *model = TableViewModel::instance();
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->data(model->index(row, 0), TableViewModel::firstColumnRole + 3).toString();
    return out;
}

// Reads the file and not the model, so it sees neither queued rows nor the result of a query.
QStringList storedColumn(const QString &table, int column)
{
    QStringList out;
    for (const QStringList &row : LogTable::rows(table))
        out << row.value(column);
    return out;
}

} // namespace

TEST_F(Database, LogQueriesIncludeBothEndsAndBindEveryValue)
{
    LogQuery::seed(QStringLiteral("VarnokLog"), kLogRows);
    // Times are stored as text. With the year first and fixed widths, the order of the texts is
    // the order in time, so the bounds can be compared as strings.
    const QString start = QStringLiteral("2026-03-01 10:00:00");
    const QString stop = QStringLiteral("2026-03-01 14:00:00");
    QSignalSpy visible(&list, &SQLiteList::tableViewVisibleChanged);

    list.logRecordQuery(start, stop);
    // Both ends belong to the span: 10:00:00 and 14:00:00 are found, 09:59:59 and 14:00:01 are
    // not.
    EXPECT_EQ(shownMessages(), QStringList({"at start", "inside", "at stop"}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(list.tableViewVisible());
    // The flag goes from false to true once, which gives one signal.
    EXPECT_EQ(visible.count(), 1);

    // Levels are compared as stored: the English rows are not "警告".
    list.byMsgTypeQuery(start, stop, QStringLiteral("警告"));
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(list.count(), 0);
    list.byMsgTypeQuery(start, stop, QStringLiteral("Warning"));
    EXPECT_EQ(shownMessages(), QStringList({"at start", "at stop"}));
    EXPECT_EQ(list.count(), 2);

    // This query has no time span, so the row of last year is found as well.
    list.byCategoryQuery(QStringLiteral("vision"));
    EXPECT_EQ(shownMessages(), QStringList({"inside", "one second late", "last year"}));
    EXPECT_EQ(list.count(), 3);

    // A span that ends before it starts is no error; it simply finds nothing.
    list.logRecordQuery(stop, start);
    EXPECT_TRUE(shownMessages().isEmpty());
    EXPECT_EQ(list.count(), 0);

    // Texts meant to change the statement are only values.
    for (const char *hostile : {"x' or '1'='1", "vision'; delete from VarnokLog; --"}) {
        // Pasted into the statement, the first text would match every row and the second would
        // delete the table. As values they are category names that do not occur.
        list.byCategoryQuery(QString::fromUtf8(hostile));
        EXPECT_EQ(list.count(), 0) << hostile;
        // Here the text stands for the start of the span and for the level, so those two
        // parameters are covered too.
        list.byMsgTypeQuery(QString::fromUtf8(hostile), QStringLiteral("9999"), QString::fromUtf8(hostile));
        EXPECT_EQ(list.count(), 0) << hostile;
    }
    // Nothing was deleted along the way.
    EXPECT_EQ(LogTable::rows(QStringLiteral("VarnokLog")).size(), kLogRows.size());
}

TEST_F(Database, LogQueryWritesThePendingRowsFirst)
{
    qWarning("queued a moment ago");
    // Makes sure the row is still waiting. Had it been written already, the query would find it
    // without a flush of its own.
    ASSERT_EQ(list.pendingLogRows(), 1);
    list.byCategoryQuery(QStringLiteral("default"));
    EXPECT_EQ(shownMessages(), QStringList({"queued a moment ago"}));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.pendingLogRows(), 0);
}

TEST_F(Database, CountIsEveryMatchingRowNotTheFirstFetch)
{
    // 300 rows one second apart, from 10:00:00 to 10:04:59. SQL models in Qt fetch large SQLite
    // results in blocks of about 255 rows, so a count of the rows fetched so far would fall short.
    QVector<QStringList> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({QStringLiteral("2026-03-01 10:%1:%2").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
                        QStringLiteral("Warning"), QStringLiteral("default"), QString::number(i)});
    // Lies after the span, so counting the whole table would give 301.
    rows.push_back({QStringLiteral("2026-03-02 00:00:00"), QStringLiteral("Warning"), QStringLiteral("default"),
                    QStringLiteral("outside")});
    LogQuery::seed(QStringLiteral("VarnokLog"), rows);
    list.logRecordQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"));
    EXPECT_EQ(list.count(), 300);
    list.byMsgTypeQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"),
                        QStringLiteral("Warning"));
    EXPECT_EQ(list.count(), 300);
}

TEST_F(Database, ModelsNameAColumnRolePerFieldAndCarryTheHeaders)
{
    LogQuery::seed(QStringLiteral("VarnokLog"), kLogRows);
    list.logRecordQuery(QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("2026-03-01 14:00:00"));
    TableViewModel *log = TableViewModel::instance();
    // Roles 256 and below are left to Qt, so the first column is 257 and column n has role 257 +
    // n.
    const QHash<int, QByteArray> logRoles{{257, "dateTime"}, {258, "level"}, {259, "category"}, {260, "message"}};
    EXPECT_EQ(log->roleNames(), logRoles);
    EXPECT_EQ(log->data(log->index(0, 0), 258).toString(), QStringLiteral("Warning"));
    // With a column role, the role chooses the field and the index only gives the row: column 3
    // with role 257 still returns the time.
    EXPECT_EQ(log->data(log->index(1, 3), 257).toString(), QStringLiteral("2026-03-01 12:00:00"));
    // With the display role, the column of the index counts: column 2 is the category.
    EXPECT_EQ(log->data(log->index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("vision"));
    // Role 256 is no column; an index outside the rows is empty.
    EXPECT_FALSE(log->data(log->index(0, 0), 256).isValid());
    EXPECT_FALSE(log->data(QModelIndex(), 258).isValid());
    // The query found three rows, so row 9 does not exist.
    EXPECT_FALSE(log->data(log->index(9, 0), 257).isValid());
    QStringList headers;
    for (int i = 0; i < log->columnCount(); ++i)
        headers << log->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"产生时间", "信息级别", "信息类别", "信息内容"}));

    // No production rows are seeded, as the role names and headers do not depend on them.
    list.capLogQuery(QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-12-31 23:59:59"));
    TableViewModel *cap = TableViewModel::capLogInstance();
    const QList<QByteArray> capNames{"HappenTime", "FileName", "UseTime", "ProcessCount", "Size",
                                     "Area",       "Power",    "Freq",    "Speed",        "CutCount"};
    const QHash<int, QByteArray> capRoles = cap->roleNames();
    ASSERT_EQ(capRoles.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(capRoles.value(257 + i), capNames.at(i));
    headers.clear();
    for (int i = 0; i < cap->columnCount(); ++i)
        headers << cap->headerData(i, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"生产时间", "文件名称", "加工用时", "加工数量", "加工尺寸", "加工面积", "加工功率",
                                    "加工频率", "加工速度", "加工遍数"}));
    // The production query in between has not touched the three rows of the log model.
    EXPECT_EQ(log->rowCount(), 3) << "each window has a model of its own";
}

TEST_F(Database, ProductionQuerySumsTheRowsOfTheSpan)
{
    // The third row has letters where numbers belong and counts as zero. The fourth lies after the
    // span and would show at once in the sums with its 100.
    LogQuery::seed(QStringLiteral("CapLog"),
                   {LogQuery::capRow("2026-03-01 10:00:00", "a.dxf", "3", "1.5"),
                    LogQuery::capRow("2026-03-01 11:00:00", "b,c.dxf", "4", "2.25"),
                    LogQuery::capRow("2026-03-01 12:00:00", "d.dxf", "a", "x"),
                    LogQuery::capRow("2026-03-02 00:00:00", "later.dxf", "100", "100")});
    list.capLogQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"));
    EXPECT_EQ(list.capLogCount(), 3);
    EXPECT_TRUE(list.capLogVisible());
    // 3 + 4 + 0 = 7 pieces, and below 1.5 + 2.25 + 0 = 3.75 for the area. The row without numbers
    // is still counted as a row.
    EXPECT_EQ(list.processCount(), 7);
    EXPECT_DOUBLE_EQ(list.processArea(), 3.75);
    EXPECT_EQ(TableViewModel::capLogInstance()->rowCount(), 3);

    // A job recorded a moment ago is written first; the area is rounded to
    // three decimals.
    list.updateCapLogRecord([](CapLogRecord &r) {
        // Puts the job inside the span that is queried again below.
        r.startStamp = QDateTime::fromString(QStringLiteral("2026-03-01 13:00:00"), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        r.processCount = QStringLiteral("5");
        r.area = QStringLiteral("0.0004");
    });
    list.recordOneCapLog();
    list.capLogQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"));
    EXPECT_EQ(list.capLogCount(), 4);
    // 7 + 5 = 12. The area becomes 3.7504, which rounds to 3.75.
    EXPECT_EQ(list.processCount(), 12);
    EXPECT_DOUBLE_EQ(list.processArea(), 3.75);

    // Without any rows the totals go back to zero and do not keep the values of the query before.
    list.capLogQuery(QStringLiteral("2026-03-02 00:00:00"), QStringLiteral("2026-03-01 00:00:00"));
    EXPECT_EQ(list.capLogCount(), 0);
    EXPECT_EQ(list.processCount(), 0);
    EXPECT_EQ(list.processArea(), 0);
}

TEST_F(Database, ClearingAsksAndDeletesTheLevelOfTheFilterInTheCurrentLanguage)
{
    // Fatal and warning occur in both languages, critical only in Chinese and information only in
    // English, so it can be seen which wording a clearing goes by.
    const QVector<QStringList> mixed = {
        {"2026-03-01 10:00:00", "致命错误", "default", "fatal zh"},
        {"2026-03-01 10:00:01", "FatalMsg", "default", "fatal en"},
        {"2026-03-01 10:00:02", "警告", "default", "warning zh"},
        {"2026-03-01 10:00:03", "Warning", "default", "warning en"},
        {"2026-03-01 10:00:04", "关键信息", "default", "critical zh"},
        {"2026-03-01 10:00:05", "Information", "default", "information en"},
    };
    // The language setting, the index of the level filter, and the messages that must remain
    // afterwards.
    struct Case
    {
        int language;
        int index;
        QStringList left;
    };
    // With language 1 the Chinese level texts are deleted, with 0 the English ones. Index 1 is the
    // warning, 2 critical, 3 fatal and 4 information; 0 deletes all levels, and 7 and -1 match
    // none. For example, {0, 3} removes only "fatal en" and leaves "fatal zh".
    const Case cases[] = {
        {1, 3, {"fatal en", "warning zh", "warning en", "critical zh", "information en"}},
        {0, 3, {"fatal zh", "warning zh", "warning en", "critical zh", "information en"}},
        {1, 1, {"fatal zh", "fatal en", "warning en", "critical zh", "information en"}},
        {1, 2, {"fatal zh", "fatal en", "warning zh", "warning en", "information en"}},
        {0, 4, {"fatal zh", "fatal en", "warning zh", "warning en", "critical zh"}},
        {1, 0, {}},
        {1, 7, {"fatal zh", "fatal en", "warning zh", "warning en", "critical zh", "information en"}},
        {1, -1, {"fatal zh", "fatal en", "warning zh", "warning en", "critical zh", "information en"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << ", index " << c.index);
        // Each case starts from the same six rows, whatever the one before has left.
        ASSERT_TRUE(LogTable::execute({QStringLiteral("delete from VarnokLog")}));
        LogQuery::seed(QStringLiteral("VarnokLog"), mixed);
        CUserParaConfig::instance()->setLanguage(c.language);
        // Fills the view first, so that both keeping it after No and emptying it after Yes can be
        // seen.
        list.logRecordQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"));
        VarnokTest::ScriptedDialogs dialogs;

        // Scripted in advance, because clearLogRecord() asks and waits for the answer before it
        // returns.
        dialogs.answerNextMessage(QMessageBox::No);
        list.clearLogRecord(c.index);
        EXPECT_EQ(storedColumn(QStringLiteral("VarnokLog"), 3).size(), mixed.size());
        EXPECT_EQ(list.count(), 6);
        EXPECT_TRUE(list.tableViewVisible());

        dialogs.answerNextMessage(QMessageBox::Yes);
        list.clearLogRecord(c.index);
        EXPECT_EQ(storedColumn(QStringLiteral("VarnokLog"), 3), c.left);
        // After Yes the view is emptied even if rows remain in the table, also for 7 and -1, where
        // nothing is deleted. The remaining rows show up again with the next query.
        EXPECT_EQ(list.count(), 0);
        EXPECT_FALSE(list.tableViewVisible());
        EXPECT_EQ(TableViewModel::instance()->rowCount(), 0);

        // One question per call, also for an index that matches no level.
        ASSERT_EQ(dialogs.messages().size(), 2);
        const KInteraction::MessageRequest &asked = dialogs.messages().at(0);
        EXPECT_EQ(asked.text, QStringLiteral("确认是否清空所有数据记录？"));
        EXPECT_TRUE(asked.title.isEmpty());
        EXPECT_TRUE(asked.modal);
        ASSERT_EQ(asked.textButtons.size(), 2);
        EXPECT_EQ(asked.textButtons.at(0).text, QStringLiteral("是"));
        EXPECT_EQ(asked.textButtons.at(1).text, QStringLiteral("否"));
    }
}

TEST_F(Database, ClearingWritesTheQueuedRowsFirst)
{
    LogQuery::seed(QStringLiteral("VarnokLog"), kLogRows);
    VarnokTest::ScriptedDialogs dialogs;
    // The warning level of the running language (no translator: Chinese).
    qWarning("queued warning");
    dialogs.answerNextMessage(QMessageBox::Yes);
    // The seeded warnings are stored as "Warning", so index 1 in Chinese concerns the queued row
    // alone. If the delete ran before the queue was written, that row would turn up in the table
    // later.
    list.clearLogRecord(1);
    EXPECT_FALSE(storedColumn(QStringLiteral("VarnokLog"), 3).contains(QStringLiteral("queued warning")));
    // All the seeded rows are still there, the English warnings among them.
    EXPECT_EQ(storedColumn(QStringLiteral("VarnokLog"), 3).size(), kLogRows.size());

    qWarning("queued again");
    dialogs.answerNextMessage(QMessageBox::Yes);
    // Without an index all levels are deleted, including the warning that was still queued.
    list.clearLogRecord();
    EXPECT_TRUE(LogTable::rows(QStringLiteral("VarnokLog")).isEmpty());
}

TEST_F(Database, ClearingTheProductionTableResetsItsTotals)
{
    LogQuery::seed(QStringLiteral("CapLog"), {LogQuery::capRow("2026-03-01 10:00:00", "a.dxf", "3", "1.5")});
    list.capLogQuery(QStringLiteral("2026-03-01 00:00:00"), QStringLiteral("2026-03-01 23:59:59"));
    // The totals have to differ from zero here, or the reset below would prove nothing.
    ASSERT_EQ(list.processCount(), 3);
    list.updateCapLogRecord([](CapLogRecord &r) { r.startStamp = QDateTime::currentDateTime(); });
    // This job stays in the queue, so the table and the queue each hold one row when the question
    // comes.
    list.recordOneCapLog();
    VarnokTest::ScriptedDialogs dialogs;

    dialogs.answerNextMessage(QMessageBox::No);
    list.clearCapLog();
    EXPECT_EQ(list.capLogCount(), 1);
    // After No the queue is not even written: one row is shown and one still waits.
    EXPECT_EQ(list.pendingCapLogRows(), 1);

    dialogs.answerNextMessage(QMessageBox::Yes);
    list.clearCapLog();
    // After Yes the queued job is gone together with the stored one.
    EXPECT_TRUE(LogTable::rows(QStringLiteral("CapLog")).isEmpty());
    EXPECT_EQ(list.capLogCount(), 0);
    EXPECT_FALSE(list.capLogVisible());
    EXPECT_EQ(list.processArea(), 0);
    EXPECT_EQ(list.processCount(), 0);
    EXPECT_EQ(TableViewModel::capLogInstance()->rowCount(), 0);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("确认是否清空所有数据记录？"));
}

TEST_F(Database, PurgeAtOpenEmptiesTheLogView)
{
    LogQuery::seed(QStringLiteral("VarnokLog"), kLogRows);
    // The span covers the whole year, so the view holds rows that the next opening will delete.
    list.logRecordQuery(QStringLiteral("2026-01-01 00:00:00"), QStringLiteral("2026-12-31 23:59:59"));
    ASSERT_GT(TableViewModel::instance()->rowCount(), 0);
    list.closeDatabase();
    list.openDatabase(); // the rows of March are older than 30 days
    // The model must not go on showing rows that are no longer in the table, so count and
    // visibility are reset along with it.
    EXPECT_EQ(TableViewModel::instance()->rowCount(), 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.tableViewVisible());
}
