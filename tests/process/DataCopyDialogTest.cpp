// The "复制平移" dialog offscreen with the real back-ends: each button runs
// its operation with the typed values, then refreshes the marking list.

#include "tests/jobedit/SplitFixture.h"

#include "jobedit/CDataOffset.h"
#include "process/CProcessAction.h"
#include "process/KMarkAction.h"
#include "tests/machineparams/DialogTestSupport.h"

namespace {

// Loads DataCopy.qml over a new CDataOffset and the shared mark and process actions, then types
// and clicks in it as a user would. Typed values go into CDataOffset's properties, the buttons
// apply them to the selected entities, and the outcome is read from the document and the undo
// stack. The view holds only a raw pointer to the offset, so a test must let its dialog go before
// TearDown resets it, which a local variable does.
class DataCopyDialog : public SplitFixture
{
protected:
    void TearDown() override
    {
        offset.reset();
        SplitFixture::TearDown();
    }

    std::unique_ptr<ParamTest::DialogView> open()
    {
        auto dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("DataCopy.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"dataOffset", offset.get()},
                                                            {"markAction", KMarkAction::instance()},
                                                            {"processAction", CProcessAction::instance()}});
        // ASSERT cannot be used in a function that returns a value, so callers assert ready()
        // again before they use the dialog.
        EXPECT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        return dialog;
    }

    std::unique_ptr<CDataOffset> offset = std::make_unique<CDataOffset>();
};

} // namespace

TEST_F(DataCopyDialog, ButtonsRunTheirOperationThenRefreshTheList)
{
    auto dialog = open();
    ASSERT_TRUE(dialog->ready());
    const KEntityHandle circle = BlockTest::circle(10, 0, 1, 2);
    // The buttons work on the selection, so an unselected circle would stay where it is.
    circle->setFlag(KEntity::Selected, true);
    documents()->addEntity(circle);

    dialog->type("field_offsetX", "3");
    dialog->type("field_offsetY", "4");
    dialog->type("field_rotationValue", "90");
    EXPECT_EQ(offset->offsetX(), 3.0);
    EXPECT_EQ(offset->offsetY(), 4.0);
    EXPECT_EQ(offset->rotationValue(), 90.0);

    // The list refresh comes after the edit it follows.
    QList<int> stepsAtRefresh;
    // Notes how many undo steps exist when the refresh arrives. A single entry of steps + 1 proves
    // one refresh, after the edit was pushed; a plain steps would mean it came too early.
    QObject::connect(KMarkAction::instance(), &KMarkAction::updateList, offset.get(),
                     [&stepsAtRefresh] { stepsAtRefresh << stack()->count(); });

    struct Row
    {
        const char *button;
        QPointF move;
    };
    const Row rows[] = {{"button_xPlus", {3, 0}},  {"button_xMinus", {-3, 0}}, {"button_yPlus", {0, 4}},
                        {"button_yMinus", {0, -4}}, {"button_xy", {3, 4}}};
    for (const Row &row : rows) {
        // Measured anew for each row because the moves add up: the first four cancel out, and the
        // last leaves the circle displaced by (3, 4).
        const QPointF before = documents()->selectedEntities().value(0)->boundingRect().center();
        const int steps = stack()->count();
        stepsAtRefresh.clear();
        dialog->click(QString::fromLatin1(row.button));
        EXPECT_EQ(stepsAtRefresh, QList<int>{steps + 1}) << row.button;
        const QPointF after = documents()->selectedEntities().value(0)->boundingRect().center();
        EXPECT_NEAR(after.x() - before.x(), row.move.x(), 1e-9) << row.button;
        EXPECT_NEAR(after.y() - before.y(), row.move.y(), 1e-9) << row.button;
    }

    // A copy on layer 5, then a quarter turn of the selection about its centre.
    dialog->click("check_useNewLayerType");
    dialog->choose("combo_newLayerType", 5);
    EXPECT_TRUE(offset->useNewLayerType());
    EXPECT_EQ(offset->newLayerType(), 5);
    stepsAtRefresh.clear();
    const int steps = stack()->count();
    dialog->click("button_copy");
    EXPECT_EQ(stepsAtRefresh, QList<int>{steps + 1});
    // The original stays, and the copy is listed first.
    EXPECT_EQ(documents()->allEntities().size(), 2);
    EXPECT_EQ(documents()->allEntities().first()->layer(), 5);

    const KEntityHandle line = BlockTest::line(0, 0, 10, 0, 1);
    documents()->clearEntities();
    line->setFlag(KEntity::Selected, true);
    documents()->addEntity(line);
    stepsAtRefresh.clear();
    dialog->click("button_rotate");
    EXPECT_EQ(stepsAtRefresh.size(), 1);
    // The 90 typed earlier still applies. The line from (0, 0) to (10, 0) turns about its centre
    // (5, 0) and stands upright, 10 high. A turn about the origin would move the centre to x = 0.
    const QRectF turned = documents()->selectedEntities().value(0)->boundingRect();
    EXPECT_NEAR(turned.center().x(), 5, 1e-9);
    EXPECT_NEAR(turned.height(), 10, 1e-9);

    dialog->click("check_update");
    EXPECT_TRUE(offset->update());
}

TEST_F(DataCopyDialog, LayerBoxListsTheFourteenLayersAndProcessingClosesTheDialog)
{
    // Set before the dialog opens, so the box must take its first index from the property. Entry 0
    // is Mark, 1 to 12 are the numbered layers and 13 is Other.
    offset->setNewLayerType(13);
    auto dialog = open();
    ASSERT_TRUE(dialog->ready());
    QQuickItem *combo = dialog->item("combo_newLayerType");
    ASSERT_NE(combo, nullptr);
    QStringList expected{"Mark"};
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("Layer%1").arg(i);
    expected << "Other";
    EXPECT_EQ(combo->property("model").toStringList(), expected);
    EXPECT_EQ(combo->property("currentIndex").toInt(), 13);
    EXPECT_EQ(dialog->root()->property("title").toString(), QStringLiteral("复制平移"));

    // The string form is needed because this signal is declared in QML and has no C++ member to
    // point to.
    QSignalSpy closed(dialog->root(), SIGNAL(closeRequested()));
    // Emitted by hand, so the dialog must react to the signal alone, with no job running.
    emit CProcessAction::instance()->process();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dialog->root()->isVisible());
}
