// Placement rules of the captions, groups and the layer chooser, and the hook
// editor's dialog window.

#include "ControlView.h"

#include "editor/KActionDispatch.h"

#include <QColor>
#include <QScreen>

namespace {

QColor colorOf(QObject *o) { return o->property("color").value<QColor>(); }

} // namespace

// The root declares fontSize: 18, and the section text and the field are expected at 18 pixels, so
// both take their size from the document around them. Sizes the document leaves out are checked as
// the controls' defaults.
TEST(ControlsGeometry, CaptionsGroupsAndCheckBox)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Item {
    width: 600; height: 400
    property int fontSize: 18
    KComboBox { objectName: "combo"; x: 100; y: 10; caption: "模式"; model: ["a"] }
    KTopGroup { objectName: "top"; x: 10; y: 50; width: 200; height: 100; title: "常用功能" }
    KGroupBox { objectName: "group"; x: 250; y: 50; width: 200; height: 100; title: "参数" }
    CustomRectText { objectName: "section"; x: 0; y: 200; width: 400; text: "激光" }
    KTextField { objectName: "field"; x: 10; y: 250; text: "1.5" }
    KCheckBox { objectName: "check"; x: 10; y: 300; text: "启用" }
}
)", QStringLiteral("qrc:/ControlTest.qml"), QSize(600, 400)));

    QQuickItem *combo = view.item("combo");
    EXPECT_EQ(combo->size(), QSizeF(80, 25));
    QQuickItem *caption = combo->findChild<QQuickItem *>("caption");
    // The caption's x is relative to the combo box, so its right edge ends 15 to the left of the
    // box. The edge is compared rather than x, because the width depends on the font.
    EXPECT_DOUBLE_EQ(caption->x() + caption->width(), -15.0);

    QQuickItem *top = view.item("top");
    QQuickItem *bar = top->findChild<QQuickItem *>("titleBar");
    // The bar sits at the bottom of the 200 by 100 group with one pixel left free on three sides:
    // x from 1 to 199, y from 69 to 99.
    EXPECT_EQ(QRectF(bar->position(), bar->size()), QRectF(1, 100 - 31, 198, 30));
    EXPECT_EQ(colorOf(bar), QColor("#00BFFF"));

    QQuickItem *group = view.item("group");
    auto *label = group->property("label").value<QQuickItem *>();
    ASSERT_TRUE(label);
    EXPECT_DOUBLE_EQ(label->x(), 8.0);
    EXPECT_DOUBLE_EQ(label->y(), 0.0);
    // value(0) gives null for an empty list, so a label without children fails the assertion below
    // instead of being dereferenced.
    auto *title = label->childItems().value(0);
    ASSERT_TRUE(title);
    EXPECT_DOUBLE_EQ(label->width(), title->width() + 10);
    auto *frame = group->property("background").value<QQuickItem *>();
    // The frame begins at half the label's height, so the title straddles the frame's top line.
    EXPECT_DOUBLE_EQ(frame->y(), label->height() / 2);
    EXPECT_EQ(colorOf(frame), QColor("#F0F0F0"));

    QQuickItem *section = view.item("section");
    QQuickItem *rule = section->findChild<QQuickItem *>("rule");
    auto *text = section->childItems().value(0);
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_DOUBLE_EQ(text->x(), 12.0);
    EXPECT_DOUBLE_EQ(rule->y(), 16.0);
    // The rule fills what the text leaves free. A text 36 wide would put the rule at 12 + 36 + 15
    // = 63, and it would run to 400 - 15 = 385.
    EXPECT_DOUBLE_EQ(rule->x(), text->x() + text->width() + 15);
    EXPECT_DOUBLE_EQ(rule->x() + rule->width(), 400 - 15.0);

    QQuickItem *field = view.item("field");
    EXPECT_EQ(field->size(), QSizeF(90, 32));
    EXPECT_TRUE(field->property("readOnly").toBool());
    EXPECT_EQ(field->property("font").value<QFont>().pixelSize(), 18);

    QQuickItem *check = view.item("check");
    QQuickItem *square = check->findChild<QQuickItem *>("hoverSquare");
    // Alpha 0 means the square is not drawn at all until the pointer is over the box.
    EXPECT_EQ(colorOf(square).alpha(), 0);
    QTest::mouseMove(&view.window, view.centreOf(check));
    EXPECT_EQ(colorOf(square), QColor("#50a0ff"));
    EXPECT_DOUBLE_EQ(square->height(), check->height() - 2);
}

// Uses a real KActionDispatch, so the test also covers the notification that carries a new colour
// list to the bindings.
TEST(ControlsGeometry, LayerChooserSquaresTakeTheLayerColours)
{
    ControlView view;
    KActionDispatch dispatch;
    const QList<QColor> colors = dispatch.layerColor();
    // The model has 13 entries and index 12 is read below, so a shorter list has to stop the test
    // here.
    ASSERT_GE(colors.size(), 13);
    view.engine.rootContext()->setContextProperty(QStringLiteral("actionDispatch"), &dispatch);
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Item {
    width: 400; height: 300
    KComboBoxImage { objectName: "layers"; x: 10; y: 10; width: 120; height: 30; currentIndex: 4
                     model: ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"] }
}
)"));
    QQuickItem *layers = view.item("layers");
    QQuickItem *current = layers->findChild<QQuickItem *>("currentSquare");
    EXPECT_EQ(colorOf(current), colors[4]);
    EXPECT_EQ(current->size(), QSizeF(15, 15));
    QQuickItem *indicator = layers->findChild<QQuickItem *>("indicator");
    // The indicator is 12 by 8 and ends 10 before the right edge: x is 120 - 12 - 10 = 98. It is
    // centred vertically: (30 - 8) / 2 = 11.
    EXPECT_EQ(QRectF(indicator->position(), indicator->size()), QRectF(120 - 12 - 10, 11, 12, 8));

    layers->setProperty("currentIndex", 12);
    EXPECT_EQ(colorOf(current), colors[12]);
    // The index stays at 12, so the new colour can only arrive through the changed list, which
    // needs 13 entries to reach that index.
    dispatch.setLayerColor(QVector<QColor>(13, QColor("#123456")).toList());
    EXPECT_EQ(colorOf(current), QColor("#123456"));
    // Colours missing for an index leave the square empty.
    dispatch.setLayerColor({colors[0]});
    EXPECT_EQ(colorOf(current).alpha(), 0);
    EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString();
}

// The root is a Window, so load() returns null here and the test goes through view.root. The
// dialog is reached by the alias property.
TEST(ControlsGeometry, HookWindowOpensCentredClosesOnRightClickAndDragsWithinTheScreen)
{
    ControlView view;
    view.load(R"(
import QtQuick 2.15
import QtQuick.Window 2.15
Window {
    objectName: "main"; x: 100; y: 80; width: 800; height: 600; visible: true
    property alias dialog: dialog
    KWindow2 { id: dialog; objectName: "dialog"; width: 300; height: 200 }
}
)", QStringLiteral("qrc:/KBasicControls/ControlTest.qml"));
    ASSERT_TRUE(view.root);
    auto *dialog = qobject_cast<QQuickWindow *>(view.root->property("dialog").value<QObject *>());
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->flags() & Qt::Dialog);
    EXPECT_EQ(dialog->color(), QColor("#F0F0F0"));
    // Equal minimum and maximum sizes keep the dialog from being resized.
    EXPECT_EQ(dialog->minimumSize(), QSize(300, 200));
    EXPECT_EQ(dialog->maximumSize(), QSize(300, 200));

    QMetaObject::invokeMethod(dialog, "openWindow");
    ASSERT_TRUE(dialog->isVisible());
    QTest::qWait(50);
    // Centred over the main window: x is 100 + (800 - 300) / 2 = 350 and y is 80 + (600 - 200) / 2
    // = 280.
    EXPECT_EQ(dialog->position(), QPoint(100 + 250, 80 + 200));

    // Drag the background by (20, 30).
    QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(dialog, QPoint(30, 40));
    // The positions are relative to the dialog, which has moved under the pointer. The move ended
    // at 350 + 30 = 380 and 280 + 40 = 320 on the screen, and that is (10, 10) again in a dialog
    // now at (370, 310).
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(dialog->position(), QPoint(370, 310));

    // Where a drag leaves the top: not above the screen, not further down than its height minus 100.
    const int screenHeight = dialog->screen()->geometry().height();
    const struct { int startY, dy, endY; } drags[] = {
        {5, -10, 5}, {10, -10, 0}, {screenHeight - 120, 30, screenHeight - 120},
        {screenHeight - 130, 30, screenHeight - 100}, {screenHeight + 10, -20, screenHeight - 10},
    };
    // A move past a limit is refused, not cut short: from 5 by -10 the top stays at 5 and does not
    // become 0. Landing exactly on 0 or on the height minus 100 is accepted. The last case starts
    // below the lower limit and may still move up, even though it ends at the height minus 10.
    for (const auto &d : drags) {
        dialog->setY(d.startY);
        QVariant y;
        QMetaObject::invokeMethod(dialog, "draggedY", Q_RETURN_ARG(QVariant, y), Q_ARG(QVariant, d.dy));
        EXPECT_EQ(y.toInt(), d.endY) << d.startY << " by " << d.dy;
    }

    QTest::mouseClick(dialog, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_FALSE(dialog->isVisible());
}
