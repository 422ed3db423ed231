/*
 * Checks the list models whose rows are texts read through consecutive roles from 257 on. Rules
 * shared by the models run over listModelCases(), while rules of a single class run on a model
 * built directly. ModelNotifications writes each signal down as a short text such as "remove 0-2",
 * so the tests compare the order and extent of the announcements as well as the rows. callByName
 * calls a method by its name and tells whether the model has it, which lets one loop serve classes
 * with different methods.
 */
#include "ListModelSupport.h"

#include "vision/CMarkLocatorAction.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(TextRowListModels, ModelTesterStaysSilentThroughEveryOperation)
{
    for (const ListModelCase &c : listModelCases()) {
        SCOPED_TRACE(c.className);
        auto model = c.make();
        // Fatal mode ends the program at the first signal or index that breaks the rules of Qt's
        // models, so the calls below need no expectations of their own.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Roles are consecutive: five names starting at 257 end at 261.
        const int lastRole = TextRowListModel::kFirstRole + c.roleNames.size() - 1;

        for (const char *no : {"1", "2", "3", "4"})
            c.append(model.get(), no);
        // Only this call and the next name an existing row and role. The four after them miss on
        // purpose: a role below the first, row 4 of rows 0 to 3, row -1, and the role after the
        // last.
        c.set(model.get(), 2, "red", lastRole);
        c.set(model.get(), 0, "x", TextRowListModel::kFirstRole);
        c.set(model.get(), 2, "ignored", Qt::EditRole);
        c.set(model.get(), 4, "ignored", TextRowListModel::kFirstRole);
        c.set(model.get(), -1, "ignored", TextRowListModel::kFirstRole);
        c.set(model.get(), 1, "ignored", lastRole + 1);
        const QString name = c.className;
        // The classes differ in their methods: the two message lists can remove a row, the three
        // tables can be refilled by onInit, and AutoFocusListModel does neither.
        const bool messageList = name == "GalvoCalibListModel" || name == "PlatCaliListModel";
        const bool table = !messageList && name != "AutoFocusListModel";
        EXPECT_EQ(callByName(model.get(), "removeAt", 1), messageList);
        // Row 9 does not exist, yet the result is the same as for row 1: it tells that the method
        // was found, not that a row went away.
        EXPECT_EQ(callByName(model.get(), "removeAt", 9), messageList);
        EXPECT_EQ(callByName(model.get(), "deleteData", 0), name == "AutoLocationModel");
        EXPECT_EQ(callByName(model.get(), "deleteData", -1), name == "AutoLocationModel");
        EXPECT_EQ(callByName(model.get(), "onInit"), table);
        // The second call runs on a model that already holds the placeholders, a different
        // starting point from the appended rows of the first.
        EXPECT_EQ(callByName(model.get(), "onInit"), table);
        c.append(model.get(), "9");
        model->clear();
        model->clear();
        EXPECT_EQ(model->rowCount(), 0);
    }
}

TEST(TextRowListModels, RoleTablesAndInvalidReads)
{
    for (const ListModelCase &c : listModelCases()) {
        SCOPED_TRACE(c.className);
        auto model = c.make();
        QHash<int, QByteArray> expected;
        // 257 is Qt::UserRole + 1. The number is written out so that a shift of the first role
        // fails here instead of moving the expectation along.
        for (int i = 0; i < c.roleNames.size(); ++i)
            expected.insert(257 + i, c.roleNames.at(i));
        EXPECT_EQ(model->roleNames(), expected);

        c.append(model.get(), "1");
        const QModelIndex row0 = model->index(0, 0);
        EXPECT_EQ(model->data(row0, 257).toString(), "1");
        // The standard roles give nothing, so a plain Qt view would show empty rows; the texts are
        // reached only through the named roles.
        EXPECT_FALSE(model->data(row0, Qt::DisplayRole).isValid());
        EXPECT_FALSE(model->data(row0, Qt::EditRole).isValid());
        EXPECT_FALSE(model->data(row0, 257 + c.roleNames.size()).isValid());
        EXPECT_FALSE(model->data(model->index(model->rowCount(), 0), 257).isValid());
        EXPECT_FALSE(model->data(QModelIndex(), 257).isValid());
        // A row has no children. A list model that returned its row count for a valid parent would
        // look like an endless tree.
        EXPECT_EQ(model->rowCount(row0), 0);
    }
    EXPECT_EQ(AutoFocusListModel::contextName(), "autoFocusListModel");
    // The names do not follow the classes: the galvo list and table go by the general names
    // listViewModel and tableViewModel.
    EXPECT_EQ(GalvoCalibListModel::contextName(), "listViewModel");
    EXPECT_EQ(PlatCaliListModel::contextName(), "platCaliListModel");
    EXPECT_EQ(AutoLocationModel::contextName(), "autoLocationModel");
    EXPECT_EQ(GalvoCalibTableModel::contextName(), "tableViewModel");
    EXPECT_EQ(PlatformCaliModel::contextName(), "platformCaliModel");
}

TEST(TextRowListModels, AppendStoresEachClassesRow)
{
    AutoFocusListModel focus;
    focus.append("对焦", "blue");
    // Two texts fill a row of three fields; the missing last one reads as empty.
    EXPECT_EQ(rowTexts(&focus, 0), (QStringList{"对焦", "blue", ""}));

    GalvoCalibListModel galvoList;
    galvoList.append("t", "red", "[OK]");
    EXPECT_EQ(rowTexts(&galvoList, 0), (QStringList{"t", "red", "[OK]"}));

    PlatCaliListModel platList;
    platList.append("t", "red");
    EXPECT_EQ(rowTexts(&platList, 0), (QStringList{"t", "red"}));

    AutoLocationModel marks;
    marks.append("1", "(1,2)", "(1.1,2.1)", "3");
    // The last field stays empty when it is not given, whereas the two point tables below fill
    // theirs with "black".
    EXPECT_EQ(rowTexts(&marks, 0), (QStringList{"1", "(1,2)", "(1.1,2.1)", "3", ""}));

    GalvoCalibTableModel galvoTable;
    galvoTable.append("1", "(0,0)", "EMPTY", "EMPTY");
    EXPECT_EQ(rowTexts(&galvoTable, 0), (QStringList{"1", "(0,0)", "EMPTY", "EMPTY", "black"}));

    PlatformCaliModel platTable;
    platTable.append("2", "(10,0)", "(10.1,0)", "(0.1,0)");
    EXPECT_EQ(rowTexts(&platTable, 0), (QStringList{"2", "(10,0)", "(10.1,0)", "(0.1,0)", "black"}));
}

TEST(TextRowListModels, SetOperationNotifiesRowsUpToTheIndex)
{
    GalvoCalibTableModel model;
    for (const char *no : {"1", "2", "3"})
        model.append(no, "", "", "");
    ModelNotifications notes(&model);

    model.setGalvoTableData(2, "blue", 261);
    // Only row 2 changes, but the signal spans rows 0 to 2. Role 261 is the fifth field, the one
    // that starts as "black".
    EXPECT_EQ(notes.log, QStringList{"changed 0-2 {261}"});
    EXPECT_EQ(rowTexts(&model, 2).last(), "blue");
    EXPECT_EQ(rowTexts(&model, 1).last(), "black");

    notes.log.clear();
    // None of these four calls may write or announce anything: no role given, row 3 of rows 0 to
    // 2, and the roles 262 and 256 just outside 257 to 261.
    model.setGalvoTableData(1, "blue");
    model.setGalvoTableData(3, "blue", 261);
    model.setGalvoTableData(0, "blue", 262);
    model.setGalvoTableData(0, "blue", 256);
    EXPECT_TRUE(notes.log.isEmpty()) << notes.log.join("; ").toStdString();
    EXPECT_EQ(rowTexts(&model, 1).last(), "black");
    EXPECT_EQ(rowTexts(&model, 0).last(), "black");
}

TEST(TextRowListModels, ClearAndRemoveAnnounceOnlyWhatChanges)
{
    GalvoCalibListModel model;
    ModelNotifications notes(&model);
    // An empty model has no last row to name, so clearing it must not announce a removal.
    model.clear();
    EXPECT_TRUE(notes.log.isEmpty());

    for (const char *t : {"a", "b", "c"})
        model.append(t, "blue", "");
    notes.log.clear();
    model.removeAt(3);
    model.removeAt(-1);
    EXPECT_TRUE(notes.log.isEmpty());
    model.removeAt(1);
    EXPECT_EQ(notes.log, QStringList{"remove 1-1"});
    // "c" has moved up from row 2 to row 1.
    EXPECT_EQ(rowTexts(&model, 1).first(), "c");

    PlatCaliListModel plat;
    for (const char *t : {"a", "b", "c"})
        plat.append(t, "blue");
    ModelNotifications platNotes(&plat);
    ASSERT_TRUE(callByName(&plat, "onRemoveAt", 0));
    plat.clear();
    // One row is already gone when clear runs, so it announces the remaining two as 0-1.
    EXPECT_EQ(platNotes.log, (QStringList{"remove 0-0", "remove 0-1"}));

    GalvoCalibTableModel table;
    for (const char *no : {"1", "2", "3"})
        table.append(no, "", "", "");
    ModelNotifications tableNotes(&table);
    table.clear();
    EXPECT_EQ(tableNotes.log, QStringList{"remove 0-2"});
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(TextRowListModels, InitRefillsThePointTablesWithPlaceholders)
{
    // Only the classes named here are tried; the mark table takes its row count from elsewhere and
    // has its own tests below.
    const QMap<QString, int> placeholderRows{{"GalvoCalibTableModel", 6}, {"PlatformCaliModel", 8}};
    for (const ListModelCase &table : listModelCases()) {
        if (!placeholderRows.contains(table.className))
            continue;
        SCOPED_TRACE(table.className);
        const auto model = table.make();
        const int rows = placeholderRows.value(table.className);
        // Twelve rows are more than either placeholder count, so the refill has to drop the old
        // rows and not just top them up.
        for (int i = 0; i < 12; ++i)
            table.append(model.get(), QString::number(i + 1));
        ModelNotifications notes(model.get());
        ASSERT_TRUE(callByName(model.get(), "onInit"));
        ASSERT_EQ(model->rowCount(), rows);
        EXPECT_EQ(notes.log.first(), "remove 0-11");
        // For six placeholders that makes seven entries: "remove 0-11", then "insert 0-0" up to
        // "insert 5-5".
        EXPECT_EQ(notes.log.size(), 1 + rows); // each placeholder announced on its own
        EXPECT_EQ(notes.log.last(), QString("insert %1-%1").arg(rows - 1));
        // Repeating the call must replace the placeholders, not add a second set.
        ASSERT_TRUE(callByName(model.get(), "onInit"));
        ASSERT_EQ(model->rowCount(), rows);
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(rowTexts(model.get(), r), (QStringList{"", "", "", "", "black"}));
    }
}

TEST(AutoLocationModel, InitGivesTheMinimumOfEmptyRows)
{
    AutoLocationModel model;
    model.append("1", "(0,0)", "(0,0)", "1", "default");
    ASSERT_TRUE(callByName(&model, "onInit"));
    ASSERT_TRUE(callByName(&model, "onInit"));
    ASSERT_EQ(model.rowCount(), 8);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(rowTexts(&model, r), (QStringList{"", "", "", "", ""}));
}

TEST(AutoLocationModel, DeleteRenumbersTheMarksBehindAndPadsToTheMinimum)
{
    AutoLocationModel model;
    for (const char *no : {"1", "2", "3"})
        model.append(no, QString("(%1,0)").arg(no), QString("(%1,0.1)").arg(no), "1", "default");
    // Three marks and five blank rows make eight, exactly the minimum, so removing one forces a
    // new blank row.
    for (int i = 0; i < 5; ++i)
        model.append("", "", "", "", "");
    ModelNotifications notes(&model);

    model.deleteData(0);
    ASSERT_EQ(model.rowCount(), 8);
    EXPECT_EQ(rowTexts(&model, 0), (QStringList{"1", "(2,0)", "(2,0.1)", "1", "default"}));
    EXPECT_EQ(rowTexts(&model, 1), (QStringList{"2", "(3,0)", "(3,0.1)", "1", "default"}));
    for (int r = 2; r < 8; ++r)
        EXPECT_EQ(rowTexts(&model, r), (QStringList{"", "", "", "", ""}));
    // The marks behind are renumbered before the removal, at their old rows 1 and 2, each
    // announced from row 0 on. Then row 0 goes, and a blank row is added at the end. The blank
    // rows get no number.
    EXPECT_EQ(notes.log, (QStringList{"changed 0-1 {257}", "changed 0-2 {257}", "remove 0-0", "insert 7-7"}));

    notes.log.clear();
    model.deleteData(-1);
    model.deleteData(8);
    EXPECT_TRUE(notes.log.isEmpty());

    // Above the minimum nothing is padded.
    for (int i = 0; i < 3; ++i)
        model.append(QString::number(9 + i), "t", "a", "2", "default");
    // Eleven rows become ten, still above eight. The marks numbered "10" and "11" move up and
    // become "9" and "10".
    ASSERT_TRUE(callByName(&model, "onDeleteData", 8));
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(rowTexts(&model, 8).first(), "9");
    EXPECT_EQ(rowTexts(&model, 9).first(), "10");
}

TEST(AutoLocationModel, GetDataReadsOnlyExistingFields)
{
    AutoLocationModel model;
    model.append("1", "(1,1)", "(1.2,1)", "2", "round");
    model.append("2", "(5,1)", "(5.1,1)", "2", "cross");

    // The value is an output argument. A known text in it shows whether a call wrote to it, since
    // a miss leaves it as it was.
    QString value = "kept";
    model.getData(1, value, 259);
    EXPECT_EQ(value, "(5.1,1)");
    model.getData(0, value, 261);
    EXPECT_EQ(value, "round");

    const struct
    {
        int idx;
        int role;
    } untouched[] = {{9, 258}, {-1, 258}, {1, 262}, {1, 256}, {1, Qt::EditRole}};
    for (const auto &c : untouched) {
        value = "kept";
        model.getData(c.idx, value, c.role);
        EXPECT_EQ(value, "kept") << c.idx << " " << c.role;
    }
}

TEST(AutoLocationModel, PadsToTheLocatorsMinimum)
{
    // The minimum belongs to the shared locator instance and not to the model, so it is set there,
    // before the model is used.
    CMarkLocatorAction::instance()->setMinModelCount(4);
    AutoLocationModel model;
    for (const char *no : {"1", "2", "3"})
        model.append(no, QString("(%1,0)").arg(no), QString("(%1,0.1)").arg(no), "1", "default");
    model.append("", "", "", "", "");

    // Three marks and one blank row become three rows, and one blank row brings them back to the
    // four now asked for.
    model.deleteData(0);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(rowTexts(&model, 0), (QStringList{"1", "(2,0)", "(2,0.1)", "1", "default"}));
    EXPECT_EQ(rowTexts(&model, 1), (QStringList{"2", "(3,0)", "(3,0.1)", "1", "default"}));
    for (int r = 2; r < 4; ++r)
        EXPECT_EQ(rowTexts(&model, r), (QStringList{"", "", "", "", ""}));

    QString value = "kept";
    model.getData(1, value, 259);
    EXPECT_EQ(value, "(3,0.1)");
    value = "kept";
    model.getData(9, value, 258);
    model.getData(1, value, 262);
    EXPECT_EQ(value, "kept");

    // The refill follows the same minimum as the deletion.
    ASSERT_TRUE(callByName(&model, "onInit"));
    EXPECT_EQ(model.rowCount(), 4);
}
