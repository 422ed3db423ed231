// The split dialog and the block selection panel offscreen, with the real
// back-ends: what the buttons run and in which order.

#include "tests/jobedit/SplitFixture.h"

#include "jobedit/CFreeSplitBlock.h"
#include "jobedit/CSplitBlockCustom.h"
#include "jobedit/KBlockOrder.h"
#include "machineparams/Preferences.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "vision/CMarkLocatorAction.h"

namespace {

// Tests of the split dialogs against the process-wide back-ends. A test opens a QML file with
// open(), drives its items by object name, then reads the same singletons that the dialog works
// on.
class SplitDialogs : public SplitFixture
{
protected:
    // The names in the list are those under which the QML finds the back-ends, so their spelling
    // must match it, dataModelManger included. A load failure is recorded here with the QML errors
    // but does not stop the test, so the callers assert ready() again before they touch an item.
    std::unique_ptr<ParamTest::DialogView> open(const char *file)
    {
        auto dialog = std::make_unique<ParamTest::DialogView>(
            QString::fromLatin1(file),
            std::vector<std::pair<const char *, QObject *>>{
                {"userParaConfig", CUserParaConfig::instance()},
                {"userParaManager", CUserParaManager::instance()},
                {"galvoParameter", GalvoSettingParameter::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"markLocatorAction", CMarkLocatorAction::instance()},
                {"dataModelManger", CDataModelManger::instance()},
                {"splitBlock", CSplitBlock::instance()},
                {"selectBlock", CSelectBlock::instance()},
                {"preferences", Preferences::instance()},
                {"actionDispatch", KActionDispatch::instance()},
                {"freeSplitBlock", CFreeSplitBlock::instance()},
                {"splitBlockCustom", CSplitBlockCustom::instance()}});
        EXPECT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        return dialog;
    }

    static QString comboText(ParamTest::DialogView &dialog, const char *name)
    {
        return dialog.item(QLatin1String(name))->property("currentText").toString();
    }
    static int comboCount(ParamTest::DialogView &dialog, const char *name)
    {
        return dialog.item(QLatin1String(name))->property("count").toInt();
    }
};

} // namespace

TEST_F(SplitDialogs, SplitChecksSavesThenSplitsTheTypedSizes)
{
    // With the default 40 by 40 block the six circles split into 2 rows of 3 columns, as the block
    // selection test below shows; at the width of 60 used further down, 2 columns are left.
    addSixCircles();
    auto dialog = open("SplitBlockDialog.qml");
    ASSERT_TRUE(dialog->ready());

    // A width beyond the galvo: the check refuses and nothing is split.
    dialog->type("field_blockWidth", "500");
    dialog->click("splitBlockButton");
    // A refused split pushes no undo command, shows a message and leaves the stored width at 40.
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_FALSE(dialogs->messages().isEmpty());
    EXPECT_EQ(CUserParaConfig::instance()->blockWidth(), 40.0);

    // A typed width reaches the split only through the save before it.
    dialog->type("field_blockWidth", "60");
    EXPECT_EQ(CUserParaConfig::instance()->blockWidth(), 40.0);
    dialog->click("splitBlockButton");
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(groupOne().blockWidth, 60.0);
    EXPECT_EQ(splitter()->blockCol(), 2);

    // "撤销分块" clears the mark modules, then takes the split back.
    CMarkLocatorAction::instance()->modules.append(MarkModule());
    // The entry appended just before makes the check meaningful: the list is empty after this
    // click because the button cleared it.
    dialog->click("undoSplitBlockButton");
    EXPECT_TRUE(CMarkLocatorAction::instance()->modules.isEmpty());
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(splitter()->blockCol(), 1);

    // The open dialog follows mixCut at once: the split button is disabled and comes back. Setting
    // it to false again also keeps the flag from staying on in the shared CGlobalParameter.
    CGlobalParameter::instance()->setMixCut(true);
    EXPECT_FALSE(dialog->item("splitBlockButton")->isEnabled());
    CGlobalParameter::instance()->setMixCut(false);
    EXPECT_TRUE(dialog->item("splitBlockButton")->isEnabled());
}

TEST_F(SplitDialogs, AllowancesFollowTheLargestBlock)
{
    // The expected allowances agree with (largest block - block - overlap) / 2, held between 0 and
    // 5. The default block of 40 gives (50 - 40 - 0.02) / 2 = 4.99, a width of 30 gives 9.99 and
    // is cut to 5, and a height of 60 gives -5.01 and is raised to 0.
    GalvoSettingParameter::instance()->setMaxBlockWidth(50);
    GalvoSettingParameter::instance()->setMaxBlockHeight(50);
    setUser("blockOverlap", 0.02);
    auto dialog = open("SplitBlockDialog.qml");
    ASSERT_TRUE(dialog->ready());
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->leftAndRightOffset(), 4.99);
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->topAndBottomOffset(), 4.99);
    EXPECT_EQ(dialog->item("field_leftAndRightOffset")->property("text").toString(), QStringLiteral("4.99"));
    // Typing is enough to work the allowance out again; no button is clicked.
    dialog->type("field_blockWidth", "30");
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->leftAndRightOffset(), 5);
    dialog->type("field_blockHeight", "60");
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->topAndBottomOffset(), 0);
}

TEST_F(SplitDialogs, BlockSelectShowsTheGridAndAppliesItsCells)
{
    addSixCircles();
    // The panel is opened on a finished split, whose 2 rows and 3 columns it shows as cells
    // numbered 0 to 5.
    ASSERT_TRUE(splitter()->splitBlock());
    auto dialog = open("BlockSelect.qml");
    ASSERT_TRUE(dialog->ready());
    EXPECT_EQ(dialog->item("blockCells")->property("rows").toInt(), 2);
    EXPECT_EQ(dialog->item("blockCells")->property("columns").toInt(), 3);
    ASSERT_NE(dialog->item("cell_5"), nullptr);
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#00ff00"));

    // A click turns a cell over, so three clicks on cell 5 leave it chosen, as one would. The
    // flags are a flat list by cell number, here with 0 and 5 set.
    dialog->click("cell_0");
    dialog->click("cell_5");
    dialog->click("cell_5");
    dialog->click("cell_5");
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#ff00ff"));
    EXPECT_EQ(CSelectBlock::instance()->blockFlags,
              QList<bool>({true, false, false, false, false, true}));

    dialog->click("blockSelectApply");
    // Apply turns the chosen cells into selected entities: two cells with one circle in each make
    // 2 selected on layer 1.
    int selected = 0;
    for (const KEntityHandle &e : onLayer(1))
        selected += e->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 2);

    dialog->click("blockSelectReset");
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#00ff00"));
    EXPECT_EQ(CSelectBlock::instance()->blockFlags, QList<bool>({false, false, false, false, false, false}));
}

TEST_F(SplitDialogs, FreeSplitTakesBackSavesTheOrderThenSplits)
{
    CFreeSplitBlock *free = CFreeSplitBlock::instance();
    free->setFreeSplitlockWidth(15);
    free->setFreeSplitBlockHeight(15);
    free->setRow(2);
    free->setCol(3);
    addSixCircles();
    free->executeSplitBlock(); // an earlier split, in cut order 0
    ASSERT_EQ(onLayer(blockLayer).size(), 6);
    auto dialog = open("FreeSplitBlockDialog.qml");
    ASSERT_TRUE(dialog->ready());

    // Text that does not fit the field leaves the value alone: "abc" is no width and 2.5 is no row
    // count, so 15 and 2 stay.
    dialog->type("field_freeSplitlockWidth", "abc");
    EXPECT_EQ(free->freeSplitlockWidth(), 15.0);
    dialog->type("field_freeSplitlockWidth", "12");
    EXPECT_EQ(free->freeSplitlockWidth(), 12.0);
    dialog->type("field_row", "2.5");
    EXPECT_EQ(free->row(), 2);

    CMarkLocatorAction::instance()->modules.append(MarkModule());
    CUserParaConfig::instance()->setIsSave(true);
    // The choice waits in the combo box: cutOrder is still 0 after it. The click on
    // freeSplitButton saves it and clears isSave.
    dialog->choose("combo_cutOrder", 4);
    EXPECT_EQ(CUserParaConfig::instance()->cutOrder(), 0);
    dialog->click("freeSplitButton");

    // The earlier split was taken back before the new one, whose order is the saved one.
    EXPECT_TRUE(CMarkLocatorAction::instance()->modules.isEmpty());
    EXPECT_EQ(CUserParaConfig::instance()->cutOrder(), 4);
    EXPECT_FALSE(CUserParaConfig::instance()->isSave());
    // One command on the stack shows that the new split took the place of the earlier one and was
    // not laid on top of it.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
    QList<int> visited;
    for (const KBlockRecordPtr &block : groupOne().blocks) {
        EXPECT_NEAR(block->frame->boundingRect().width(), 12, 1e-9);
        // Turns a block's centre back into its cell number on a grid of 3 columns with a pitch of
        // 40: a centre at (100, 60) gives 1 * 3 + 2 = 5.
        visited << int(block->centreY / 40) * 3 + int(block->centreX / 40);
    }
    EXPECT_EQ(visited, KBlockOrder::visitSequence(2, 3, 4));

    CMarkLocatorAction::instance()->modules.append(MarkModule());
    dialog->click("freeUndoSplitButton");
    EXPECT_TRUE(CMarkLocatorAction::instance()->modules.isEmpty());
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(onLayer(1).size(), 6);
}

TEST_F(SplitDialogs, CustomDialogHoldsTheBoundaryListsAndAnswersAtOnce)
{
    CSplitBlockCustom *custom = CSplitBlockCustom::instance();
    custom->setComboSizeX(0);
    custom->setComboSizeY(0);
    auto dialog = open("SplitBlockCustomDialog.qml");
    ASSERT_TRUE(dialog->ready());

    // The test emits the signal in the back-end's place. The dialog's handler has run by the time
    // emit returns, so the next lines can read the list and its size.
    emit custom->addX(QStringLiteral("1.000"));
    emit custom->addX(QStringLiteral("2.500"));
    EXPECT_EQ(comboCount(*dialog, "combo_boundaryX"), 2);
    EXPECT_EQ(comboText(*dialog, "combo_boundaryX"), QStringLiteral("2.500"));
    EXPECT_EQ(custom->comboSizeX(), 2);
    // A position already in the list is not added a second time; it becomes the current entry.
    emit custom->addX(QStringLiteral("1.000"));
    EXPECT_EQ(comboCount(*dialog, "combo_boundaryX"), 2);
    EXPECT_EQ(comboText(*dialog, "combo_boundaryX"), QStringLiteral("1.000"));
    emit custom->addY(QStringLiteral("-3.000"));
    EXPECT_EQ(custom->comboSizeY(), 1);

    emit custom->getComboX();
    EXPECT_EQ(custom->comboXText(), (QList<double>{1.0, 2.5}));
    emit custom->getComboY();
    EXPECT_EQ(custom->comboYText(), QList<double>{-3.0});

    // One list's reset leaves the other.
    dialog->click("button_resetX");
    EXPECT_EQ(comboCount(*dialog, "combo_boundaryX"), 0);
    EXPECT_EQ(custom->comboSizeX(), 0);
    EXPECT_EQ(custom->comboSizeY(), 1);

    // The button takes the selected line's position into the list.
    const KEntityHandle line = BlockTest::line(12.34567, 0, 12.34567, 10);
    line->setFlag(KEntity::Selected, true);
    documents()->addEntity(line);
    dialog->click("button_getAddX");
    // The list takes three decimals, 12.346 for 12.34567, while the move further down works on the
    // full value: 12.34567 + 5 = 17.34567.
    EXPECT_EQ(comboText(*dialog, "combo_boundaryX"), QStringLiteral("12.346"));
    EXPECT_EQ(boxTexts(), QStringList{"添加成功!"});

    // "X移动" moves the selection by the typed distance.
    dialog->item("field_moveX")->setProperty("text", QStringLiteral("5"));
    dialog->click("button_moveX");
    ASSERT_EQ(documents()->allEntities().size(), 1);
    EXPECT_NEAR(documents()->allEntities().first()->minX(), 17.34567, 1e-9);

    dialog->type("field_blockOverlap", "abc");
    EXPECT_EQ(custom->blockOverlap(), 0.02);
    dialog->type("field_blockOverlap", "0.05");
    EXPECT_EQ(custom->blockOverlap(), 0.05);
    // The back-end outlives this test, so the default overlap is put back.
    custom->setBlockOverlap(0.02);

    // Both lists hold one entry at this point, so the two zeros show that this signal empties them
    // together.
    emit custom->resetXY();
    EXPECT_EQ(custom->comboSizeX(), 0);
    EXPECT_EQ(custom->comboSizeY(), 0);
}
