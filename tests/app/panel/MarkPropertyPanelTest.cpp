// The marking property panel on the real back-end: the fields follow the
// selection box at the chosen reference point, "应用" turns the typed
// position and size into the panel edit, and a job with blocks refuses it.

#include "app/KMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "process/KMarkAction.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/process/ExpectBox.h"
#include "tests/support/VarnokTest.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Drives the property panel as an operator would: type into fields, press apply, then compare the
// selection's box, the entity's parameters and the undo stack. The fixture's show() puts one
// selected entity into the document, refreshes KMarkAction and only then loads the panel, so the
// fields start from that entity. Document, selection and mark settings live in singletons shared
// with the panel, which is why results are read from there and not from the view.
KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

KMarkAction *mark()
{
    return KMarkAction::instance();
}

// 1 after an apply means the whole edit went in as one undo step, 0 that nothing was pushed.
int undoCount()
{
    return documents()->currentDocument()->undoStack()->count();
}

// Flags the entity selected by hand, since the panel's box and fields come from the selection.
KEntityHandle addSelected(KEntity *raw, int layer = 1)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    e->setFlag(KEntity::Selected);
    documents()->addEntity(e);
    return e;
}

QRectF selectedBox()
{
    return KActionDispatch::instance()->getSelectedBox();
}

class MarkPropertyPanel : public ::testing::Test
{
protected:
    // Shows the panel over a document with the entity selected.
    void show(KEntity *selected)
    {
        addSelected(selected);
        mark()->getSortedProperty();
        view = std::make_unique<ParamTest::DialogView>(
            "MarkPropertyPanel.qml",
            std::vector<std::pair<const char *, QObject *>>{{"markAction", mark()},
                                                            {"actionDispatch", KActionDispatch::instance()},
                                                            {"dataModelManger", CDataModelManger::instance()},
                                                            {"messageBox", KMessageBox::instance()}});
        ASSERT_TRUE(view->ready()) << view->errors().toStdString();
    }

    QString text(const QString &field) { return view->item(field)->property("text").toString(); }
    void type(const QString &field, const QString &value) { view->type(field, value); }
    void apply() { view->click("markPanelApply"); }

    // Declared before view, so it is destroyed after it and is there for as long as the panel
    // lives.
    VarnokTest::ScriptedDialogs dialogs;
    std::unique_ptr<ParamTest::DialogView> view;
};

} // namespace

TEST_F(MarkPropertyPanel, FieldsFollowTheDatumAndTypedPositionMoves)
{
    show(new KEntityLine(0, 0, 20, 10));
    // The datum starts at the box centre: (0 + 20) / 2 = 10 and (0 + 10) / 2 = 5.
    EXPECT_EQ(text("markPanelX"), "10");
    EXPECT_EQ(text("markPanelY"), "5");
    EXPECT_EQ(text("markPanelWidth"), "20");
    EXPECT_EQ(text("markPanelHeight"), "10");

    view->click("markDatum0");
    EXPECT_EQ(mark()->datum(), 0);
    // Datum 0 is the corner with the smallest x and the largest y, the upper left in drawing
    // coordinates: (0, 10).
    EXPECT_EQ(text("markPanelX"), "0");
    EXPECT_EQ(text("markPanelY"), "10");

    type("markPanelX", "5");
    apply();
    ASSERT_EQ(undoCount(), 1);
    expectBox(selectedBox(), QRectF(5, 0, 20, 10));
    // The edit's updateList refilled the fields.
    EXPECT_EQ(text("markPanelX"), "5");

    // Non-numeric input counts as 0.
    type("markPanelY", "abc");
    apply();
    // The datum corner goes from y 10 to the 0 read from "abc", so the box, 10 high, now spans y
    // -10 to 0. QRectF takes the smallest y as its origin.
    expectBox(selectedBox(), QRectF(5, -10, 20, 10));
}

TEST_F(MarkPropertyPanel, RatioCouplesTheSizesOnce)
{
    show(new KEntityLine(0, 0, 20, 10));
    // Attached after the panel has filled its fields, so it counts only what the typing causes. A
    // count of 1 shows that the coupled height does not write back to the width and set off a
    // second round.
    QSignalSpy heightChanges(view->item("markPanelHeight"), SIGNAL(textChanged()));
    type("markPanelWidth", "40");
    EXPECT_EQ(text("markPanelHeight"), "20");
    EXPECT_EQ(text("markPanelWidth"), "40");
    EXPECT_EQ(heightChanges.count(), 1);
    apply();
    // Resizing keeps the datum, here the centre (10, 5): 10 - 40 / 2 = -10 and 5 - 20 / 2 = -5.
    expectBox(selectedBox(), QRectF(-10, -5, 40, 20));

    type("markPanelHeight", "5");
    EXPECT_EQ(text("markPanelWidth"), "10");

    // Without the ratio each size is its own.
    view->click("markPanelRatio");
    EXPECT_FALSE(mark()->isRatio());
    type("markPanelWidth", "20");
    EXPECT_EQ(text("markPanelHeight"), "5");
    apply();
    // Again about the centre (10, 5), now with separate factors: x from 10 - 10 = 0, y from 5 -
    // 2.5 = 2.5.
    expectBox(selectedBox(), QRectF(0, 2.5, 20, 5));
}

TEST_F(MarkPropertyPanel, SizeWithoutWidthScalesByTheHeight)
{
    show(new KEntityLine(0, 0, 0.0004, 10));
    EXPECT_EQ(text("markPanelWidth"), "0");
    type("markPanelHeight", "20");
    EXPECT_EQ(text("markPanelWidth"), "0") << "no coupling on a box without width";
    apply();
    const QRectF box = selectedBox();
    EXPECT_NEAR(box.height(), 20, 1e-9);
    EXPECT_NEAR(box.width(), 0.0008, 1e-9);
}

TEST_F(MarkPropertyPanel, CircleKeepsItsShape)
{
    show(new KEntityCircle(0, 0, 5, 0, false));
    ASSERT_EQ(mark()->selectModel(), 6);
    view->click("markPanelRatio");
    type("markPanelWidth", "20");
    // With the ratio off the two sizes can disagree. The circle must stay round, and the width
    // decides: 20 by 20, not 20 by 30.
    type("markPanelHeight", "30");
    apply();
    const QRectF box = selectedBox();
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 20, 1e-9);
}

TEST_F(MarkPropertyPanel, ArcAndCodeKeepTheirSizeHere)
{
    show(new KEntityArc(0, 0, 10, 0, M_PI / 2));
    ASSERT_EQ(mark()->selectModel(), 5);
    EXPECT_FALSE(view->item("markPanelWidth")->isEnabled());
    EXPECT_FALSE(view->item("markPanelHeight")->isEnabled());
    EXPECT_TRUE(view->item("markArcPage")->isVisible());
    EXPECT_EQ(text("markArcRadius"), "10");
    EXPECT_EQ(text("markArcEnd"), "90");
    type("markArcRadius", "4");
    type("markPanelX", "10"); // centre datum: the box centre moves to x 10
    apply();
    const KEntityHandle arc = documents()->allEntities().first();
    ASSERT_EQ(arc->type(), KEntity::Arc);
    EXPECT_DOUBLE_EQ(arc->params()[2], 4);
    // The shift comes from the box before the radius change: the quarter arc of radius 10 is
    // centred at x 5, so typing 10 moves it by 5 and the arc centre goes from 0 to 5. Measured on
    // the new radius 4, whose box centre is x 2, the result would be 8.
    EXPECT_DOUBLE_EQ(arc->params()[0], 5);
    EXPECT_EQ(documents()->currentDocument()->undoStack()->text(0), QStringLiteral("编辑"));

    documents()->clearEntities();
    addSelected(new KEntityBarcode());
    // The same view stays open; this refresh alone makes it switch from the arc page to the code
    // page.
    mark()->getSortedProperty();
    ASSERT_EQ(mark()->selectModel(), 11);
    EXPECT_FALSE(view->item("markPanelWidth")->isEnabled());
    EXPECT_TRUE(view->item("markCodePage")->isVisible());
    EXPECT_FALSE(view->item("markArcPage")->isVisible());
    EXPECT_EQ(text("markCodeStr"), "TEXT");
    EXPECT_EQ(text("markCodeWidth"), "10");
    type("markCodeStr", "PANEL");
    view->choose("markCodeFormat", 1);
    apply();
    const auto &code = static_cast<const KEntityBarcode &>(*documents()->allEntities().first());
    EXPECT_EQ(code.barcodeParams().text, QStringLiteral("PANEL"));
    EXPECT_EQ(code.barcodeParams().format, 128);
    EXPECT_EQ(code.barcodeParams().width, 10);
}

TEST_F(MarkPropertyPanel, JobWithBlocksRefusesTheEdit)
{
    show(new KEntityLine(0, 0, 20, 10));
    // Added after the panel is open and left unselected, so the box still covers the line alone.
    // The block check therefore has to look at the job when apply is pressed, not at the selection
    // or at what was there on loading.
    const KEntityHandle frame(new KEntityLine(-5, -5, 30, 30));
    frame->setLayer(13);
    documents()->addEntity(frame);
    type("markPanelX", "50");
    apply();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("块模式下不可编辑！"));
    EXPECT_EQ(undoCount(), 0);
    expectBox(selectedBox(), QRectF(0, 0, 20, 10));
}

TEST_F(MarkPropertyPanel, HatchPageStoresTheTypedSetsInTheHatch)
{
    // Set before show(), so the panel has to pick these values up while loading.
    mark()->setNCyLineCount(5);
    mark()->setHatchContourFirst(true);
    show(new KEntityHatch({KEntityHandle(new KEntityCircle(0, 0, 4, 0, false))}));
    ASSERT_EQ(mark()->selectModel(), 12);
    EXPECT_TRUE(view->item("markHatchPage")->isVisible());
    EXPECT_FALSE(view->item("markArcPage")->isVisible());
    EXPECT_EQ(text("nCyLineCount"), "5");
    EXPECT_TRUE(view->item("hatchContourFirst")->property("checked").toBool());

    // The number in the control names is the index into hatchParams(), counted from 0: these
    // fields end up in sets[2].
    view->item("hatchEnable2")->setProperty("checked", true);
    view->item("hatchPenNo2")->setProperty("value", 4);
    view->choose("hatchType2", 2);
    type("hatchLineDistance2", "0.25");
    type("hatchLineAngle2", "90");
    type("nCyLineCount", "3");
    view->item("hatchContourFirst")->setProperty("checked", false);
    apply();

    ASSERT_EQ(documents()->allEntities().size(), 1);
    const KEntityHandle fresh = documents()->allEntities().first();
    ASSERT_EQ(fresh->type(), KEntity::Hatch);
    const auto &hatch = static_cast<const KEntityHatch &>(*fresh);
    const QList<KHatchParam> sets = hatch.hatchParams();
    ASSERT_EQ(sets.size(), 8);
    EXPECT_TRUE(sets[2].enable);
    EXPECT_EQ(sets[2].penNo, 4);
    EXPECT_EQ(sets[2].type, 2);
    EXPECT_DOUBLE_EQ(sets[2].distance, 0.25);
    // Typed in degrees, stored in radians: 90 becomes pi / 2.
    EXPECT_NEAR(sets[2].angle, M_PI / 2, 1e-12);
    // The one line count field of the page reaches the set as its insetCount.
    EXPECT_EQ(sets[2].insetCount, 3);
    EXPECT_FALSE(sets[1].enable) << "the untouched sets keep the shown values";
    EXPECT_FALSE(hatch.contourFirst);
    EXPECT_EQ(hatch.boundaries().size(), 1);
    EXPECT_EQ(documents()->currentDocument()->undoStack()->text(0), QStringLiteral("编辑"));
    EXPECT_EQ(undoCount(), 1);
}
