// The windows "软件日志" and "生产记录" driven by clicks on a real "data.db".

#include "app/QmlPublication.h"
#include "editor/KImageView.h"

#include "LogQuerySupport.h"
#include "LogTableSupport.h"
#include "LogWindow.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QTranslator>

// Drives the two log windows through items found by objectName, then checks both what the window
// shows and what the table on disk still holds. Rows are seeded first, the window is opened over
// the fixture's `list`, the span and filter are set, and a click on the query button fills the
// shared table model. Prompts are answered by scripted replies, which have to be queued before the
// click that raises them. Two further tests cover the hidden windows made by main.qml and the
// level filter under an English translator. The settings and table model are process-wide
// singletons, so tests set the language they rely on.
static void initTranslations()
{
    // The macro declares an external function where it stands, which Qt does not allow inside a
    // namespace. That is why this helper sits at global scope, ahead of the anonymous namespace.
    Q_INIT_RESOURCE(varnok_translations);
}

using LogQuery::Database;

namespace {

// Two rows share the level "致命错误", one at 09:00 and one at 11:00. The pair tells a query, which is
// bound by the span, from a clear, which is not.
const QVector<QStringList> kMixedLevels = {
    {"2026-03-01 09:00:00", "致命错误", "default", "before the span"},
    {"2026-03-01 10:00:00", "警告", "default", "warning"},
    {"2026-03-01 11:00:00", "致命错误", "card", "fatal"},
    {"2026-03-01 12:00:00", "一般信息", "default", "information"},
};

} // namespace

TEST_F(Database, LogWindowQueriesByTheFilterAndClearsItsLevel)
{
    LogQuery::seed(QStringLiteral("VarnokLog"), kMixedLevels);
    LogWindow window(QStringLiteral("LogRecordDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    EXPECT_EQ(window.window()->title(), QStringLiteral("软件日志"));
    QQuickItem *table = window.item(QStringLiteral("logTable"));
    ASSERT_TRUE(table);
    // The table stays hidden until a query has been run, even though the database already has
    // rows.
    EXPECT_FALSE(table->isVisible());

    window.setSpanEnd(QStringLiteral("startPicker"), QDate(2026, 3, 1), QStringLiteral("10:00:00"));
    window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2026, 3, 1), QStringLiteral("12:00:00"));
    EXPECT_EQ(window.item(QStringLiteral("startPicker"))->property("text").toString(),
              QStringLiteral("2026-03-01 10:00:00"));

    // "所有": every level of the span.
    window.click(QStringLiteral("queryButton"));
    // Both ends of the span count: the rows at exactly 10:00:00 and 12:00:00 are in, the one at
    // 09:00:00 is out, so 3 of 4 remain.
    EXPECT_EQ(list.count(), 3);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->property("rowCount").toInt(), 3);
    EXPECT_EQ(window.item(QStringLiteral("countText"))->property("text").toString(), QStringLiteral("3"));

    // "致命错误": the rows of that level text only.
    window.choose(QStringLiteral("levelFilter"), 3);
    EXPECT_EQ(window.item(QStringLiteral("levelFilter"))->property("currentText").toString(), QStringLiteral("致命错误"));
    window.click(QStringLiteral("queryButton"));
    EXPECT_EQ(list.count(), 1);
    // Role 260 yields the message, the fourth column, although the index names column 0. The
    // column is picked by the role here: 258 gives the level and 260 the message.
    EXPECT_EQ(TableViewModel::instance()->data(TableViewModel::instance()->index(0, 0), 260).toString(),
              QStringLiteral("fatal"));

    // "数据重置" clears the level of the filter, after the operator's yes.
    VarnokTest::ScriptedDialogs dialogs;
    // The answer is queued first because the prompt comes up while the click is being handled.
    dialogs.answerNextMessage(QMessageBox::Yes);
    window.click(QStringLiteral("clearButton"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QVector<QStringList> left = LogTable::rows(QStringLiteral("VarnokLog"));
    // Four rows minus both "致命错误" rows leaves two. The row of 09:00 is gone as well, so clearing
    // goes by level and ignores the span.
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left.at(0).value(3), QStringLiteral("warning"));
    EXPECT_EQ(left.at(1).value(3), QStringLiteral("information"));
    // The view is emptied as a whole: the count reads 0 although two rows of other levels are
    // still stored.
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(window.item(QStringLiteral("countText"))->property("text").toString(), QStringLiteral("0"));

    // "导出..." writes the table.
    const QString path = VarnokTest::workDir() + QStringLiteral("/window.csv");
    dialogs.answerNextFile(path);
    window.click(QStringLiteral("exportButton"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Database, LogWindowIsWiderInChinese)
{
    CUserParaConfig::instance()->setLanguage(0);
    LogWindow window(QStringLiteral("LogRecordDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    EXPECT_EQ(window.window()->size(), QSize(680, 500));
    // The language changes while the window is open, so the width has to follow the setting
    // without a reopening: 680 for language 0, 660 for language 1.
    CUserParaConfig::instance()->setLanguage(1);
    EXPECT_EQ(window.window()->size(), QSize(660, 500));
}

TEST_F(Database, ProductionWindowShowsTheTotalsOfItsSpan)
{
    // The third row has text in place of its numbers, and the fourth lies a day after the span.
    LogQuery::seed(QStringLiteral("CapLog"),
                   {LogQuery::capRow("2026-03-01 10:00:00", "a.dxf", "3", "1.5"),
                    LogQuery::capRow("2026-03-01 11:00:00", "b.dxf", "4", "2.25"),
                    LogQuery::capRow("2026-03-01 12:00:00", "c.dxf", "a", "x"),
                    LogQuery::capRow("2026-03-02 10:00:00", "later.dxf", "9", "9")});
    LogWindow window(QStringLiteral("CapLogDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    EXPECT_EQ(window.window()->title(), QStringLiteral("生产记录"));
    QQuickItem *table = window.item(QStringLiteral("capLogTable"));
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->isVisible());

    window.setSpanEnd(QStringLiteral("startPicker"), QDate(2026, 3, 1), QStringLiteral("00:00:00"));
    window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2026, 3, 1), QStringLiteral("23:59:59"));
    window.click(QStringLiteral("queryButton"));
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->property("rowCount").toInt(), 3);
    // The row with unreadable numbers still counts as a file but adds nothing to the sums: 3 + 4 =
    // 7 pieces and 1.5 + 2.25 = 3.75 of area.
    EXPECT_EQ(window.item(QStringLiteral("fileCountText"))->property("text").toString(), QStringLiteral("3"));
    EXPECT_EQ(window.item(QStringLiteral("processCountText"))->property("text").toString(), QStringLiteral("7"));
    EXPECT_EQ(window.item(QStringLiteral("processAreaText"))->property("text").toString(), QStringLiteral("3.75"));

    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    window.click(QStringLiteral("clearButton"));
    // Clearing empties the whole table, including the row of 2026-03-02 that the query had left
    // out.
    EXPECT_TRUE(LogTable::rows(QStringLiteral("CapLog")).isEmpty());
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(window.item(QStringLiteral("processAreaText"))->property("text").toString(), QStringLiteral("0"));

    const QString path = VarnokTest::workDir() + QStringLiteral("/cap.csv");
    dialogs.answerNextFile(path);
    // Nothing is left to export at this point, and the file must be created all the same.
    window.click(QStringLiteral("exportButton"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Database, MainWindowCreatesBothLogWindowsHidden)
{
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    VarnokTest::ScriptedDialogs dialogs;
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject *main = engine.rootObjects().constFirst();
    for (const char *name : {"LogRecordDialog.qml", "CapLogDialog.qml"}) {
        QVariant found;
        // An untyped QML function takes and returns QVariant through the meta-object system, so
        // the argument and the result are wrapped in it; other types would not match.
        QMetaObject::invokeMethod(main, "dialogLoader", Q_RETURN_ARG(QVariant, found),
                                  Q_ARG(QVariant, QString::fromLatin1(name)));
        QObject *loader = found.value<QObject *>();
        ASSERT_TRUE(loader) << name;
        auto *dialog = qobject_cast<QQuickWindow *>(loader->property("item").value<QObject *>());
        ASSERT_TRUE(dialog) << name;
        EXPECT_FALSE(dialog->isVisible());
        QMetaObject::invokeMethod(dialog, "openWindow");
        EXPECT_TRUE(dialog->isVisible());
        QMetaObject::invokeMethod(dialog, "closeWindow");
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(Database, EnglishFilterFindsTheLevelsTheHandlerStores)
{
    initTranslations();
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
    // Installed before the window is created, so that its texts are translated when they are first
    // evaluated.
    QCoreApplication::installTranslator(&english);
    CUserParaConfig::instance()->setLanguage(0);
    // These three rows come through the message handler. The fatal one is seeded below, because
    // qFatal() would end the process.
    qInfo("information row");
    qWarning("warning row");
    qCritical("critical row");
    LogQuery::seed(QStringLiteral("VarnokLog"), {{"2026-03-01 10:00:00", "FatalMsg", "default", "fatal row"}});

    LogWindow window(QStringLiteral("LogRecordDialog.qml"), &list);
    ASSERT_TRUE(window.ready()) << window.errors().toStdString();
    // The span has to hold both the seeded date and the present time, at which the handler's rows
    // are written.
    window.setSpanEnd(QStringLiteral("startPicker"), QDate(2000, 1, 1), QStringLiteral("00:00:00"));
    window.setSpanEnd(QStringLiteral("stopPicker"), QDate(2099, 12, 31), QStringLiteral("23:59:59"));
    // Lined up with the filter's own indices: 1 warning, 2 critical, 3 fatal, 4 information. The
    // loop therefore starts at 1.
    const char *const shown[] = {"fatal row", "warning row", "critical row", "fatal row", "information row"};
    for (int index = 1; index <= 4; ++index) {
        window.choose(QStringLiteral("levelFilter"), index);
        window.click(QStringLiteral("queryButton"));
        EXPECT_EQ(list.count(), 1) << index;
        TableViewModel *model = TableViewModel::instance();
        EXPECT_EQ(model->data(model->index(0, 0), 260).toString(), QLatin1String(shown[index])) << index;
        // The stored level must equal the text the filter searches for, whatever language the
        // window displays.
        EXPECT_EQ(model->data(model->index(0, 0), 258).toString(), SQLiteList::levelTextOfFilter(index, 0));
    }
    EXPECT_EQ(TableViewModel::instance()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Message"));
    QCoreApplication::removeTranslator(&english);
}
