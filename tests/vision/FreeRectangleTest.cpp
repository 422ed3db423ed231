/*
 * Sends synthetic hover and mouse events to a rectangle item and checks what they leave in its
 * geometry, handle state, pens and cursor. A hover selects the handle, and a press followed by
 * moves then moves, resizes or turns the frame accordingly. The tests read the item's fields
 * directly, so no view or rendered image is involved. A final check builds the cross marker and
 * inspects its child lines without a scene.
 */
#include "vision/FreeRectangle.h"
#include "vision/Marker.h"

#include <QCursor>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <gtest/gtest.h>

namespace {

// A 300 x 200 frame with handle size 20 in a scene, driven by scene events
// given in item coordinates.
struct Frame : ::testing::Test
{
    // The scene takes ownership here and deletes the frame with itself, so the fixture needs no
    // cleanup.
    Frame() { scene.addItem(frame); }

    void hover(QPointF p)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(p);
        event.setScenePos(frame->mapToScene(p));
        scene.sendEvent(frame, &event);
    }
    // The scene position is mapped when the event is built, so the same item point lands elsewhere
    // in the scene once the frame has moved or turned. Sending straight to the frame skips hit
    // testing, so points outside the rectangle, such as (-300, 100), still reach it.
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setPos(p);
        event.setScenePos(frame->mapToScene(p));
        event.setButton(button);
        event.setButtons(buttons);
        scene.sendEvent(frame, &event);
    }
    // Hover at from, press there and move to each point with buttons held.
    void drag(QPointF from, const QList<QPointF> &to, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        hover(from);
        // With both buttons held the press is reported as the left one, and only the held-buttons
        // mask tells it from a plain left drag.
        const Qt::MouseButton first = buttons & Qt::LeftButton ? Qt::LeftButton : Qt::RightButton;
        mouse(QEvent::GraphicsSceneMousePress, from, first, buttons);
        for (const QPointF &p : to)
            mouse(QEvent::GraphicsSceneMouseMove, p, Qt::NoButton, buttons);
    }

    QGraphicsScene scene;
    FreeRectangle *frame = new FreeRectangle; // the scene's
};

TEST_F(Frame, ConstructionGivesTheDocumentedParts)
{
    EXPECT_FALSE(frame->rotatable);
    EXPECT_EQ(frame->handleState, 0);
    EXPECT_EQ(frame->handleSize, 20);
    EXPECT_EQ(frame->penWidth, 4);
    EXPECT_EQ(frame->rect, QRectF(0, 0, 300, 200));
    EXPECT_EQ(frame->boundingRect(), frame->rect);
    EXPECT_EQ(frame->centreLine->line(), QLineF(150, 200, 150, 0));
    EXPECT_EQ(frame->xAxisLine->line().p2(), QPointF(300, 100));
    EXPECT_EQ(frame->yAxisLine->line().p2(), QPointF(150, 0));
    // childItems() returns stacking order, so this comparison fixes the order and z-values of the
    // parts as well as their presence.
    const QList<QGraphicsItem *> parts{frame->centreLine, frame->frameItem, frame->xAxisLine,
                                       frame->yAxisLine, frame->xLabel, frame->yLabel};
    EXPECT_EQ(frame->childItems(), parts);
    EXPECT_TRUE(frame->acceptHoverEvents());
    EXPECT_TRUE(frame->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(frame->flags() & QGraphicsItem::ItemSendsScenePositionChanges);
}

TEST_F(Frame, HoverChoosesTheHandleAndItsCursor)
{
    // Around the centre (150, 100), 5 to the right gives state 3, distances of 10 and 12 give 1,
    // and 25 gives 0, as does the exact centre. Near a corner, (5, 5) gives 2 but (20, 5) no
    // longer does. Diagonally opposite corners share a cursor.
    const struct
    {
        QPointF p;
        int state;
        Qt::CursorShape cursor;
    } cases[] = {
        {{150, 100}, 0, Qt::ArrowCursor},      {{162, 100}, 1, Qt::OpenHandCursor},
        {{150, 110}, 1, Qt::OpenHandCursor},   {{155, 100}, 3, Qt::PointingHandCursor},
        {{175, 100}, 0, Qt::ArrowCursor},      {{5, 5}, 2, Qt::SizeFDiagCursor},
        {{295, 195}, 2, Qt::SizeFDiagCursor},  {{295, 5}, 2, Qt::SizeBDiagCursor},
        {{5, 195}, 2, Qt::SizeBDiagCursor},    {{20, 5}, 0, Qt::ArrowCursor},
    };
    for (const auto &c : cases) {
        hover(c.p);
        EXPECT_EQ(frame->handleState, c.state) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(frame->cursor().shape(), c.cursor) << c.p.x() << "," << c.p.y();
    }
    hover({150, 100});
    EXPECT_EQ(frame->frameItem->pen().color(), QColor(Qt::green));
    EXPECT_EQ(frame->frameItem->pen().width(), 4);
    EXPECT_EQ(frame->xAxisLine->pen().width(), 2);
    hover({5, 5});
    EXPECT_EQ(frame->frameItem->pen().color(), QColor(Qt::red));
    EXPECT_EQ(frame->frameItem->pen().width(), 5);
    EXPECT_EQ(frame->xAxisLine->pen().width(), 4);

    // The last hover left state 2, so the zero below proves a reset by the leave event.
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(frame, &leave);
    EXPECT_EQ(frame->handleState, 0);
}

TEST_F(Frame, MoveKeepsTheCentreUnderThePointer)
{
    // The grab offset of 12 is not kept: the centre jumps to (200, 150), not (188, 150). The move
    // shows in the item's position while its local rectangle stays as it was.
    drag({162, 100}, {{200, 150}});
    EXPECT_EQ(frame->mapToScene(frame->rect.center()), QPointF(200, 150));
    EXPECT_EQ(frame->rect, QRectF(0, 0, 300, 200));
}

TEST_F(Frame, CornersResizeAndAnInsideOutFrameIsReset)
{
    // The dragged corner shifts by the pointer's travel: (295, 195) to (285, 215) is -10, +20, so
    // 300 x 200 becomes 290 x 220. Going to x = -10 would leave a width of -5, and the size
    // becomes 300 x 100 instead.
    const struct
    {
        QPointF from, to;
        QRectF expected;
    } cases[] = {
        {{5, 5}, {15, 10}, {10, 5, 290, 195}},     // top-left
        {{295, 5}, {305, 15}, {0, 10, 310, 190}},  // top-right
        {{295, 195}, {285, 215}, {0, 0, 290, 220}}, // bottom-right
        {{5, 195}, {15, 185}, {10, 0, 290, 190}},  // bottom-left
        {{295, 195}, {-10, 195}, {0, 0, 300, 100}}, // across the left edge
        {{5, 5}, {5, 400}, {0, 395, 300, 100}},    // top-left below the bottom: the new y kept
    };
    for (const auto &c : cases) {
        // The previous case's size would carry over, and the grab points fit only a 300 x 200
        // frame. updateItems() brings the child items in line with the assigned rectangle.
        frame->rect = QRectF(0, 0, 300, 200);
        frame->updateItems();
        drag(c.from, {c.to});
        EXPECT_EQ(frame->rect, c.expected) << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
        EXPECT_EQ(frame->frameItem->rect(), frame->rect);
    }
}

TEST_F(Frame, RotationOnlyWhenRotatableInWholeDegrees)
{
    QList<QPointF> moves;
    for (int i = 0; i < 100; ++i)
        moves << QPointF(200, 100);
    drag({155, 100}, moves.mid(0, 1));
    EXPECT_EQ(frame->angle, 0) << "a fixed frame does not turn";

    frame->rotatable = true;
    // Three moves to the same point give 15, so the turn is 5 degrees per move event here, even
    // without pointer travel between events.
    drag({155, 100}, moves.mid(0, 3));
    EXPECT_EQ(frame->angle, 15);
    EXPECT_EQ(frame->rotation(), 15);
    EXPECT_EQ(frame->transformOriginPoint(), QPointF(150, 100));
    // The angle carries over between drags: 15 + 100 * 5 = 515, which wraps to 155.
    drag({155, 100}, moves);
    EXPECT_EQ(frame->angle, (15 + 500) % 360);
    for (int i = 0; i < 200; ++i)
        drag({155, 100}, {{-300, 100}});
    EXPECT_GE(frame->angle, -359);
    EXPECT_LE(frame->angle, 359);
}

TEST_F(Frame, OtherButtonsChangeNothing)
{
    frame->rotatable = true;
    // One drag per handle kind, with rotatable set so that an unchanged angle can't be put down to
    // the flag. The second mask includes the left button, so a handler testing merely for its
    // presence would fail.
    for (Qt::MouseButtons buttons : {Qt::MouseButtons(Qt::RightButton), Qt::LeftButton | Qt::RightButton}) {
        drag({5, 5}, {{50, 50}}, buttons);
        drag({162, 100}, {{400, 400}}, buttons);
        drag({155, 100}, {{300, 100}}, buttons);
    }
    EXPECT_EQ(frame->rect, QRectF(0, 0, 300, 200));
    EXPECT_EQ(frame->pos(), QPointF(0, 0));
    EXPECT_EQ(frame->angle, 0);
}

TEST(Marker, IsACrossOfTwoLinesWithItsPen)
{
    // The first argument is half the line length: 200 gives lines from -200 to 200.
    Marker marker(200, 1, Qt::cyan);
    const QList<QGraphicsItem *> lines = marker.childItems();
    ASSERT_EQ(lines.size(), 2);
    const auto *horizontal = qgraphicsitem_cast<QGraphicsLineItem *>(lines.at(0));
    const auto *vertical = qgraphicsitem_cast<QGraphicsLineItem *>(lines.at(1));
    ASSERT_TRUE(horizontal && vertical);
    EXPECT_EQ(horizontal->line(), QLineF(-200, 0, 200, 0));
    EXPECT_EQ(vertical->line(), QLineF(0, -200, 0, 200));
    for (const QGraphicsLineItem *line : {horizontal, vertical}) {
        EXPECT_EQ(line->pen().color(), QColor(Qt::cyan));
        EXPECT_EQ(line->pen().width(), 1);
        EXPECT_EQ(line->pen().capStyle(), Qt::SquareCap);
        EXPECT_EQ(line->pen().joinStyle(), Qt::BevelJoin);
    }
}

} // namespace
