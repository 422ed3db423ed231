// The split dialog and the block selection panel offscreen, with the real
// back-ends: what the buttons run and in which order.

#include "SplitFixture.h"

#include "machineparams/Preferences.h"
#include "tests/machineparams/DialogTestSupport.h"

namespace {

class SplitDialogs : public SplitFixture
{
protected:
    // Opens a dialog file with the real singletons behind the names it is given. A dialog that
    // fails to load is reported but still returned, so a test asserts ready() again before it
    // touches any item.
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
                {"preferences", Preferences::instance()}});
        EXPECT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        return dialog;
    }
};

} // namespace

TEST_F(SplitDialogs, SplitChecksSavesThenSplitsTheTypedSizes)
{
    // The circles reach from x 18 to 102 and from y 18 to 62, so the column counts below follow
    // from the block width.
    addSixCircles();
    auto dialog = open("SplitBlockDialog.qml");
    ASSERT_TRUE(dialog->ready());

    // A width beyond the galvo: the check refuses and nothing is split.
    dialog->type("field_blockWidth", "500");
    // The fixture's limit is 300. The refusal comes before the save, which is why the
    // configuration still holds 40 afterwards.
    dialog->click("splitBlockButton");
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_FALSE(dialogs->messages().isEmpty());
    EXPECT_EQ(CUserParaConfig::instance()->blockWidth(), 40.0);

    // A typed width reaches the split only through the save before it.
    dialog->type("field_blockWidth", "60");
    EXPECT_EQ(CUserParaConfig::instance()->blockWidth(), 40.0);
    dialog->click("splitBlockButton");
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(groupOne().blockWidth, 60.0);
    // The circles span 84 in x, so blocks 60 wide need two columns where blocks 40 wide need
    // three.
    EXPECT_EQ(splitter()->blockCol(), 2);

    // "撤销分块" clears the mark modules, then takes the split back.
    CMarkLocatorAction::instance()->modules.append(MarkModule());
    dialog->click("undoSplitBlockButton");
    EXPECT_TRUE(CMarkLocatorAction::instance()->modules.isEmpty());
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    EXPECT_EQ(splitter()->blockCol(), 1);

    // The button's enabled state must follow the global switch while the dialog is open, in both
    // directions.
    CGlobalParameter::instance()->setMixCut(true);
    EXPECT_FALSE(dialog->item("splitBlockButton")->isEnabled());
    CGlobalParameter::instance()->setMixCut(false);
    EXPECT_TRUE(dialog->item("splitBlockButton")->isEnabled());
}

TEST_F(SplitDialogs, AllowancesFollowTheLargestBlock)
{
    // The limits and the overlap are set before the dialog opens, because the allowances are
    // expected to be worked out by the time it is ready. Each is half of what the largest block
    // leaves over: (50 - 40 - 0.02) / 2 = 4.99.
    GalvoSettingParameter::instance()->setMaxBlockWidth(50);
    GalvoSettingParameter::instance()->setMaxBlockHeight(50);
    setUser("blockOverlap", 0.02);
    auto dialog = open("SplitBlockDialog.qml");
    ASSERT_TRUE(dialog->ready());
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->leftAndRightOffset(), 4.99);
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->topAndBottomOffset(), 4.99);
    EXPECT_EQ(dialog->item("field_leftAndRightOffset")->property("text").toString(), QStringLiteral("4.99"));
    dialog->type("field_blockWidth", "30");
    // The formula would give (50 - 30 - 0.02) / 2 = 9.99, but an allowance stops at 5.
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->leftAndRightOffset(), 5);
    dialog->type("field_blockHeight", "60");
    // A block of 60 exceeds the largest one, and the negative remainder becomes 0.
    EXPECT_DOUBLE_EQ(CUserParaManager::instance()->topAndBottomOffset(), 0);
}

TEST_F(SplitDialogs, BlockSelectShowsTheGridAndAppliesItsCells)
{
    addSixCircles();
    ASSERT_TRUE(splitter()->splitBlock());
    auto dialog = open("BlockSelect.qml");
    ASSERT_TRUE(dialog->ready());
    EXPECT_EQ(dialog->item("blockCells")->property("rows").toInt(), 2);
    EXPECT_EQ(dialog->item("blockCells")->property("columns").toInt(), 3);
    // Two rows of three columns number the cells 0 to 5, so cell_5 is the last one.
    ASSERT_NE(dialog->item("cell_5"), nullptr);
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#00ff00"));

    // A click toggles a cell. One click turns cell 0 on, and three clicks take cell 5 through on
    // and off to on again.
    dialog->click("cell_0");
    dialog->click("cell_5");
    dialog->click("cell_5");
    dialog->click("cell_5");
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#ff00ff"));
    EXPECT_EQ(CSelectBlock::instance()->blockFlags,
              QList<bool>({true, false, false, false, false, true}));

    dialog->click("blockSelectApply");
    int selected = 0;
    // Cells 0 and 5 hold one circle each. Counting on layer 1 keeps the block frames out of the
    // sum.
    for (const KEntityHandle &e : onLayer(1))
        selected += e->isSelected() ? 1 : 0;
    EXPECT_EQ(selected, 2);

    // Reset turns the flags off but keeps six of them, one for each cell.
    dialog->click("blockSelectReset");
    EXPECT_EQ(dialog->item("cell_0")->property("color").value<QColor>(), QColor("#00ff00"));
    EXPECT_EQ(CSelectBlock::instance()->blockFlags, QList<bool>({false, false, false, false, false, false}));
}
