// The lighting area, the menu buttons and the split button driven by the mouse.

#include "ControlView.h"

#include <QColor>
#include <QQmlPropertyMap>

namespace {

// A property name the object does not have gives an invalid QColor, which equals none of the
// expected colours, so a misspelt name fails the comparison.
QColor colorOf(QObject *o, const char *property) { return o->property(property).value<QColor>(); }

// The border is a grouped QML property, reached as an object of its own before its colour can be
// read. The item passed in therefore has to be one with a border group.
QColor borderOf(QQuickItem *area)
{
    return area->property("border").value<QObject *>()->property("color").value<QColor>();
}

} // namespace

// The MouseArea is declared before the KBasicArea, so it lies below it and fills the whole
// document. One click at the area's centre, (100, 80), falls on both: the area counts 1 in either
// pass, the MouseArea 1 when mouseThrough is true and 0 when it is false.
TEST(Buttons, AreaLetsClicksThroughOnlyWithMouseThrough)
{
    // Each pass builds a fresh view, so both counters start at 0 and the expected values need no
    // reset.
    for (const bool through : {true, false}) {
        ControlView view;
        ASSERT_TRUE(view.load(QStringLiteral(R"(
import QtQuick 2.15
Item {
    width: 400; height: 300
    property int belowPresses: 0
    property int areaPresses: 0
    MouseArea { anchors.fill: parent; onPressed: belowPresses++ }
    KBasicArea { objectName: "area"; x: 50; y: 50; width: 100; height: 60
                 mouseThrough: %1; onPressed: areaPresses++ }
}
)").arg(through ? "true" : "false").toUtf8()));
        view.click(view.item("area"));
        EXPECT_EQ(view.root->property("areaPresses").toInt(), 1) << through;
        EXPECT_EQ(view.root->property("belowPresses").toInt(), through ? 1 : 0) << through;
    }
}

// Walks one area through idle, hover, press, release, leave and checked. The steps are not
// independent: each relies on the pointer position and button state the one before it left behind,
// so keep their order when adding one.
TEST(Buttons, AreaStateColourAndBorderFollowTheMouse)
{
    // The family lights a checked area in the hover colour, the hook editor's set in the press colour.
    const struct { const char *url; QColor checkedColor; } sets[] = {
        {"qrc:/ControlTest.qml", QColor("#F2EA0C")},
        {"qrc:/KBasicControls/ControlTest.qml", QColor("#CFB053")},
    };
    for (const auto &set : sets) {
        for (const bool through : {true, false}) {
            ControlView view;
            ASSERT_TRUE(view.load(QStringLiteral(R"(
import QtQuick 2.15
KBasicArea { objectName: "area"; x: 50; y: 50; width: 100; height: 60; mouseThrough: %1 }
)").arg(through ? "true" : "false").toUtf8(), QString::fromLatin1(set.url)));
            QQuickItem *area = view.item("area");
            // The area covers x 50 to 150 and y 50 to 110, so (5, 5) used below is outside it and
            // its centre is (100, 80).
            const QColor idle("#EEEEEE"), in("#F2EA0C"), press("#CFB053");
            const QPoint centre = view.centreOf(area);
            const std::string where = std::string(set.url) + (through ? " through" : " opaque");

            QTest::mouseMove(&view.window, QPoint(5, 5));
            EXPECT_EQ(colorOf(area, "stateColor"), idle) << where;
            EXPECT_EQ(borderOf(area), idle) << where;

            // While hovered, the border takes the press colour and the state colour is the hover
            // colour. The two are compared separately because they differ here.
            QTest::mouseMove(&view.window, centre);
            EXPECT_EQ(colorOf(area, "stateColor"), in) << where;
            EXPECT_EQ(borderOf(area), press) << where;

            QTest::mousePress(&view.window, Qt::LeftButton, {}, centre);
            EXPECT_EQ(colorOf(area, "stateColor"), press) << where;
            // The pointer is still over the area after the release, so the colour goes back to
            // hover and not to idle.
            QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre);
            EXPECT_EQ(colorOf(area, "stateColor"), in) << where;

            // Leaving while pressed ends the pressed state.
            QTest::mousePress(&view.window, Qt::LeftButton, {}, centre);
            QTest::mouseMove(&view.window, QPoint(5, 5));
            EXPECT_FALSE(area->property("isPressed").toBool()) << where;
            EXPECT_EQ(colorOf(area, "stateColor"), idle) << where;
            // Ends the press outside the area, so that no button is still held when checked is set
            // below.
            QTest::mouseRelease(&view.window, Qt::LeftButton, {}, QPoint(5, 5));

            // The pointer rests at (5, 5), so the colour can come from checked alone. In the first
            // set the checked and hover colours are both #F2EA0C, and with the pointer over the
            // area the check would prove nothing.
            area->setProperty("checked", true);
            EXPECT_EQ(colorOf(area, "stateColor"), set.checkedColor) << where;
            EXPECT_EQ(borderOf(area), press) << where;
        }
    }
}

// Covers three buttons in one document: the first for clicks and the default layout, the second
// for the isColumn layout, the third for the disabled label colour.
TEST(Buttons, ButtonClicksOnceAndDrawsItsLayout)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Item {
    property int clicks: 0
    KBasicButton { objectName: "b"; x: 10; y: 10; width: 80; height: 64; text: "打开"; onClicked: clicks++ }
    KBasicButton { objectName: "row"; x: 10; y: 100; width: 120; height: 40; text: "行"; isColumn: true }
    KBasicButton { objectName: "off"; x: 10; y: 160; text: "关"; enabled: false }
}
)"));
    QQuickItem *b = view.item("b");
    view.click(b);
    EXPECT_EQ(view.root->property("clicks").toInt(), 1);
    // Press inside, release outside: no click.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, view.centreOf(b));
    // The first button covers x 10 to 90 and y 10 to 74, so (300, 250) is well outside it. The
    // count must stay at the 1 left by the earlier full click.
    QTest::mouseMove(&view.window, QPoint(300, 250));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_EQ(view.root->property("clicks").toInt(), 1);

    QQuickItem *icon = b->findChild<QQuickItem *>("icon");
    QQuickItem *label = b->findChild<QQuickItem *>("label");
    EXPECT_DOUBLE_EQ(icon->width(), 30.0);
    // The icon is centred: (80 - 30) / 2 = 25. The label begins 35 below the icon's top, and its
    // middle lies at 80 / 2 = 40. Half a pixel is allowed there because the label's width depends
    // on the font.
    EXPECT_DOUBLE_EQ(icon->x(), 25.0);
    EXPECT_DOUBLE_EQ(label->y(), icon->y() + 35.0);
    EXPECT_NEAR(label->x() + label->width() / 2, 40.0, 0.5);

    QQuickItem *row = view.item("row");
    QQuickItem *rowIcon = row->findChild<QQuickItem *>("icon");
    QQuickItem *rowLabel = row->findChild<QQuickItem *>("label");
    // With isColumn set, icon and label start at x 10 and x 50 in the 120 wide button. An icon 30
    // wide would start at 45 if it were centred, so this tells the two layouts apart.
    EXPECT_DOUBLE_EQ(rowIcon->x(), 10.0);
    EXPECT_DOUBLE_EQ(rowLabel->x(), 50.0);

    EXPECT_EQ(view.item("off")->findChild<QQuickItem *>("label")->property("color").value<QColor>(), QColor("grey"));
}

// Three clicks in a row: the first opens the menu, the second closes it, the third opens it again.
// openCount tells a menu that stayed closed from one that closed and reopened, which the visible
// state alone could miss.
TEST(Buttons, PopupButtonIsCheckedAndDeafWhileItsMenuIsOpen)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Item {
    property int openCount: 0
    KPopupButton {
        objectName: "button"; x: 20; y: 20; width: 80; height: 64; text: "菜单"; popupMenuY: 70
        popupMenu: Menu { objectName: "menu"; onOpened: openCount++; MenuItem { text: "一" } }
    }
}
)"));
    QQuickItem *button = view.item("button");
    QObject *menu = view.root->findChild<QObject *>("menu");
    ASSERT_TRUE(button && menu);

    view.click(button);
    // A Menu reports opened only once its opening has finished, not at the click. The predicate
    // runs the event loop itself so that the opening can advance between polls.
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        QCoreApplication::processEvents();
        return menu->property("opened").toBool();
    }));
    EXPECT_EQ(view.root->property("openCount").toInt(), 1);
    // The menu's position is relative to the button, which stands at (20, 20): x is 0 and y is the
    // popupMenuY of 70, which is 6 below the button's 64 high body.
    EXPECT_DOUBLE_EQ(menu->property("x").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(menu->property("y").toDouble(), 70.0);
    EXPECT_TRUE(button->property("checked").toBool());

    // The click on the button closes the menu and does not open it again.
    view.click(button);
    // A fixed wait, because the point is that something does not happen and there is no state to
    // poll for. A menu reopening within these 300 ms would raise openCount to 2.
    QTest::qWait(300);
    EXPECT_EQ(view.root->property("openCount").toInt(), 1);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_FALSE(button->property("checked").toBool());

    // Shows that the button ignores a click only for the closing one and is not left deaf
    // afterwards.
    view.click(button);
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        QCoreApplication::processEvents();
        return menu->property("opened").toBool();
    }));
    EXPECT_EQ(view.root->property("openCount").toInt(), 2);
}

// The upper part raises clicked and the lower part opens the menu, so the click count is checked
// after each. The arrow's colour follows enableProcessBtnCtrl, which the document takes from the
// context property processAction.
TEST(Buttons, SplitButtonArrowFollowsTheProcessButtonSwitch)
{
    ControlView view;
    QQmlPropertyMap processAction;
    processAction.insert(QStringLiteral("enableProcessBtnCtrl"), true);
    // Set before load(), so that the bindings find processAction when they are first evaluated.
    view.engine.rootContext()->setContextProperty(QStringLiteral("processAction"), &processAction);
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Item {
    property int clicks: 0
    KPopupBasicButton {
        objectName: "split"; x: 20; y: 20; width: 80; height: 80; text: "加工"; onClicked: clicks++
        popupMenu: Menu { objectName: "menu"; MenuItem { text: "一" } }
    }
}
)"));
    QQuickItem *split = view.item("split");
    QQuickItem *arrow = split->findChild<QQuickItem *>("menuArrow");
    EXPECT_EQ(arrow->property("text").toString(), QStringLiteral("▼"));
    EXPECT_EQ(arrow->property("color").value<QColor>(), QColor("black"));
    processAction.insert(QStringLiteral("enableProcessBtnCtrl"), false);
    // QQmlPropertyMap emits valueChanged by itself for writes from QML, not for insert() from C++.
    // The signal is raised by hand for listeners that wait for it.
    emit processAction.valueChanged(QStringLiteral("enableProcessBtnCtrl"), false);
    EXPECT_EQ(arrow->property("color").value<QColor>(), QColor("grey"));

    QQuickItem *upper = split->findChild<QQuickItem *>("upperButton");
    QQuickItem *lower = split->findChild<QQuickItem *>("lowerButton");
    EXPECT_DOUBLE_EQ(upper->height(), 50.0);
    view.click(upper);
    EXPECT_EQ(view.root->property("clicks").toInt(), 1);
    // The pointer still rests on the upper part after the click, and the border of the whole split
    // button shows the press colour.
    EXPECT_EQ(split->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("#CFB053"));

    QObject *menu = view.root->findChild<QObject *>("menu");
    view.click(lower);
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        QCoreApplication::processEvents();
        return menu->property("opened").toBool();
    }));
    // The menu's offset is tied to the height of the lower part; a height of 30, for instance,
    // would give 3 * 30 - 5 = 85.
    EXPECT_DOUBLE_EQ(menu->property("y").toDouble(), 3 * lower->height() - 5);
    // Still 1 from the click on the upper part: opening the menu must not count as a click on the
    // button.
    EXPECT_EQ(view.root->property("clicks").toInt(), 1);
}

// Loads under the KBasicControls url, so KPopupButton and KMenu are the hook editor's own. The
// mouse button is held down until the menu has opened, and released only then.
TEST(Buttons, HookEditorMenuButtonOpensOnPressWithIconlessEntries)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
Item {
    width: 400; height: 300
    KPopupButton {
        objectName: "button"; x: 20; y: 20; text: "插入"
        popupMenu: KMenu { objectName: "menu"; Action { text: "延时" } Action { text: "输出" } }
    }
}
)", QStringLiteral("qrc:/KBasicControls/ControlTest.qml")));
    QQuickItem *button = view.item("button");
    QObject *menu = view.root->findChild<QObject *>("menu");
    EXPECT_TRUE(button->findChild<QQuickItem *>("menuIcon")->isVisible());

    // Only a press, not a click: a button that opened its menu on release would let the wait below
    // run out.
    QTest::mousePress(&view.window, Qt::LeftButton, {}, view.centreOf(button));
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        QCoreApplication::processEvents();
        return menu->property("opened").toBool();
    }));
    EXPECT_TRUE(button->property("checked").toBool());
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, view.centreOf(button));

    QQuickItem *first = nullptr;
    // The document declares Action objects, and the menu makes an item for each. itemAt(0) fetches
    // the item made for the first Action, whose text, height and missing icon are checked next.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->property("hasIcon").toBool());
    EXPECT_DOUBLE_EQ(first->height(), 29.0);
    EXPECT_EQ(first->property("text").toString(), QStringLiteral("延时"));
    // The warnings are collected from the view's construction on, so this covers loading, the
    // press and the opening of the menu.
    EXPECT_TRUE(view.warnings.isEmpty()) << view.warnings.join('\n').toStdString();
}
