// The reduce/expand dialog and the two offset dialogs offscreen: their
// buttons reach the slots with the typed numbers, and a save goes through the
// check, the store and, when a value is declined, back to the saved values.

#include "layers/CUserParaConfig.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityPolyline.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Fetched anew on each call, so the stack belongs to the document that is current at that moment.
QUndoStack *stack()
{
    return KDocumentManager::instance()->currentDocument()->undoStack();
}

std::unique_ptr<ParamTest::DialogView> openDialog(const char *file)
{
    // The vector type is spelled out because make_unique cannot deduce a braced list.
    auto dialog = std::make_unique<ParamTest::DialogView>(
        QString::fromLatin1(file), std::vector<std::pair<const char *, QObject *>>{
                                       {"userParaConfig", CUserParaConfig::instance()},
                                       {"userParaManager", CUserParaManager::instance()},
                                       {"preferences", Preferences::instance()}});
    // An ASSERT macro needs a function returning void, so this only records the failure; callers
    // assert ready() again before they use the dialog.
    EXPECT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    return dialog;
}

// Read from the stored table, not from the manager or config. A missing group comes back as an
// empty object.
QJsonObject storedUserConfig()
{
    return ParamTest::storedTable(VarnokFile::tableName(2)).value(QStringLiteral("userParaConfig")).toObject();
}

} // namespace

TEST(ReduceExpandDialog, ButtonsCallTheSlotsWithTheTypedNumbers)
{
    auto dialog = openDialog("ReduceExpandDialog.qml");
    ASSERT_TRUE(dialog->ready());
    // The fields are typed once and keep their numbers for every button, so each button must pick
    // out the ones that belong to it.
    dialog->type("stretchX", "2");
    dialog->type("stretchY", "4");
    dialog->type("offsetLength", "1");

    struct Row
    {
        const char *button;
        double width;
        double height;
    };
    // A fresh selected 10 x 10 square for every button.
    const Row rows[] = {{"stretchXButton", 12, 10}, {"stretchYButton", 10, 14}, {"stretchXYButton", 12, 14},
                        {"reduceButton", 8, 8},     {"expandButton", 12, 12}};
    for (const Row &row : rows) {
        KDocumentManager *documents = KDocumentManager::instance();
        documents->clearEntities();
        // The undo stack is emptied too, so a count of 1 below means that this click pushed
        // exactly one step.
        stack()->clear();
        // The first point is repeated at the end to close the outline.
        const KEntityHandle square(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
        square->setFlag(KEntity::Selected, true);
        documents->addEntity(square);

        dialog->click(QString::fromLatin1(row.button));
        // This check has to come first: command(0) is null on an empty stack, and the cast after
        // it does not verify the type.
        ASSERT_EQ(stack()->count(), 1) << row.button;
        const auto *step = static_cast<const KModifyEntityCommand *>(stack()->command(0));
        ASSERT_EQ(step->newList().size(), 1) << row.button;
        const QRectF box = step->newList().first()->boundingRect();
        EXPECT_NEAR(box.width(), row.width, 1e-9) << row.button;
        EXPECT_NEAR(box.height(), row.height, 1e-9) << row.button;
        // The centre stays at 5, 5, which shows that the size changes evenly on both sides.
        EXPECT_NEAR(box.center().x(), 5, 1e-9) << row.button;
        EXPECT_NEAR(box.center().y(), 5, 1e-9) << row.button;
    }
}

namespace {

// Each test starts with its own created store and a saved offset X of 1, which is the value a
// declined save has to bring back.
class OffsetDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        // A saved configuration to come back to: offset X of 1.
        CUserParaManager::instance()->setOffsetX(1);
        config->setIsSave(false);
        // The save carries the manager's value into the table and into config. The check after it
        // ends the test at once if there is no saved value to return to.
        config->saveSetup();
        ASSERT_EQ(storedUserConfig().value("offsetX").toDouble(), 1.0);
    }

    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
};

} // namespace

TEST_F(OffsetDialogs, OverallOffsetDeclinedSavesNothingAndReloads)
{
    auto dialog = openDialog("OverallOffsetDialog.qml");
    ASSERT_TRUE(dialog->ready());
    EXPECT_EQ(dialog->item("field_offsetX")->property("text").toString(), QStringLiteral("1"));
    // A sample of the numbered fields and boxes, to show that the dialog builds the
    // higher-numbered sets as well as the first.
    for (const char *name : {"field_offsetX4", "field_rotateAngle3", "check_useRotate4", "check_useOffset2"})
        EXPECT_NE(dialog->item(QLatin1String(name)), nullptr);

    dialog->type("field_offsetX", "-20");
    dialog->type("field_rotateAngle2", "3");
    EXPECT_EQ(manager->offsetX(), -20.0);
    EXPECT_EQ(config->offsetX(), 1.0) << "edits go to the manager only";
    // Taken after the typing, so it also stands for the table not being touched by edits.
    const QJsonObject before = storedUserConfig();

    VarnokTest::ScriptedDialogs boxes;
    // Answers are queued before the click, because the box is answered while the click is still
    // being handled.
    boxes.answerNextMessage(QMessageBox::No);
    dialog->click("overallOffsetSave");
    // A single box: the offset of -20 is questioned despite its sign, the angle of 3 is not, and
    // no success message follows a declined save.
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().first().text,
              QStringLiteral("当前整体偏移补偿X1(-20.000)设置较大，是否继续使用该值？"));
    EXPECT_EQ(storedUserConfig(), before);
    EXPECT_EQ(manager->offsetX(), 1.0) << "reloaded from the store";
    // Declining one value drops the whole edit: the angle was not questioned, yet it returns to
    // its saved 0.
    EXPECT_EQ(manager->rotateAngle2(), 0.0);
    EXPECT_EQ(dialog->item("field_offsetX")->property("text").toString(), QStringLiteral("1"));

    // Confirmed: the value is saved with the confirmation.
    dialog->type("field_offsetX", "6");
    dialog->click("check_useOffset");
    EXPECT_TRUE(manager->useOffset());
    boxes.answerNextMessage(QMessageBox::Yes);
    dialog->click("overallOffsetSave");
    QStringList texts;
    for (const KInteraction::MessageRequest &request : boxes.messages())
        texts << request.text;
    // The recorder keeps the declined question from the first half, so the comparison starts at
    // the second message.
    EXPECT_EQ(texts.mid(1), (QStringList{"当前整体偏移补偿X1(6.000)设置较大，是否继续使用该值？", "保存成功"}));
    EXPECT_EQ(storedUserConfig().value("offsetX").toDouble(), 6.0);
    EXPECT_TRUE(storedUserConfig().value("useOffset").toBool());
    // Only now does config take the new offset; during the typing it stayed at the saved value.
    EXPECT_EQ(config->offsetX(), 6.0);
    EXPECT_FALSE(config->isSave());
}

TEST_F(OffsetDialogs, OffsetDialogSavesThroughItsCheck)
{
    auto dialog = openDialog("OffsetDialog.qml");
    ASSERT_TRUE(dialog->ready());
    // 7 is large enough to be questioned and 2 is not, so one question is expected, and it names
    // the scaling value.
    dialog->type("field_reduceExpandX2", "7");
    dialog->type("field_offsetY2", "2");
    dialog->click("check_useReduceExpand2");

    VarnokTest::ScriptedDialogs boxes;
    boxes.answerNextMessage(QMessageBox::Yes);
    dialog->click("offsetSave");
    QStringList texts;
    for (const KInteraction::MessageRequest &request : boxes.messages())
        texts << request.text;
    EXPECT_EQ(texts, (QStringList{"当前整体缩放补偿X(7.000)设置较大，是否继续使用该值？", "保存成功"}));
    // Kept as the reference for the declined save below, which must leave the whole group equal to
    // it.
    const QJsonObject stored = storedUserConfig();
    EXPECT_EQ(stored.value("reduceExpandX2").toDouble(), 7.0);
    EXPECT_EQ(stored.value("offsetY2").toDouble(), 2.0);
    EXPECT_TRUE(stored.value("useReduceExpand2").toBool());

    // Declined: nothing is written and the field shows the saved value.
    dialog->type("field_offsetX", "9");
    boxes.answerNextMessage(QMessageBox::No);
    dialog->click("offsetSave");
    EXPECT_EQ(storedUserConfig(), stored);
    // The 9 is gone and the offset saved by the fixture is back, while the values confirmed above
    // remain in the table.
    EXPECT_EQ(manager->offsetX(), 1.0);
    EXPECT_EQ(dialog->item("field_offsetX")->property("text").toString(), QStringLiteral("1"));
}
