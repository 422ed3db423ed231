// The manual split dialog offscreen, with the real back-ends.

#include "tests/jobedit/ManualBlockFixture.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "vision/CMarkLocatorAction.h"

#include <QSignalSpy>

namespace {

// The dialog under test shares the fixture's manual object and the program's singletons, so a test
// can act through the QML or directly on a back-end and compare the two.
class ManualSplitDialog : public ManualBlockFixture
{
protected:
    std::unique_ptr<ParamTest::DialogView> open()
    {
        // Each pair gives the name under which the QML finds its back-end, so a name here has to
        // match the one the QML uses.
        auto dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("ManualSplitBlockDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"manualSplitBlock", manual.get()},
                                                            {"markLocatorAction", CMarkLocatorAction::instance()},
                                                            {"drawingView", KDrawingView::instance()},
                                                            {"actionDispatch", KActionDispatch::instance()},
                                                            {"galvoParameter", GalvoSettingParameter::instance()}});
        EXPECT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        return dialog;
    }
};

} // namespace

TEST_F(ManualSplitDialog, EditingButtonsResetTheMarkDataFirst)
{
    const KEntityHandle hole = add(rect(0, 0, 10, 8));
    const KEntityHandle neighbour = add(rect(15, 12, 25, 20));
    auto dialog = open();
    ASSERT_TRUE(dialog->ready());
    // The undo index each reset of the mark data saw.
    QList<int> seenAtReset;
    // The dialog's root is the context object: the connection ends with the dialog, before the
    // captured list goes out of scope.
    QObject::connect(CMarkLocatorAction::instance(), &CMarkLocatorAction::clearTableData, dialog->root(),
                     [&] { seenAtReset << stack()->index(); });

    select({hole});
    dialog->click("addDataBlockButton");
    EXPECT_EQ(stack()->index(), 1);
    dialog->click("undoLatestBlockButton");
    EXPECT_EQ(stack()->index(), 0);
    select({hole});
    dialog->click("addDataBlockButton");
    CMarkLocatorAction::instance()->modules.append(MarkModule());
    dialog->click("undoAllBlockButton");
    EXPECT_TRUE(CMarkLocatorAction::instance()->modules.isEmpty());
    EXPECT_TRUE(onLayer(blockLayer).isEmpty());
    // Add, undo, add again and undo all saw 0, 1, 0 and 1. Each is the index before that button's
    // own edit; a reset after the edit would give 1, 0, 1 and 0.
    EXPECT_EQ(seenAtReset, QList<int>({0, 1, 0, 1}));

    // The one-key way: base, pitch and the typed grid; the dialog closes after it.
    select({hole});
    dialog->click("getBaseDataButton");
    // The rectangle runs from 0 to 10 in x, so its base is the centre 5 and its width 10.
    EXPECT_EQ(dialog->item("field_baseX")->property("text").toString(), QStringLiteral("5"));
    EXPECT_EQ(dialog->item("field_maxBlockWidth")->property("text").toString(), QStringLiteral("10"));
    select({hole, neighbour});
    dialog->click("getDistanceButton");
    // The centres lie at x 5 and x 20, which gives a pitch of 15.
    EXPECT_EQ(manual->offsetX(), 15);
    select({});
    dialog->type("field_row", "2");
    dialog->type("field_col", "3");
    dialog->type("field_blockSizeOffset", "0.5");
    EXPECT_EQ(manual->row(), 2);
    EXPECT_EQ(manual->col(), 3);
    QSignalSpy closed(dialog->root(), SIGNAL(closeRequested()));
    seenAtReset.clear();
    dialog->click("oneKeySplitBlockButton");
    // One reset, seen at index 0, so it came before the split; the grid of 2 rows by 3 columns
    // then leaves 6 blocks on the layer.
    EXPECT_EQ(seenAtReset, QList<int>({0}));
    EXPECT_EQ(onLayer(blockLayer).size(), 6);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dialog->root()->isVisible());
}

TEST_F(ManualSplitDialog, ACanvasChangeWithoutSelectionBringsBackTheScannerLimits)
{
    // 70 and 60 differ from the rectangle's 10 and 8, so each later check tells which source the
    // limits came from.
    GalvoSettingParameter::instance()->setMaxBlockWidth(70);
    GalvoSettingParameter::instance()->setMaxBlockHeight(60);
    const KEntityHandle hole = add(rect(0, 0, 10, 8));
    auto dialog = open();
    ASSERT_TRUE(dialog->ready());
    select({hole});
    manual->getBaseData();
    ASSERT_EQ(manual->maxBlockWidth(), 10);

    emit KDrawingView::instance()->notifyUpdate(); // something is selected: kept
    EXPECT_EQ(manual->maxBlockWidth(), 10);
    EXPECT_EQ(dialog->item("field_maxBlockHeight")->property("text").toString(), QStringLiteral("8"));

    // The same signal now finds an empty selection, which is the condition for dropping the
    // measured 10 x 8.
    select({});
    emit KDrawingView::instance()->notifyUpdate();
    EXPECT_EQ(manual->maxBlockWidth(), 70);
    EXPECT_EQ(manual->maxBlockHeight(), 60);
    EXPECT_EQ(dialog->item("field_maxBlockHeight")->property("text").toString(), QStringLiteral("60"));
    EXPECT_TRUE(dialog->item("field_maxBlockWidth")->property("readOnly").toBool());
}
