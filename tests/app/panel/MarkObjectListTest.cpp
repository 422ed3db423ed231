// The marking object list on the real back-end: rows of the listed entities,
// a click selects the row's entity, the buttons renumber the order.

#include "app/KMessageBox.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "jobedit/CDataModelManger.h"
#include "process/KMarkAction.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

namespace {

// Fills the shared document with a few entities, loads the QML list over the real singletons and
// drives it by object name, then reads the outcome back from the entities and from KMarkAction.
// getSortedProperty() runs once the entities are in and before the view loads, so the list starts
// from current data. Orders count up in insertion order, the unlisted block frame included.
KEntityHandle add(KEntity *raw, int layer)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    // Counted before addEntity(), so on an empty document the first entity gets order 1, the next
    // 2.
    e->setOrder(KDocumentManager::instance()->entitiesCount() + 1);
    KDocumentManager::instance()->addEntity(e);
    return e;
}

} // namespace

TEST(MarkObjectList, RowsSelectAndMoveTheListedEntities)
{
    const KEntityHandle point = add(new KEntityPoint(0, 0), 1);
    add(new KEntityLine(0, 0, 50, 50), 13); // a block frame: no row
    const KEntityHandle line = add(new KEntityLine(0, 0, 5, 5), 1);
    const KEntityHandle circle = add(new KEntityCircle(0, 0, 2, 0, false), 2);
    KMarkAction::instance()->getSortedProperty();

    ParamTest::DialogView view("MarkObjectList.qml", {{"markAction", KMarkAction::instance()},
                                                      {"drawingView", KDrawingView::instance()}});
    ASSERT_TRUE(view.ready()) << view.errors().toStdString();
    ASSERT_NE(ParamTest::DialogView::find(view.root(), "markObjectRow3"), nullptr);
    // Four entities but three rows: the frame on layer 13 uses up no row number, so the circle is
    // row 3.
    EXPECT_EQ(ParamTest::DialogView::find(view.root(), "markObjectRow4"), nullptr);

    view.click("markObjectRow3");
    EXPECT_TRUE(circle->isSelected());
    EXPECT_FALSE(point->isSelected());
    EXPECT_FALSE(line->isSelected());
    EXPECT_EQ(KMarkAction::instance()->orderSelect(), (QList<bool>{false, false, true}));

    view.click("markOrderTop");
    // The listed entities held orders 1, 3 and 4, the frame 2. The move deals the same three
    // values out in the new row order, so the point gets 3, not 2.
    EXPECT_EQ(circle->order(), 1);
    EXPECT_EQ(point->order(), 3);
    EXPECT_EQ(line->order(), 4);
    EXPECT_EQ(KMarkAction::instance()->orderType(), (QStringList{"圆", "点", "直线"}));
    EXPECT_EQ(KMarkAction::instance()->orderSelect(), (QList<bool>{true, false, false}));

    // Acts on the circle again, whose selection moved with it: row 1 changes places with row 2.
    view.click("markOrderDown");
    EXPECT_EQ(KMarkAction::instance()->orderType(), (QStringList{"点", "圆", "直线"}));
    EXPECT_TRUE(circle->isSelected());
}

TEST(MarkObjectList, RegionHoldsTheListAndThePanel)
{
    const KEntityHandle line = add(new KEntityLine(0, 0, 20, 10), 1);
    line->setFlag(KEntity::Selected);
    KMarkAction::instance()->getSortedProperty();
    ParamTest::DialogView view("PropertyBarListDialog.qml",
                               {{"markAction", KMarkAction::instance()},
                                {"drawingView", KDrawingView::instance()},
                                {"actionDispatch", KActionDispatch::instance()},
                                {"dataModelManger", CDataModelManger::instance()},
                                {"messageBox", KMessageBox::instance()}});
    view.view()->resize(285, 700);
    ASSERT_TRUE(view.ready()) << view.errors().toStdString();
    EXPECT_NE(ParamTest::DialogView::find(view.root(), "markObjectRow1"), nullptr);
    // The flagged line spans x 0 to 20, so the panel shows 20 as its width.
    EXPECT_EQ(view.item("markPanelWidth")->property("text").toString(), "20");
}
