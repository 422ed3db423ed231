// Pictures of the controls on the suite's X server, compared region by region
// with the references in screenshots/.

#include "ControlView.h"

#include "ScreenshotCheck.h"

#include <QColor>
#include <QFileInfo>
#include <QQmlPropertyMap>

namespace {

// The reference and output directories are string macros fixed at build time, so the result does
// not depend on the directory the test is started from.
ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

QImage settledShot(ControlView &view)
{
    return ScreenshotCheck::settledGrab(&view.window);
}

// toAlignedRect() rounds outwards to the smallest whole-pixel rectangle that holds the item, so an
// edge at a fraction of a pixel is not cut off.
QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// The %1 takes the press colour. One scene thus serves both the test that must match the
// references and the one that must differ from them.
const char *const kButtonScene = R"(
import QtQuick 2.15
Rectangle {
    width: 400; height: 300; color: "white"
    KBasicButton { objectName: "button"; x: 10; y: 10; width: 80; height: 64; text: "打开"; pressColor: "%1"
                   mouseThrough: false }
}
)";

} // namespace

// Takes the four pictures from one button in turn, moving the pointer between them. The pointer is
// part of each state, so it is placed before every grab.
TEST(ControlsScreenshot, BasicButtonStates)
{
    ControlView view;
    ASSERT_TRUE(view.load(QString::fromUtf8(kButtonScene).arg(QStringLiteral("#CFB053")).toUtf8()));
    QQuickItem *button = view.item("button");
    const QRect region = sceneRect(button);
    // Checked before any comparison, so that a change of size is reported as such and not as four
    // differing pictures.
    ASSERT_EQ(region.size(), QSize(80, 64));
    const ScreenshotCheck check = screenshots();
    const QPoint centre = view.centreOf(button);

    QTest::mouseMove(&view.window, QPoint(300, 250));
    // check() is compared with an empty string: a match yields no text, and otherwise the PrintTo
    // in ControlView.h shows the text in the test log.
    EXPECT_EQ(check.check(settledShot(view), "basicButton-idle", region), QString());
    QTest::mouseMove(&view.window, centre);
    EXPECT_EQ(check.check(settledShot(view), "basicButton-hovered", region), QString());
    // Windows of other tests mapped over this one on the suite's shared X
    // server can cancel a press; the picture counts when taken while pressed.
    QImage pressed;
    // Up to five attempts, ending at the first picture that counts. pressed stays null until then,
    // and the assertion after the loop tells a press that never held from a picture that differs.
    for (int attempt = 0; attempt < 5 && pressed.isNull(); ++attempt) {
        QTest::mousePress(&view.window, Qt::LeftButton, {}, centre);
        const QImage shot = settledShot(view);
        // Read after the grab, so a press cancelled before or during it is discarded.
        if (button->property("isPressed").toBool())
            pressed = shot;
        // Released on a failed attempt too, so that the next one begins with a new press. The move
        // puts the pointer back over the button.
        QTest::mouseRelease(&view.window, Qt::LeftButton, {}, centre);
        QTest::mouseMove(&view.window, centre);
    }
    ASSERT_FALSE(pressed.isNull()) << "the button never stayed pressed";
    EXPECT_EQ(check.check(pressed, "basicButton-pressed", region), QString());
    // The pointer leaves the button first, so the picture shows checked without hover.
    QTest::mouseMove(&view.window, QPoint(300, 250));
    button->setProperty("checked", true);
    EXPECT_EQ(check.check(settledShot(view), "basicButton-checked", region), QString());
}

// Draws the pressed button in red and compares it with the reference taken with #CFB053. The
// comparison has to fail, name both output pictures in its text and leave them on disk.
TEST(ControlsScreenshot, HarnessReportsAChangedPressColour)
{
    // With references being rewritten there is nothing fixed to compare against, so the expected
    // failure would mean nothing.
    if (ScreenshotCheck::updating())
        GTEST_SKIP() << "references are being rewritten";
    ControlView view;
    ASSERT_TRUE(view.load(QString::fromUtf8(kButtonScene).arg(QStringLiteral("red")).toUtf8()));
    QQuickItem *button = view.item("button");
    QTest::mousePress(&view.window, Qt::LeftButton, {}, view.centreOf(button));
    const QString failure = screenshots().compareOnly(settledShot(view), "basicButton-pressed", sceneRect(button));
    QTest::mouseRelease(&view.window, Qt::LeftButton, {}, view.centreOf(button));
    ASSERT_FALSE(failure.isEmpty());
    const QString diffPath = QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR "/basicButton-pressed-diff.png");
    const QString actualPath = QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR "/basicButton-pressed-actual.png");
    EXPECT_TRUE(failure.contains(diffPath)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(actualPath)) << failure.toStdString();
    EXPECT_TRUE(QFileInfo::exists(diffPath));
    // The saved picture is the button's region of 80 by 64, not the whole 400 by 300 window.
    EXPECT_EQ(QImage(actualPath).size(), QSize(80, 64));
}

// The locale, the date range, the shown month and the selected day are all fixed, so the
// calendar's picture does not depend on the machine or the current day. Months count from zero
// here, so month 2 is March.
TEST(ControlsScreenshot, GroupsCaptionAndCalendar)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Rectangle {
    width: 640; height: 480; color: "white"
    KTopGroup { objectName: "topGroup"; x: 10; y: 10; width: 200; height: 100; title: "常用功能" }
    KGroupBox { objectName: "groupBox"; x: 230; y: 10; width: 200; height: 100; title: "参数"
                Item { width: 10; height: 10 } }
    CustomRectText { objectName: "caption"; x: 10; y: 130; width: 300; text: "激光参数" }
    KCalendar {
        objectName: "calendar"; x: 330; y: 130; width: 224; height: 300
        locale: Qt.locale("en_US")
        minimumDate: new Date(2020, 0, 1)
        maximumDate: new Date(2030, 11, 31)
        selectedDate: new Date(2026, 2, 11)
        visibleMonth: 2; visibleYear: 2026
    }
}
)", QStringLiteral("qrc:/ControlTest.qml"), QSize(640, 480)));
    QQuickItem *calendar = view.item("calendar");
    // A day cell in the last row but one, away from the selected day.
    QTest::mouseMove(&view.window, calendar->mapToScene(QPointF(16 + 32 * 5, calendar->height() - 32 - 16)).toPoint());
    // One grab serves all four regions, so the hovered day is in the calendar's picture and the
    // other three are from the same moment.
    const QImage shot = settledShot(view);
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(shot, "topGroup", sceneRect(view.item("topGroup"))), QString());
    EXPECT_EQ(check.check(shot, "groupBox", sceneRect(view.item("groupBox"))), QString());
    EXPECT_EQ(check.check(shot, "customRectText", sceneRect(view.item("caption"))), QString());
    EXPECT_EQ(check.check(shot, "calendar", sceneRect(calendar)), QString());
}

TEST(ControlsScreenshot, LayerChooserOpen)
{
    ControlView view;
    QQmlPropertyMap actionDispatch;
    QVariantList colors;
    // Spreads 13 hues round the colour circle in whole degrees: 0, 27, 55 and so on up to 332.
    // Integer division drops the fractions, so the values are the same in each run.
    for (int i = 0; i < 13; ++i)
        colors << QColor::fromHsv(i * 360 / 13, 220, 230);
    actionDispatch.insert(QStringLiteral("layerColor"), colors);
    view.engine.rootContext()->setContextProperty(QStringLiteral("actionDispatch"), &actionDispatch);
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Rectangle {
    width: 400; height: 300; color: "white"
    KComboBoxImage { objectName: "layers"; x: 10; y: 10; width: 120; height: 25; currentIndex: 2
                     model: ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"] }
}
)"));
    QQuickItem *layers = view.item("layers");
    // Opened by a direct call, so no click is involved and the pointer has no part in opening it.
    QMetaObject::invokeMethod(layers->property("popup").value<QObject *>(), "open");
    QQuickItem *list = view.root->findChild<QQuickItem *>("layerList");
    const QImage shot = settledShot(view);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("count").toInt(), 13);
    // The region starts at the chooser and takes in its 25 pixels plus the 164 below for the open
    // list, so y runs from 10 to 199.
    EXPECT_EQ(screenshots().check(shot, "layerChooser-open", QRect(10, 10, 120, 25 + 164)), QString());
}

// highlighted is set in the document and not by hovering, so the picture needs no pointer. Both
// items are taken in one region, which shows the highlight beside a plain item.
TEST(ControlsScreenshot, HookEditorMenuItemHighlighted)
{
    ControlView view;
    ASSERT_TRUE(view.load(R"(
import QtQuick 2.15
Rectangle {
    width: 400; height: 300; color: "white"
    Column {
        x: 10; y: 10
        KMenuItem { objectName: "plain"; width: 200; text: "" }
        KMenuItem { objectName: "lit"; width: 200; text: ""; highlighted: true }
    }
}
)", QStringLiteral("qrc:/KBasicControls/ControlTest.qml")));
    QQuickItem *plain = view.item("plain");
    QQuickItem *lit = view.item("lit");
    EXPECT_DOUBLE_EQ(lit->height(), 29.0);
    const QImage shot = settledShot(view);
    EXPECT_EQ(screenshots().check(shot, "hookMenuItem-highlighted", sceneRect(plain).united(sceneRect(lit))),
              QString());
}
