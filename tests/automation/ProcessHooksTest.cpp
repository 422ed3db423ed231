// The process hook tree, its editing slots, the hook files and the runs, on
// the program's one manager with a QML engine and the test's working folder.

#include "HookTreeReset.h"
#include "VarnokTest.h"
#include "automation/CustomProcess.h"
#include "automation/KPLCManager.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTranslator>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Relative, so it names a file in the process's current directory. HookTest::resetTree removes the
// same name, which is why a test starts without one and a load before the first save finds
// nothing.
const QString kWorkingFile = QStringLiteral("temp.plcp");
const QString kWarning = QStringLiteral("默认的PLC过程文件不存在，请找官方修复");

// Marks every text of the context QObject, so a log line shows it went
// through the translation under that context.
class MarkingTranslator : public QTranslator
{
public:
    // A null QString tells Qt that this translator has no answer, so texts of other contexts fall
    // back to their source text. Only a text looked up under QObject gains the mark: 开光闸 becomes
    // EN:开光闸.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("QObject"))
            return QString();
        return QStringLiteral("EN:") + QString::fromUtf8(sourceText);
    }
    // A QTranslator that has loaded no data reports itself empty, and installTranslator returns
    // false for an empty one. The texts here are made in code, so the class has to say that it has
    // some.
    bool isEmpty() const override { return false; }
};

// Runs each test on the one shared manager with a QML engine of its own. SetUp puts the tree back
// to its built state, then attaches model testers that watch every later edit, while log and
// dialogs collect what the manager reports. The tests change the hooks directly and read the
// outcome through steps(), infoLines() and saved(). Because the manager outlives a test, anything
// a test leaves in it must be something resetTree undoes.
class ProcessHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Goes before the testers are made, since they attach to the entries that processList
        // holds after the build.
        HookTest::resetTree(manager, &engine);
        // Every entry is a list model of its steps, so each gets its own tester. In Fatal mode a
        // wrong row signal or index aborts the run at the edit that caused it, not at a later
        // comparison.
        for (const QSharedPointer<CustomProcess> &entry : manager->processList)
            testers.emplace_back(
                new QAbstractItemModelTester(entry.data(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        // The tree is a model as well, with the entries as its rows, and is watched in the same
        // way.
        testers.emplace_back(
            new QAbstractItemModelTester(manager, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }

    // An unknown name gives a null pointer, and the callers use the result at once, so the name
    // must be one of the tree's.
    CustomProcess *hook(const QString &name) const { return manager->processMap.value(name).data(); }

    // Lists the step names in run order, read from the actions themselves and not through the
    // model's roles.
    QStringList steps(const QString &name) const
    {
        QStringList names;
        for (const auto &step : hook(name)->actionList())
            names << step->name;
        return names;
    }

    // Keeps info messages alone, so warnings and debug output do not disturb the exact
    // comparisons. The capture goes on growing during a test; call log.clear() before the run
    // whose lines are to be compared.
    QStringList infoLines() const
    {
        QStringList lines;
        for (const VarnokTest::LoggedMessage &m : log.messages())
            if (m.type == QtInfoMsg)
                lines << m.text;
        return lines;
    }

    // Reads the bytes without the Text flag, so line ends are compared as written. A file that
    // cannot be opened comes back as an empty array, the same as an empty file.
    QByteArray saved()
    {
        manager->save();
        QFile file(kWorkingFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QQmlEngine engine;
    KPLCManager *manager = KPLCManager::instance();
    VarnokTest::MessageCapture log;
    VarnokTest::ScriptedDialogs dialogs;
    // Declared last and therefore destroyed first: the testers let go of the models before the
    // engine and the captures go away.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// customName(3) is 3号自定义过程. The tree holds the numbers 1 to 15.
QString customName(int n)
{
    return QStringLiteral("%1号自定义过程").arg(n);
}

} // namespace

TEST_F(ProcessHooks, TheTreeHas41RowsPublishedUnderTheirQmlNames)
{
    ASSERT_EQ(manager->rowCount(), 41);
    EXPECT_EQ(manager->processMap.size(), 41);
    EXPECT_EQ(manager->currentIndex(), 1);
    // Roles count up from Qt::UserRole, which is 256, so 257 is the first one.
    EXPECT_EQ(manager->data(manager->index(1), 257).toString(), QStringLiteral("直接切割"));
    const QModelIndex alarms = manager->index(14);
    EXPECT_EQ(manager->data(alarms, 257).toString(), QStringLiteral("报警处理"));
    EXPECT_EQ(manager->data(alarms, 258), QVariant(true));
    EXPECT_EQ(manager->data(alarms, 259), QVariant(false));
    EXPECT_EQ(manager->data(alarms, 260), QVariant(true));
    // 261 is one past the last role and row 41 one past the last row. Both must give an invalid
    // QVariant, not a neighbour's value.
    EXPECT_FALSE(manager->data(alarms, 261).isValid());
    EXPECT_FALSE(manager->data(manager->index(41), 257).isValid());
    const QHash<int, QByteArray> treeRoles{{257, "name"}, {258, "isGroup"}, {259, "isAllowEdit"}, {260, "visible"}};
    EXPECT_EQ(manager->roleNames(), treeRoles);
    // The step model reuses the tree's numbers with other meanings: 258 is isGroup in the tree but
    // hasParam here, so a role number is only valid with its own model.
    const QHash<int, QByteArray> stepRoles{{257, "name"}, {258, "hasParam"}, {259, "param"}};
    EXPECT_EQ(hook(QStringLiteral("文件开始"))->roleNames(), stepRoles);

    int groups = 0, editable = 0;
    const QStringList groupNames{"预置标准切割", "加工流程", "报警处理", "交换工作台", "自定义过程"};
    for (int row = 0; row < 41; ++row) {
        CustomProcess *entry = manager->processList.at(row).data();
        const QString qml = KPLCManager::qmlName(row);
        // Compares addresses: QML has to see the very object the tree holds, or edits made in the
        // dialog would not reach the runs.
        EXPECT_EQ(engine.rootContext()->contextProperty(qml).value<QObject *>(), entry) << qml.toStdString();
        EXPECT_EQ(qml.startsWith(QLatin1String("group_")), entry->isGroup()) << row;
        groups += entry->isGroup();
        editable += entry->isAllowEdit();
        if (entry->isGroup()) {
            EXPECT_EQ(entry->parentName(), QStringLiteral("root"));
            EXPECT_TRUE(groupNames.contains(entry->name));
        } else {
            EXPECT_TRUE(groupNames.contains(entry->parentName())) << row;
        }
        // The registry's hook entry hands out the tree's own object.
        EXPECT_EQ(manager->actionFactories.value(entry->name)().data(), static_cast<CustomAction *>(entry));
    }
    EXPECT_EQ(groups, 5);
    // 41 rows less 5 groups leave 36 hooks, and the fixed hook 直接切割 is not editable, which gives
    // 35.
    EXPECT_EQ(editable, 35);
    EXPECT_EQ(KPLCManager::qmlName(40), QStringLiteral("ctmpcs_customProc15"));
    EXPECT_EQ(manager->processList.at(40)->name, customName(15));
    // The registry holds 54 primitive actions plus one entry for each row of the tree, groups
    // included.
    EXPECT_EQ(manager->actionFactories.size(), 54 + 41);
}

TEST_F(ProcessHooks, EditingSlotsInsertRemoveAndSelectAsTheDialogExpects)
{
    CustomProcess *h = hook(QStringLiteral("文件开始"));
    QSignalSpy indexSpy(h, &CustomProcess::currentIndexChanged);
    h->addBack(0, QStringLiteral("开激光"));
    EXPECT_EQ(steps(h->name), QStringList{"开激光"});
    EXPECT_EQ(h->currentIndex(), 0);
    // The first step lands on row 0, which was already the selected index, so there is no change
    // to announce.
    EXPECT_EQ(indexSpy.count(), 0);

    // Unknown and translated names change nothing.
    for (const QString &bad : {QStringLiteral("xyz"), QStringLiteral("Open shutter"), QString()}) {
        h->addBack(0, bad);
        h->addFront(0, bad);
    }
    EXPECT_EQ(h->rowCount(), 1);
    // Looking a name up with operator[] would insert an empty factory for it. The unchanged size
    // shows that a refused name leaves no trace in the registry.
    EXPECT_EQ(manager->actionFactories.size(), 54 + 41);

    h->ereaseAll();
    // Appends by inserting behind the last row. On the empty list the first call passes -1, which
    // must still add the step.
    for (const char *name : {"打开1输出口", "打开2输出口", "打开3输出口", "打开4输出口", "打开5输出口"})
        h->addBack(h->rowCount() - 1, QString::fromUtf8(name));
    EXPECT_EQ(steps(h->name), (QStringList{"打开1输出口", "打开2输出口", "打开3输出口", "打开4输出口", "打开5输出口"}));
    // Inserting behind row 2 puts the new step at row 3, and the selection moves from 2 to 3 along
    // with it.
    h->setCurrentIndex(2);
    h->addBack(2, QStringLiteral("开激光"));
    EXPECT_EQ(steps(h->name).at(3), QStringLiteral("开激光"));
    EXPECT_EQ(h->currentIndex(), 3);
    // Inserting in front of row 2 makes the new step row 2 itself, so the selected number stays
    // the same while the old row 2 moves down to 3.
    h->setCurrentIndex(2);
    h->addFront(2, QStringLiteral("关激光"));
    EXPECT_EQ(steps(h->name).at(2), QStringLiteral("关激光"));
    EXPECT_EQ(h->currentIndex(), 2);
    // Positions outside the list go to its ends.
    h->addFront(-5, QStringLiteral("开吹气"));
    h->addBack(99, QStringLiteral("关吹气"));
    EXPECT_EQ(steps(h->name).first(), QStringLiteral("开吹气"));
    EXPECT_EQ(steps(h->name).last(), QStringLiteral("关吹气"));

    // No action takes a value: setValue keeps 0.0.
    h->setValue(0, 5);
    EXPECT_EQ(h->actionList().at(0)->param, 0.0);

    // erease keeps the selection inside the list.
    h->ereaseAll();
    for (const char *name : {"开激光", "关激光", "开吹气"})
        h->addBack(h->rowCount() - 1, QString::fromUtf8(name));
    // The last of three rows is selected. Removing row 7 does nothing; removing row 2 takes the
    // selected step away, so the selection drops to 1, the new last row.
    h->setCurrentIndex(2);
    h->erease(7);
    EXPECT_EQ(h->rowCount(), 3);
    h->erease(2);
    EXPECT_EQ(steps(h->name), (QStringList{"开激光", "关激光"}));
    EXPECT_EQ(h->currentIndex(), 1);
    h->erease(0);
    h->erease(0);
    EXPECT_EQ(h->rowCount(), 0);
    EXPECT_EQ(h->currentIndex(), 0);

    // ereaseAll on an empty hook keeps its selection; on a full one ends at 0.
    h->setCurrentIndex(4);
    h->ereaseAll();
    EXPECT_EQ(h->currentIndex(), 4);
    h->addBack(0, QStringLiteral("开激光"));
    h->addBack(0, QStringLiteral("关激光"));
    h->ereaseAll();
    EXPECT_EQ(h->rowCount(), 0);
    EXPECT_EQ(h->currentIndex(), 0);
}

TEST_F(ProcessHooks, FlatGroupHidesAGroupWithItsHooksOrOneHookAlone)
{
    auto hidden = [this] {
        QList<int> rows;
        for (int row = 0; row < manager->processList.size(); ++row)
            if (!manager->processList.at(row)->visible())
                rows << row;
        return rows;
    };
    manager->flatGroup(QStringLiteral("报警处理"), false);
    // Row 14 is the group itself and rows 15 to 21 are its seven hooks.
    EXPECT_EQ(hidden(), (QList<int>{14, 15, 16, 17, 18, 19, 20, 21}));
    manager->flatGroup(QStringLiteral("报警处理"), true);
    EXPECT_TRUE(hidden().isEmpty());
    // 下料 names a hook, not a group, so row 13 is hidden while its group and the hooks beside it
    // stay visible.
    manager->flatGroup(QStringLiteral("下料"), false);
    EXPECT_EQ(hidden(), QList<int>{13});
}

TEST_F(ProcessHooks, AHookStepIsTheHookItselfAndPrimitiveStepsAreOwnObjects)
{
    CustomProcess *a = hook(customName(1));
    CustomProcess *b = hook(customName(2));
    a->addBack(0, customName(3));
    b->addBack(0, customName(3));
    ASSERT_EQ(a->rowCount(), 1);
    EXPECT_EQ(a->actionList().at(0).data(), b->actionList().at(0).data());
    EXPECT_EQ(a->actionList().at(0).data(), static_cast<CustomAction *>(hook(customName(3))));

    // Added after both hooks took hook 3 as a step. Both runs still show it, because they hold the
    // hook and not a copy of its list.
    hook(customName(3))->addBack(0, QStringLiteral("开光闸"));
    log.clear();
    a->testDo();
    b->testDo();
    EXPECT_EQ(infoLines(), (QStringList{customName(1), customName(3), "开光闸", customName(2), customName(3), "开光闸"}));

    // A primitive's factory makes a new object on each call. With a shared one, a value set on one
    // step would appear in every other step of the same name.
    const ActionFactory make = manager->actionFactories.value(QStringLiteral("开激光"));
    const QSharedPointer<CustomAction> one = make(), two = make();
    EXPECT_NE(one.data(), two.data());
    one->param = 3;
    EXPECT_EQ(two->param, 0.0);
    EXPECT_FALSE(one->hasParam);
    EXPECT_EQ(one->name, QStringLiteral("开激光"));
}

TEST_F(ProcessHooks, RunsLogTheHookThenTheTranslatedNamesOfTheLoggingActions)
{
    MarkingTranslator translator;
    // Applies to the whole application until it is removed further down, so every run in between
    // logs marked texts.
    QCoreApplication::installTranslator(&translator);
    CustomProcess *h = hook(QStringLiteral("停止"));
    h->testDo();
    // A hook without steps still logs its name, and the name carries no mark: hook names do not go
    // through the QObject translation.
    EXPECT_EQ(infoLines(), QStringList{"停止"});

    for (const char *name : {"开光闸", "打开1输出口", "关红光"})
        h->addBack(h->rowCount() - 1, QString::fromUtf8(name));
    log.clear();
    h->testDo();
    // Three steps ran but only two logged: 打开1输出口 is one of the silent primitives.
    EXPECT_EQ(infoLines(), (QStringList{"停止", "EN:开光闸", "EN:关红光"}));

    // Nested: the called hook's name first, then its own steps.
    CustomProcess *outer = hook(customName(5));
    hook(customName(2))->addBack(0, QStringLiteral("开红光"));
    outer->addBack(0, customName(2));
    log.clear();
    outer->testDo();
    EXPECT_EQ(infoLines(), (QStringList{customName(5), customName(2), "EN:开红光"}));

    // All four logging actions, and every other primitive silent.
    h->ereaseAll();
    int primitives = 0;
    // A registry key that is missing from processMap belongs to a primitive. This picks them out
    // without a written list, so a new primitive changes the count checked below.
    for (auto it = manager->actionFactories.constBegin(); it != manager->actionFactories.constEnd(); ++it)
        if (!manager->processMap.contains(it.key())) {
            h->addBack(h->rowCount() - 1, it.key());
            ++primitives;
        }
    EXPECT_EQ(primitives, 54);
    log.clear();
    h->testDo();
    const QStringList lines = infoLines();
    // One line for the hook's own name and four for the logging actions, so the other 50
    // primitives wrote nothing. The steps were added in the registry's own order, hence the search
    // by content instead of a fixed sequence.
    EXPECT_EQ(lines.size(), 5);
    for (const char *name : {"开光闸", "关光闸", "开红光", "关红光"})
        EXPECT_TRUE(lines.contains(QStringLiteral("EN:") + QString::fromUtf8(name))) << name;
    // From here on names are logged as they are, which is why 关光闸 below has no mark.
    QCoreApplication::removeTranslator(&translator);

    // By name: a hook runs, an unknown name runs nothing and adds nothing.
    hook(QStringLiteral("文件开始"))->addBack(0, QStringLiteral("关光闸"));
    log.clear();
    manager->doProcess(QStringLiteral("文件开始"));
    manager->doProcess(QStringLiteral("xyz"));
    EXPECT_EQ(infoLines(), (QStringList{"文件开始", "关光闸"}));
    EXPECT_EQ(manager->processMap.size(), 41);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ProcessHooks, SaveWritesTheEditableHalfInQtsIndentedFormInCodeOrder)
{
    const QByteArray empty = saved();
    const QJsonObject object = QJsonDocument::fromJson(empty).object();
    EXPECT_EQ(object.size(), 35);
    EXPECT_FALSE(object.contains(QStringLiteral("直接切割")));
    EXPECT_FALSE(object.contains(QStringLiteral("加工流程")));
    for (const QString &key : object.keys())
        EXPECT_EQ(object.value(key), QJsonValue(QJsonArray())) << key.toStdString();
    // Keys are sorted by character code, not by number: the digit 0 comes before 号, so 10 stands
    // ahead of 1. In the same way 上 (U+4E0A) comes just before 下 (U+4E0B).
    EXPECT_LT(empty.indexOf(customName(10).toUtf8()), empty.indexOf(customName(1).toUtf8() + '"'));
    EXPECT_LT(empty.indexOf("\"上料\""), empty.indexOf("\"下料\""));
    // Qt's indented form spreads even an empty array over two lines, and the file has to match it
    // byte for byte.
    EXPECT_TRUE(empty.startsWith("{\n    \"10号自定义过程\": [\n    ],\n    \"11号自定义过程\": [\n    ],\n"));

    CustomProcess *h = hook(QStringLiteral("暂停"));
    h->addBack(0, QStringLiteral("开吹气"));
    // This step is hook 4 itself, so the param set on that hook below is the value saved for the
    // step.
    h->addBack(0, customName(4));
    h->actionList().at(0)->param = 2.5;
    hook(customName(4))->param = 7; // a whole number is written without a fraction
    const QByteArray text = saved();
    EXPECT_EQ(text, QJsonDocument(manager->toJson(false)).toJson(QJsonDocument::Indented));
    EXPECT_TRUE(text.contains("    \"暂停\": [\n"
                              "        {\n"
                              "            \"name\": \"开吹气\",\n"
                              "            \"value\": 2.5\n"
                              "        },\n"
                              "        {\n"
                              "            \"name\": \"4号自定义过程\",\n"
                              "            \"value\": 7\n"
                              "        }\n"
                              "    ],\n"));

    // Read back after clearing: names, values and order return.
    h->ereaseAll();
    // Clearing the caller's list does not touch the value, which lives in hook 4. Left at 7, it
    // would pass the check below even if load ignored values.
    hook(customName(4))->param = 0;
    manager->load();
    EXPECT_EQ(steps(QStringLiteral("暂停")), (QStringList{"开吹气", customName(4)}));
    EXPECT_EQ(h->actionList().at(0)->param, 2.5);
    EXPECT_EQ(hook(customName(4))->param, 7.0);
    EXPECT_EQ(saved(), text);
}

TEST_F(ProcessHooks, ReadingAWorkingFileTakesWhatItCanAndNeverMore)
{
    CustomProcess *pause = hook(QStringLiteral("暂停"));
    CustomProcess *fixed = hook(QStringLiteral("直接切割"));
    pause->addBack(0, QStringLiteral("开激光"));
    fixed->addBack(0, QStringLiteral("关激光"));
    hook(QStringLiteral("上料"))->addBack(0, QStringLiteral("开激光"));
    // Lies beyond the single step on purpose: the loads below must leave the selection alone, even
    // one that points at no row.
    pause->setCurrentIndex(6);
    // Loading has to replace the steps through row signals. A model reset would show up here.
    QSignalSpy resets(pause, &QAbstractItemModel::modelReset);

    // No file: nothing changes and nothing is shown.
    manager->load();
    EXPECT_EQ(pause->rowCount(), 1);

    // Texts that do not parse. The 100000 open brackets would exhaust the stack of a parser that
    // recursed without a depth limit.
    const struct
    {
        const char *name;
        QByteArray json;
    } hostile[] = {
        {"empty", ""},
        {"cut", "{\"暂停\": [{\"name\": \"开吹气\""},
        {"not JSON", "\x89PNG\r\n\x1a\n\0\0"},
        {"deep nesting", QByteArray(100000, '[') },
    };
    for (const auto &c : hostile) {
        VarnokTest::writeFile(kWorkingFile, c.json);
        manager->load();
        EXPECT_EQ(pause->rowCount(), 1) << c.name;
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // "xyz" between two known steps; a missing or non-numeric value reads 0;
    // a hook that is missing, or not an array, ends empty; other keys are ignored.
    VarnokTest::writeFile(kWorkingFile, R"({
        "暂停": [{"name": "开吹气", "value": 1.25}, {"name": "xyz", "value": 3}, {"name": 5},
                 "text", {"value": 1}, {"name": "关吹气"}, {"name": "开激光", "value": "9"},
                 {"name": "Open shutter"}],
        "上料": {"name": "开激光"},
        "直接切割": [{"name": "开光闸"}],
        "加工流程": [{"name": "开光闸"}],
        "nobody": [{"name": "开光闸"}]
    })");
    manager->load();
    // Of the eight entries three remain. xyz and the English name are not in the registry, and the
    // other three have no text under "name". The missing value and the string "9" both read as 0.
    EXPECT_EQ(steps(QStringLiteral("暂停")), (QStringList{"开吹气", "关吹气", "开激光"}));
    EXPECT_EQ(pause->actionList().at(0)->param, 1.25);
    EXPECT_EQ(pause->actionList().at(1)->param, 0.0);
    EXPECT_EQ(pause->actionList().at(2)->param, 0.0);
    EXPECT_EQ(hook(QStringLiteral("上料"))->rowCount(), 0);
    // The fixed hook is outside the half this load replaces, so it keeps its step although the
    // file has a key for it.
    EXPECT_EQ(steps(QStringLiteral("直接切割")), QStringList{"关激光"});
    EXPECT_EQ(hook(QStringLiteral("加工流程"))->rowCount(), 0);
    EXPECT_EQ(pause->currentIndex(), 6);
    EXPECT_EQ(resets.count(), 0);

    // A file without "暂停" empties that hook; a top-level array empties all.
    VarnokTest::writeFile(kWorkingFile, R"({"停止": [{"name": "开激光"}]})");
    manager->load();
    EXPECT_EQ(pause->rowCount(), 0);
    EXPECT_EQ(steps(QStringLiteral("停止")), QStringList{"开激光"});
    // Well-formed JSON, unlike the texts above, but without a single hook key. It counts as a file
    // in which every hook is missing, so the lists are emptied instead of kept.
    VarnokTest::writeFile(kWorkingFile, "[1, 2]");
    manager->load();
    EXPECT_EQ(hook(QStringLiteral("停止"))->rowCount(), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ProcessHooks, TheBuiltInFilesRestoreTheirHalfAndWarnWhenUnreadable)
{
    QFile defaults(QStringLiteral(":/src/resource/default.plcp"));
    QFile recovery(QStringLiteral(":/src/resource/recover.plcp"));
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    ASSERT_TRUE(recovery.open(QIODevice::ReadOnly));
    const QByteArray builtIn = defaults.readAll();
    EXPECT_EQ(builtIn, recovery.readAll());
    // Equal counts mean that no line feed stands without a carriage return.
    EXPECT_EQ(builtIn.count('\n'), builtIn.count("\r\n"));
    EXPECT_TRUE(builtIn.endsWith("}\r\n"));
    QByteArray lf = builtIn;
    lf.replace("\r\n", "\n");
    // With plain line feeds the file equals what Qt writes after parsing it, so its keys are
    // already in Qt's order and layout.
    EXPECT_EQ(lf, QJsonDocument::fromJson(builtIn).toJson(QJsonDocument::Indented));

    // Gives every hook a step to lose, so the hooks a load replaced can be told from those it left
    // alone.
    for (const QSharedPointer<CustomProcess> &entry : manager->processList)
        if (!entry->isGroup())
            entry->addBack(0, QStringLiteral("开激光"));

    // recover: the editable half from the recovery file, and the selection re-announced.
    manager->setCurrentIndex(5);
    QSignalSpy announced(manager, &KPLCManager::currentIndexChanged);
    manager->recover();
    // Two signals with index 5 at the end mean that the selection left and came back. Starting
    // from index 1 there is none, which fits a detour through 1.
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(manager->currentIndex(), 5);
    for (const QSharedPointer<CustomProcess> &entry : manager->processList) {
        if (entry->isGroup())
            continue;
        // The one hook the recovery file fills. 直接切割 keeps its marker step because it is not
        // editable, and all others end empty.
        if (entry->name == QStringLiteral("程序退出时")) {
            EXPECT_EQ(steps(entry->name), QStringList{"关闭所有输出口"});
            EXPECT_EQ(entry->actionList().at(0)->param, 0.0);
        } else if (entry->name == QStringLiteral("直接切割")) {
            EXPECT_EQ(steps(entry->name), QStringList{"开激光"});
        } else {
            EXPECT_EQ(entry->rowCount(), 0) << entry->name.toStdString();
        }
    }
    manager->setCurrentIndex(1);
    announced.clear();
    manager->recover();
    EXPECT_EQ(announced.count(), 0);

    // loadDefault: the fixed hook alone, which the default file leaves empty.
    hook(QStringLiteral("暂停"))->addBack(0, QStringLiteral("开激光"));
    manager->loadDefault();
    EXPECT_EQ(hook(QStringLiteral("直接切割"))->rowCount(), 0);
    EXPECT_EQ(steps(QStringLiteral("暂停")), QStringList{"开激光"});
    // Still the step that recover put there: loadDefault leaves the editable hooks alone, although
    // the default file has the same bytes as the recovery file.
    EXPECT_EQ(steps(QStringLiteral("程序退出时")), QStringList{"关闭所有输出口"});
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // A malformed or missing file with a warning: the box, and no change.
    const QString broken = VarnokTest::writeFile(QStringLiteral("broken.plcp"), "{\"暂停\": [");
    for (const QString &path : {broken, QStringLiteral("missing.plcp")}) {
        manager->loadFile(path, false, true, kWarning);
        EXPECT_EQ(steps(QStringLiteral("暂停")), QStringList{"开激光"});
    }
    const QList<KInteraction::MessageRequest> boxes = dialogs.messages();
    // Asserted, since the entries are indexed below. Two failed reads give one box each.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0).icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes.at(0).title.isEmpty());
    EXPECT_EQ(boxes.at(0).text, kWarning);
    ASSERT_EQ(boxes.at(0).textButtons.size(), 2);
    EXPECT_EQ(boxes.at(0).textButtons.at(0).text, QStringLiteral("是"));
    EXPECT_EQ(boxes.at(0).textButtons.at(1).text, QStringLiteral("否"));
    EXPECT_EQ(boxes.at(0).defaultButton, boxes.at(0).textButtons.at(0).button);
}

TEST_F(ProcessHooks, CyclesAreRefusedWhenBuiltOrRead)
{
    CustomProcess *one = hook(customName(1));
    CustomProcess *two = hook(customName(2));
    CustomProcess *three = hook(customName(3));
    one->addBack(0, customName(2));
    two->addBack(0, customName(3));
    // Itself, directly or through others: refused like an unknown name.
    one->addBack(0, customName(1));
    // 1 already calls 2, so this would close 1, 2, 1. The next line would close the longer ring 1,
    // 2, 3, 1, which a check of direct callees alone would miss.
    two->addBack(0, customName(1));
    three->addBack(0, customName(1));
    EXPECT_EQ(one->rowCount(), 1);
    EXPECT_EQ(two->rowCount(), 1);
    EXPECT_EQ(three->rowCount(), 0);
    // A hook may be called twice in a row and from several places.
    one->addBack(0, customName(3));
    // Hook 3 is now reached directly and through 2. That is no cycle, since 3 calls nothing, so a
    // check that refused every hook met twice would be too strict.
    EXPECT_EQ(steps(one->name), (QStringList{customName(2), customName(3)}));

    // A file in which 1 calls 2 and 2 calls 1: the closing step is dropped,
    // whatever the lists held before the read (here 2 calling 1).
    one->ereaseAll();
    two->ereaseAll();
    // Allowed now that hook 1 is empty. If the read checked against this old list, it would refuse
    // the file's step from 1 to 2 and keep the wrong half of the ring.
    two->addBack(0, customName(1));
    ASSERT_EQ(steps(two->name), QStringList{customName(1)});
    VarnokTest::writeFile(kWorkingFile, R"({"1号自定义过程": [{"name": "2号自定义过程"}],
        "2号自定义过程": [{"name": "开光闸"}, {"name": "1号自定义过程"}, {"name": "关光闸"}],
        "3号自定义过程": [{"name": "3号自定义过程"}]})");
    manager->load();
    EXPECT_EQ(steps(one->name), QStringList{customName(2)});
    EXPECT_EQ(steps(two->name), (QStringList{"开光闸", "关光闸"}));
    EXPECT_EQ(three->rowCount(), 0);
    log.clear();
    one->testDo();
    EXPECT_EQ(infoLines(), (QStringList{customName(1), customName(2), "开光闸", "关光闸"}));
}

TEST_F(ProcessHooks, AHugeHookFileReadsInBoundedTime)
{
    // Long lists that call each other: every step of the caller must be
    // checked against the callee's list without walking it again each time.
    QByteArray primitives, calls;
    // Walking the callee's 100000 steps again for each of the 100000 calls would take ten thousand
    // million visits.
    for (int i = 0; i < 100000; ++i) {
        primitives += "{\"name\": \"开激光\", \"value\": 1},";
        calls += "{\"name\": \"1号自定义过程\"},";
    }
    // Drops the comma after the last element, which JSON does not allow.
    primitives.chop(1);
    calls.chop(1);
    VarnokTest::writeFile(kWorkingFile, "{\"1号自定义过程\": [" + primitives + "], \"2号自定义过程\": [" + calls + "]}");
    // Measures this thread's processor time, so a busy machine does not fail the test.
    const double start = VarnokTest::threadCpuMs();
    manager->load();
    EXPECT_LT(VarnokTest::threadCpuMs() - start, kHangBoundMs);
    EXPECT_EQ(hook(customName(1))->rowCount(), 100000);
    EXPECT_EQ(hook(customName(2))->rowCount(), 100000);

    // Past the size of any hook file: read as malformed, nothing changes.
    QByteArray huge = "{\"1号自定义过程\": [" + primitives;
    // Grows the text just past 16 MiB with valid steps. Once closed it is well-formed JSON, so its
    // size is the only ground for refusing it.
    while (huge.size() <= 16 * 1024 * 1024)
        huge += ",{\"name\": \"开激光\", \"value\": 1}";
    VarnokTest::writeFile(kWorkingFile, huge + "]}");
    manager->load();
    // The file has no key for hook 2, so reading it would have emptied that list. The full count
    // shows the file was turned away whole.
    EXPECT_EQ(hook(customName(2))->rowCount(), 100000);
}
