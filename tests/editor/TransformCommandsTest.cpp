// The transform commands of the dispatcher: the command table (lists, undo
// texts, empty rules), the geometry of each transform, the array, the inner
// and outer classification, moving the whole drawing and non-finite input.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/MsgEmitter.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "settings/KLayerDefaults.h"

#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <clipper.hpp>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <tuple>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

QUndoStack *stack()
{
    return manager()->currentDocument()->undoStack();
}

// Hands the raw entity over to a handle, so callers pass a new object and never delete it. Layer
// and selection are set before it enters the document.
KEntityHandle add(KEntity *raw, bool selected = true, int layer = 1)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    e->setFlag(KEntity::Selected, selected);
    manager()->addEntity(e);
    return e;
}

// A closed rectangle with its lower left corner at (x, y).
KEntity *box(double x, double y, double w, double h)
{
    // The rectangle entity is built from its centre, so the corner is shifted by half the size:
    // box(10, 5, 6, 15) has its centre at (13, 12.5).
    return new KEntityRectangle(x + w / 2, y + h / 2, w, h, 0, 0, false, 0);
}

KEntity *closedTriangle()
{
    // Repeating the first vertex at the end is what closes the outline.
    return new KEntityPolyline({{0, 20, 0}, {10, 20, 0}, {5, 30, 0}, {0, 20, 0}});
}

// Compares entities by identity: a clone with the same geometry counts as a different entity, and
// the document's order is lost.
QSet<KEntity *> documentSet()
{
    QSet<KEntity *> set;
    for (const KEntityHandle &e : manager()->allEntities())
        set.insert(e.data());
    return set;
}

// Gives the newest command on the stack, or null when the stack is empty. It goes by count() and
// not by index(), so after an undo it still returns the undone command. The cast is unchecked:
// call it only when the top command is a KModifyEntityCommand.
const KModifyEntityCommand *lastCommand()
{
    const int n = stack()->count();
    return n ? static_cast<const KModifyEntityCommand *>(stack()->command(n - 1)) : nullptr;
}

// The outline as points; for a line the first and the last are its two ends, in drawing direction.
QList<QPointF> points(const KEntityHandle &e)
{
    QList<QPointF> out;
    for (const QPointF &p : e->toPoints(0.01))
        out << p;
    return out;
}

void expectNear(const QPointF &a, const QPointF &b, const char *what)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

// The entity that replaced the only selected one.
KEntityHandle onlyNew()
{
    // A null handle comes back when there is no command or when it put in more or fewer than one
    // entity. Read it before undoing, while the command still describes the drawing.
    const KModifyEntityCommand *command = lastCommand();
    return command && command->newList().size() == 1 ? command->newList().at(0) : KEntityHandle();
}

struct TableRow
{
    // The expected undo text, compared exactly as the dispatcher sets it, spelling included.
    const char *text;
    bool emptyCommand; // with nothing selected: an empty command (else nothing)
    std::function<void(KActionDispatch &)> call;
};

const QList<TableRow> &commandTable()
{
    // The order matters in the test's second pass, where each row works on the drawing the rows
    // before it left behind. Erasing has to stay last, since it takes away everything the other
    // rows need.
    static const QList<TableRow> rows{
        {"旋转", false, [](KActionDispatch &d) { d.rotateSelected({1, 1}, 30); }},
        {"缩放", false, [](KActionDispatch &d) { d.scaleSelected({1, 1}, 2, 3); }},
        {"镜像", false, [](KActionDispatch &d) { d.mirrorSelected({1, 1}, 0); }},
        {"倾斜", false, [](KActionDispatch &d) { d.shearSelected({1, 1}, 0.5, 0); }},
        {"平移", false, [](KActionDispatch &d) { d.tanslateSelected(3, 4); }},
        {"translateSelected", true, [](KActionDispatch &d) { d.translateSelected(); }},
        {"alignToLeft", false, [](KActionDispatch &d) { d.alignToLeft(); }},
        {"alignToRight", false, [](KActionDispatch &d) { d.alignToRight(); }},
        {"alignToTop", false, [](KActionDispatch &d) { d.alignToTop(); }},
        {"alignToBottom", false, [](KActionDispatch &d) { d.alignToBottom(); }},
        {"alignToVertical", false, [](KActionDispatch &d) { d.alignToVertical(); }},
        {"alignToHorizontal", false, [](KActionDispatch &d) { d.alignToHorizontal(); }},
        {"reverse", true, [](KActionDispatch &d) { d.reverseSelected(); }},
        {"cw", true, [](KActionDispatch &d) { d.cwSelected(); }},
        {"ccw", true, [](KActionDispatch &d) { d.ccwSelected(); }},
        {"nagative", true, [](KActionDispatch &d) { d.nagativeSelected(); }},
        {"positive", true, [](KActionDispatch &d) { d.positiveSelected(); }},
        {"identityNegative", true, [](KActionDispatch &d) { d.identityNegative(); }},
        {"setLayerIndex", false, [](KActionDispatch &d) { d.setLayerIndex(3); }},
        {"矩形阵列", false, [](KActionDispatch &d) { d.regularArray(2, 1, 1, 1, 0, 1, 0); }},
        {"删除", false, [](KActionDispatch &d) { d.eraseSelected(); }},
    };
    return rows;
}

} // namespace

TEST(TransformCommands, TableOfTextsAndEmptyRules)
{
    const KEntityHandle frozen = add(new KEntityLine(50, 50, 60, 50), true, 4);
    layerFrozenFlags[4] = true;
    // Gives translateSelected() a real distance, as it takes its offset from the view and not from
    // arguments.
    KDrawingView::instance()->setDragX(2);
    KActionDispatch dispatch;

    // Nothing counts as selected: the frozen line's bit is set, but its layer is frozen.
    for (const TableRow &row : commandTable()) {
        // The index before the call is also the position of the command it pushes, so text(before)
        // below reads the new one.
        const int before = stack()->index();
        row.call(dispatch);
        ASSERT_EQ(stack()->index(), before + (row.emptyCommand ? 1 : 0)) << row.text;
        if (row.emptyCommand) {
            EXPECT_EQ(stack()->text(before), QString::fromUtf8(row.text));
            EXPECT_TRUE(lastCommand()->oldList().isEmpty());
            EXPECT_TRUE(lastCommand()->newList().isEmpty());
        }
    }
    // The last row pushes nothing, so the step undone next is the empty one of an earlier row.
    const QSet<KEntity *> alone = documentSet();
    dispatch.undo();
    EXPECT_EQ(documentSet(), alone) << "an empty step changes nothing";

    const KEntityHandle l = add(new KEntityLine(0, 0, 10, 0));
    const KEntityHandle c = add(new KEntityCircle(20, 5, 5, 0, false));
    const KEntityHandle p = add(closedTriangle());
    for (const TableRow &row : commandTable()) {
        // Selects everything again before each row, because setLayerIndex leaves its new entities
        // unselected and the rows after it would find nothing to work on. The frozen line needs no
        // change: its bit has been set from the start.
        for (const KEntityHandle &e : manager()->allEntities())
            if (e != frozen)
                e->setFlag(KEntity::Selected, true);
        const int before = stack()->index();
        // Taken before the call, because these are the very handles that an undo has to bring
        // back.
        const QList<KEntityHandle> selected = manager()->selectedEntities();
        row.call(dispatch);
        ASSERT_EQ(stack()->index(), before + 1) << row.text;
        EXPECT_EQ(stack()->text(before), QString::fromUtf8(row.text));
        EXPECT_TRUE(documentSet().contains(frozen.data())) << row.text;
        EXPECT_FALSE(lastCommand()->oldList().contains(frozen)) << row.text;
        // The one row whose results come out unselected. Undo must return the old handles with
        // their selection intact, and the redo puts the change back so that the following rows go
        // on from it.
        if (QByteArray(row.text) == "setLayerIndex") {
            for (const KEntityHandle &e : lastCommand()->newList()) {
                EXPECT_FALSE(e->isSelected());
                EXPECT_EQ(e->layer(), 3);
            }
            dispatch.undo();
            for (const KEntityHandle &e : selected) {
                EXPECT_TRUE(documentSet().contains(e.data()));
                EXPECT_TRUE(e->isSelected());
            }
            dispatch.redo();
        } else {
            for (const KEntityHandle &e : lastCommand()->newList())
                EXPECT_TRUE(e->isSelected()) << row.text;
        }
    }
    // After all rows the frozen line still has its first coordinates, although its selected bit
    // was set throughout.
    EXPECT_EQ(frozen->params(), (QList<double>{50, 50, 60, 50}));
    Q_UNUSED(l);
    Q_UNUSED(c);
    Q_UNUSED(p);
}

TEST(TransformCommands, EraseShowsItsTextFirstAndUndoRestoresTheHandles)
{
    const KEntityHandle a = add(new KEntityLine(0, 0, 1, 0));
    const KEntityHandle b = add(new KEntityLine(0, 1, 1, 1));
    KActionDispatch dispatch;
    // Both signals write into one list, so it records their order relative to each other, which
    // separate spies would not show.
    QStringList order;
    QObject::connect(KDrawingView::instance(), &KDrawingView::notifyDrawInfo,
                     [&order](const QString &t) { order << "info:" + t; });
    QObject::connect(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity, [&order] { order << "erase"; });
    dispatch.eraseSelected();
    // The text is shown once and before anything leaves the document; then comes one erase signal
    // for each of the two lines.
    EXPECT_EQ(order, (QStringList{"info:删除", "erase", "erase"}));
    EXPECT_TRUE(manager()->allEntities().isEmpty());
    dispatch.undo();
    // Undo brings back the same objects, not copies of them.
    EXPECT_EQ(documentSet(), (QSet<KEntity *>{a.data(), b.data()}));
}

TEST(TransformCommands, Geometry)
{
    const KEntityHandle line = add(new KEntityLine(2, 1, 4, 1));
    KActionDispatch dispatch;
    const QPointF c(1, 1);

    dispatch.rotateSelected(c, 90);
    // Relative to the centre the ends are (1, 0) and (3, 0). A quarter turn counter-clockwise
    // makes them (0, 1) and (0, 3), which is (1, 2) and (1, 4) in the drawing.
    expectNear(points(onlyNew()).first(), QPointF(1, 2), "rotate: counter-clockwise");
    expectNear(points(onlyNew()).last(), QPointF(1, 4), "rotate");
    dispatch.undo();

    // The x factor of 0 is replaced by the y factor 2, so the ends at distances 1 and 3 from the
    // centre move to 2 and 6, at x = 3 and x = 7.
    dispatch.scaleSelected(c, 0, 2);
    expectNear(points(onlyNew()).first(), QPointF(3, 1), "scale x takes y's factor");
    expectNear(points(onlyNew()).last(), QPointF(7, 1), "scale");
    dispatch.undo();
    const int steps = stack()->count();
    dispatch.scaleSelected(c, 0, 0);
    dispatch.scaleSelected(c, 1e-7, -1e-7);
    EXPECT_EQ(stack()->count(), steps);

    // The first line lies at the height of the centre, so a top to bottom mirror or a shear would
    // leave it where it is. This one is off both axes. The first is deselected because onlyNew()
    // needs a single result.
    const KEntityHandle slanted = add(new KEntityLine(2, 3, 4, 5));
    line->setFlag(KEntity::Selected, false);
    dispatch.mirrorSelected(c, 5);
    // Mirrored about y = 1, the height 3 becomes 2 * 1 - 3 = -1. The mirror about x = 1 below
    // turns x = 2 into 0 in the same way.
    expectNear(points(onlyNew()).first(), QPointF(2, -1), "mirror type 5 is top to bottom");
    dispatch.undo();
    dispatch.mirrorSelected(c, 0);
    expectNear(points(onlyNew()).first(), QPointF(0, 3), "mirror type 0 is left to right");
    dispatch.undo();
    dispatch.shearSelected(c, 0.5, 0);
    // The shift in x is the factor times the height above the centre: at y = 3 that is 0.5 * 2 =
    // 1, at y = 5 it is 0.5 * 4 = 2.
    expectNear(points(onlyNew()).first(), QPointF(2 + 0.5 * 2, 3), "shear");
    expectNear(points(onlyNew()).last(), QPointF(4 + 0.5 * 4, 5), "shear");
    dispatch.undo();
    dispatch.tanslateSelected(-2, 0.5);
    expectNear(points(onlyNew()).first(), QPointF(0, 3.5), "translate");
    dispatch.undo();
    KDrawingView::instance()->setDragX(1);
    KDrawingView::instance()->setDragY(-1);
    dispatch.translateSelected();
    expectNear(points(onlyNew()).first(), QPointF(3, 2), "translate by the drag offsets");
    dispatch.undo();
    // The source entity was never altered: the transforms put changed copies into the document and
    // the undo steps took them out again.
    EXPECT_EQ(slanted->params(), (QList<double>{2, 3, 4, 5}));
}

TEST(TransformCommands, AlignMovesEachBoxAgainstTheSelectionBox)
{
    // Three boxes; the selection box runs from (0, 0) to (30, 20), centre (15, 10).
    const KEntityHandle a = add(box(0, 0, 4, 2));
    const KEntityHandle b = add(box(10, 5, 6, 15));
    const KEntityHandle c = add(box(22, 8, 8, 4));
    KActionDispatch dispatch;
    struct Case
    {
        std::function<void()> call;
        // expected lower left corners of a, b, c
        QList<QPointF> corners;
    };
    // Right: a is 4 wide, so its corner goes to 30 - 4 = 26. Top: b is 15 high, so 20 - 15 = 5
    // leaves it in place. Vertical puts the centres on the line x = 15, so a moves to 15 - 2 = 13;
    // horizontal puts them on y = 10, so b moves to 10 - 7.5 = 2.5.
    const QList<Case> cases{
        {[&] { dispatch.alignToLeft(); }, {{0, 0}, {0, 5}, {0, 8}}},
        {[&] { dispatch.alignToRight(); }, {{26, 0}, {24, 5}, {22, 8}}},
        {[&] { dispatch.alignToTop(); }, {{0, 18}, {10, 5}, {22, 16}}},
        {[&] { dispatch.alignToBottom(); }, {{0, 0}, {10, 0}, {22, 0}}},
        {[&] { dispatch.alignToVertical(); }, {{13, 0}, {12, 5}, {11, 8}}},
        {[&] { dispatch.alignToHorizontal(); }, {{0, 9}, {10, 2.5}, {22, 8}}},
    };
    for (const Case &k : cases) {
        k.call();
        const KModifyEntityCommand *command = lastCommand();
        ASSERT_EQ(command->newList().size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Old and new lists match by index, but which of the three boxes stands at an index is
            // looked up by its handle, so the order of the selection does not matter.
            const KEntityHandle old = command->oldList().at(i);
            const KEntityHandle moved = command->newList().at(i);
            const QPointF expected = old == a ? k.corners.at(0) : old == b ? k.corners.at(1) : k.corners.at(2);
            expectNear(QPointF(moved->minX(), moved->minY()), expected, qPrintable(stack()->text(stack()->count() - 1)));
        }
        // Each case expects the starting layout, so the move has to be taken back before the next
        // one.
        dispatch.undo();
    }

    b->setFlag(KEntity::Selected, false);
    c->setFlag(KEntity::Selected, false);
    // With one entity selected the selection box is its own box and the distance is 0. A step is
    // pushed all the same, with a copy in place of the original.
    dispatch.alignToTop();
    ASSERT_TRUE(onlyNew());
    EXPECT_NE(onlyNew(), a);
    EXPECT_EQ(onlyNew()->params(), a->params()) << "one entity aligns onto itself";
}

TEST(TransformCommands, DirectionAndInnerCutBits)
{
    // The last constructor argument draws the circle clockwise.
    const KEntityHandle cw = add(new KEntityCircle(0, 0, 5, 0, true));
    ASSERT_TRUE(cw->isClockwise());
    KActionDispatch dispatch;
    QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);
    dispatch.cwSelected();
    EXPECT_EQ(onlyNew(), cw) << "already clockwise: the same handle";
    EXPECT_EQ(erased.count(), 1) << "it leaves and re-enters the document";
    EXPECT_EQ(documentSet(), QSet<KEntity *>{cw.data()});
    dispatch.ccwSelected();
    ASSERT_TRUE(onlyNew());
    // Here the direction really changes, so the result is a new entity, unlike the call before,
    // which kept the handle.
    EXPECT_NE(onlyNew(), cw);
    EXPECT_FALSE(onlyNew()->isClockwise());

    dispatch.nagativeSelected();
    const KEntityHandle negative = onlyNew();
    EXPECT_TRUE(negative->testFlag(KEntity::Negative));
    dispatch.positiveSelected();
    EXPECT_FALSE(onlyNew()->testFlag(KEntity::Negative));
    EXPECT_NE(onlyNew(), negative) << "a clone";
}

TEST(TransformCommands, RegularArraySerpentineOrder)
{
    // A is 20 x 8 from (0, 0); B sits inside it.
    const KEntityHandle a = add(box(0, 0, 20, 8));
    const KEntityHandle b = add(box(5, 2, 2, 2));
    // These orders fix the sequence inside each copy: A comes first and B second, which the index
    // arithmetic below relies on.
    a->setOrder(1);
    b->setOrder(2);
    KActionDispatch dispatch;
    // Three columns and two rows. With the last argument 0, the 10 and 5 are gaps between copies
    // of the selection box, which is 20 by 8, so the step is 30 across and 13 up. B lies inside A
    // and does not enlarge the box.
    dispatch.regularArray(3, 2, 10, 5, 0, 1, 0);
    EXPECT_EQ(manager()->topLevelCount(), 12) << "the first copy replaces its source";
    const QList<KEntityHandle> made = lastCommand()->newList();
    ASSERT_EQ(made.size(), 12);
    // The second row runs backwards, so the order of cutting goes from the end of one row to the
    // nearest copy of the next.
    const QList<QPoint> order{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}}; // (row, column)
    for (int k = 0; k < 6; ++k) {
        const QPoint rc = order.at(k);
        // A point holds the row in x and the column in y, so the horizontal offset is taken from
        // rc.y(). Copy k stands at 2 * k for A and at 2 * k + 1 for B.
        expectNear(QPointF(made.at(2 * k)->minX(), made.at(2 * k)->minY()), QPointF(30 * rc.y(), 13 * rc.x()), "A");
        expectNear(QPointF(made.at(2 * k + 1)->minX(), made.at(2 * k + 1)->minY()),
                   QPointF(5 + 30 * rc.y(), 2 + 13 * rc.x()), "B");
    }
    dispatch.undo();

    // With 1, 0, 1 as the last arguments the copies go left and down, and 10 and 5 are the whole
    // step from copy to copy: the second column is at -10, where gaps would have put it at -30.
    dispatch.regularArray(2, 2, 10, 5, 1, 0, 1);
    const QList<KEntityHandle> spaced = lastCommand()->newList();
    ASSERT_EQ(spaced.size(), 8);
    // Row 0: columns 0, 1 (to the left); row 1 (downwards): columns 1, 0.
    expectNear(QPointF(spaced.at(0)->minX(), spaced.at(0)->minY()), QPointF(0, 0), "first on the source");
    expectNear(QPointF(spaced.at(2)->minX(), spaced.at(2)->minY()), QPointF(-10, 0), "left");
    expectNear(QPointF(spaced.at(4)->minX(), spaced.at(4)->minY()), QPointF(-10, -5), "down");
    expectNear(QPointF(spaced.at(6)->minX(), spaced.at(6)->minY()), QPointF(0, -5), "down");
    dispatch.undo();

    VarnokTest::MessageCapture capture;
    const int steps = stack()->count();
    // Zero columns are refused with one message and no step.
    dispatch.regularArray(0, 2, 10, 5, 0, 1, 0);
    EXPECT_EQ(capture.count(QStringLiteral("阵列参数有误")), 1);
    EXPECT_EQ(stack()->count(), steps);
}

TEST(TransformCommands, RegularArrayRefusesHugeAndNonFiniteRequests)
{
    add(box(0, 0, 1, 1));
    KActionDispatch dispatch;
    VarnokTest::MessageCapture capture;
    QElapsedTimer timer;
    timer.start();
    // Two million copies of a single box. The next request is 2^30 by 2^30, a product that does
    // not fit in 32 bits, so the limit has to hold without relying on an int multiplication.
    dispatch.regularArray(2000, 1000, 1, 1, 0, 1, 0);
    dispatch.regularArray(1 << 30, 1 << 30, 1, 1, 0, 1, 0);
    // The time bound shows that the requests are turned down before any copies are built.
    EXPECT_LT(timer.elapsed(), kHangBoundMs);
    EXPECT_EQ(capture.count(QStringLiteral("阵列参数有误")), 2);
    // A gap that is not finite would give copies without a usable position, so neither kind of
    // spacing may accept it.
    dispatch.regularArray(2, 2, kNaN, 1, 0, 1, 0);
    dispatch.regularArray(2, 2, 1, kInf, 1, 1, 0);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(manager()->topLevelCount(), 1);
}

TEST(TransformCommands, NonFiniteNumbersChangeNothing)
{
    const KEntityHandle e = add(new KEntityLine(0, 0, 1, 1));
    KActionDispatch dispatch;
    dispatch.tanslateSelected(1, 1); // one step that must survive translateAll's refusal
    const QSet<KEntity *> before = documentSet();
    dispatch.rotateSelected({0, 0}, kNaN);
    dispatch.rotateSelected({kNaN, 0}, 10);
    dispatch.scaleSelected({0, 0}, kInf, 1);
    // A factor of 0 is replaced by the other one, which is NaN here: the check must also cover the
    // value after that replacement.
    dispatch.scaleSelected({0, 0}, 0, kNaN);
    dispatch.shearSelected({0, 0}, kNaN, 0);
    dispatch.tanslateSelected(kInf, 0);
    dispatch.mirrorSelected({kInf, 0}, 0);
    dispatch.translateAll({kNaN, 0});
    KDrawingView::instance()->setDragX(kInf);
    dispatch.translateSelected();
    // A successful translateAll() empties the undo stack, so the one remaining step shows that it
    // refused its input, while the unchanged count also covers the other commands.
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(documentSet(), before);
    Q_UNUSED(e);
}

TEST(TransformCommands, TranslateAllMovesEverythingWithoutUndo)
{
    const KEntityHandle a = add(new KEntityLine(0, 0, 1, 0), false);
    add(new KEntityLine(0, 5, 1, 5), true);
    KActionDispatch dispatch;
    // Moves only the selected line and leaves one undo step, so that there is something for
    // translateAll() to clear.
    dispatch.tanslateSelected(1, 0);
    ASSERT_EQ(stack()->count(), 1);
    // The spies are created after that first move, so they count the signals of translateAll()
    // alone.
    QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
    QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    QSignalSpy own(&dispatch, &KActionDispatch::notifyAddEntity);
    dispatch.translateAll({10, 20});
    EXPECT_EQ(stack()->count(), 0);
    // Both entities are announced as added but none as erased, so a listener sees the new copies
    // without being told that the old ones left.
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(erased.count(), 0);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(own.count(), 0);
    QList<double> xs;
    for (const KEntityHandle &e : manager()->allEntities()) {
        // The lines start at x = 0 and x = 1 after the first move, and at y = 0 and y = 5, so
        // after the shift by (10, 20) none may lie below these limits.
        EXPECT_GE(e->minX(), 10);
        EXPECT_GE(e->minY(), 20);
    }
    // The line that was not selected is replaced by a moved copy too.
    EXPECT_FALSE(documentSet().contains(a.data()));
    const QSet<KEntity *> moved = documentSet();
    // With the stack empty there is nothing to undo, and the drawing must stay moved.
    dispatch.undo();
    EXPECT_EQ(documentSet(), moved);
    EXPECT_EQ(manager()->selectedEntities().size(), 1) << "the selection travels with the copies";
}

TEST(TransformCommands, IdentityNegativeClassifiesByNesting)
{
    const KEntityHandle outer = add(new KEntityCircle(0, 0, 30, 0, false));
    const KEntityHandle middle = add(new KEntityCircle(0, 0, 20, 0, true)); // drawn clockwise
    // Its centre is about 3.6 from the common centre of the other two, so with radius 5 it lies
    // well inside the circle of radius 20. It is nested two deep and therefore counts as outer
    // again.
    const KEntityHandle island = add(new KEntityCircle(3, 2, 5, 0, false));
    const KEntityHandle open = add(new KEntityLine(100, 0, 110, 0));
    const KEntityHandle point = add(new KEntityPoint(0, 0));
    const KEntityHandle twin1 = add(box(200, 0, 10, 10));
    const KEntityHandle twin2 = add(box(200, 0, 10, 10));
    KActionDispatch dispatch;
    dispatch.identityNegative();
    const KModifyEntityCommand *command = lastCommand();
    ASSERT_TRUE(command);
    // The three circles and the two squares. The open line and the point enclose nothing and stay
    // out of the command altogether.
    EXPECT_EQ(command->oldList().size(), 5);
    EXPECT_FALSE(command->oldList().contains(open));
    EXPECT_FALSE(command->oldList().contains(point));
    ASSERT_EQ(command->newList().size(), 5);
    QMap<double, bool> innerByRadius; // by box width
    for (const KEntityHandle &e : command->newList())
        innerByRadius.insert(e->maxX() - e->minX() + e->minX() / 1000, e->testFlag(KEntity::Negative));
    EXPECT_FALSE(innerByRadius.value(60));
    EXPECT_TRUE(innerByRadius.value(40 - 20.0 / 1000));
    EXPECT_FALSE(innerByRadius.value(10 - 2.0 / 1000));
    // Only the squares lie right of x = 150. They coincide, and neither may count as lying inside
    // the other, or one of them would turn inner.
    int twinsOuter = 0;
    for (const KEntityHandle &e : command->newList())
        if (e->minX() > 150 && !e->testFlag(KEntity::Negative))
            ++twinsOuter;
    EXPECT_EQ(twinsOuter, 2) << "identical squares are both outer";
    // Passes: outermost first.
    EXPECT_FALSE(command->newList().first()->testFlag(KEntity::Negative));
    EXPECT_FALSE(command->newList().last()->testFlag(KEntity::Negative));
}

// Random nested shapes that never cross: every shape stands in a square room,
// and its children share the square inside it, one cell each.
void addNestedShapes(QRandomGenerator &random, const QRectF &room, int depth)
{
    const bool circle = random.bounded(2) == 0;
    const double side = room.width();
    // Both branches of the conditional need one pointer type, hence the cast to the base class.
    // The circle's direction is random, so that the classification cannot lean on it.
    KEntity *raw = circle ? static_cast<KEntity *>(new KEntityCircle(room.center().x(), room.center().y(), side / 2,
                                                                     0, random.bounded(2) == 0))
                          : box(room.left(), room.top(), side, side);
    add(raw);
    // Roots are added at depth 1, so shapes nest at most four deep.
    if (depth >= 4)
        return;
    // The largest square inside the shape, with a margin.
    const double innerSide = (circle ? side / std::sqrt(2.0) : side) * 0.85;
    // In a room 900 wide a box leaves 900 * 0.85 = 765 for its children, while a circle leaves
    // about 541, since only its inscribed square is used.
    const QRectF inner(room.center().x() - innerSide / 2, room.center().y() - innerSide / 2, innerSide, innerSide);
    // From 0 to 3 children. With 0 the loop does not run, so the division by the number of
    // children inside it never sees a zero.
    const int children = random.bounded(4);
    for (int i = 0; i < children; ++i) {
        const double cell = inner.width() / children;
        // A child takes the middle 90 percent of its cell: with three children in 765 units a cell
        // is 255 wide, the child 229.5, with 12.75 free on either side. This gap keeps siblings
        // from touching.
        addNestedShapes(random, QRectF(inner.left() + i * cell + cell * 0.05, inner.center().y() - cell * 0.45,
                                       cell * 0.9, cell * 0.9),
                        depth + 1);
    }
}

// Clipper works on integers, so coordinates are scaled by 1000 and rounded. The test calls this
// twice for each entity and relies on getting the same points both times.
ClipperLib::Path clipperPath(const KEntity &e)
{
    ClipperLib::Path path;
    for (const QPointF &p : e.toPoints(0.05))
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(p.x() * 1000)),
                                            ClipperLib::cInt(std::llround(p.y() * 1000))));
    return path;
}

using PathBox = std::tuple<ClipperLib::cInt, ClipperLib::cInt, ClipperLib::cInt, ClipperLib::cInt>;

// Clipper may return a contour from another starting vertex or in the other direction; its box is
// the same either way, which makes it usable as a key. The path must have at least one point, as
// at(0) throws otherwise.
PathBox pathBox(const ClipperLib::Path &path)
{
    ClipperLib::cInt x0 = path.at(0).X, y0 = path.at(0).Y, x1 = x0, y1 = y0;
    for (const ClipperLib::IntPoint &p : path) {
        x0 = std::min(x0, p.X);
        y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X);
        y1 = std::max(y1, p.Y);
    }
    return PathBox(x0, y0, x1, y1);
}

TEST(TransformCommands, IdentityNegativeMatchesClipperHoles)
{
    QRandomGenerator random(1234);
    KActionDispatch dispatch;
    int holeCount = 0;
    int islandCount = 0; // outer contours inside a hole
    for (int round = 0; round < 200; ++round) {
        manager()->clearEntities();
        dispatch.clear();
        // One to three roots per round. Their rooms are 900 wide and start 1000 apart, so separate
        // roots never meet.
        const int roots = 1 + random.bounded(3);
        for (int r = 0; r < roots; ++r)
            addNestedShapes(random, QRectF(r * 1000.0, 0, 900, 900), 1);
        dispatch.identityNegative();
        const QList<KEntityHandle> classified = lastCommand()->newList();
        // All generated shapes are closed, so each one has to appear in the command.
        ASSERT_EQ(classified.size(), manager()->topLevelCount());

        ClipperLib::Clipper clipper;
        for (const KEntityHandle &e : classified)
            clipper.AddPath(clipperPath(*e), ClipperLib::ptSubject, true);
        ClipperLib::PolyTree tree;
        // Under the even-odd rule a contour is a hole when an odd number of others surround it,
        // whatever its direction. That is the rule identityNegative() is compared with, and it
        // suits circles drawn in random directions.
        clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        // Because no outlines cross, the union must neither merge nor drop a contour. A different
        // total would mean the drawing is unsuitable for the comparison.
        ASSERT_EQ(tree.Total(), classified.size()) << "round " << round;
        // The key is unique because a child's box is smaller than its parent's and siblings stand
        // in separate cells.
        std::map<PathBox, bool> holes; // contours are told apart by their boxes
        for (ClipperLib::PolyNode *node = tree.GetFirst(); node; node = node->GetNext())
            holes[pathBox(node->Contour)] = node->IsHole();
        for (const KEntityHandle &e : classified) {
            const auto hole = holes.find(pathBox(clipperPath(*e)));
            ASSERT_NE(hole, holes.end()) << "round " << round;
            EXPECT_EQ(e->testFlag(KEntity::Negative), hole->second) << "round " << round;
        }
        for (ClipperLib::PolyNode *node = tree.GetFirst(); node; node = node->GetNext()) {
            holeCount += node->IsHole();
            // Outermost contours hang directly under the tree's root, which has no parent. A
            // grandparent therefore means that the contour lies inside another one, and if it is
            // not a hole it is an island.
            islandCount += !node->IsHole() && node->Parent && node->Parent->Parent;
        }
    }
    // The totals over 200 rounds make sure that the random drawings contained holes and islands at
    // all; flat ones would agree trivially.
    EXPECT_GT(holeCount, 100) << "the sets nest";
    EXPECT_GT(islandCount, 50) << "and nest deeper than one level";
}
