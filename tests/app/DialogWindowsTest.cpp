// The size and place of dialog windows in the main window: windows of fixed
// size follow content that changes after they open, the edit dialogs take the
// size of their fields, and "相机" opens clear of the machine panel.

#include "MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "process/KCutter.h"

#include <QQmlComponent>
#include <QTest>

static void initTranslations()
{
    Q_INIT_RESOURCE(varnok_translations);
}

using MainWindowTest::setIdleAdministrator;
using MainWindowTest::Window;

namespace {

QRectF globalRect(QQuickItem *item)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return scene.translated(item->window()->position());
}

QRect globalRect(QWindow *window) { return QRect(window->position(), window->size()); }

// The lowest bottom edge of the shown controls under item, in its window.
qreal lowestControl(QQuickItem *item)
{
    qreal lowest = 0;
    if (!item->isVisible())
        return lowest;
    if (item->inherits("QQuickControl") && item->width() > 0 && item->height() > 0)
        lowest = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).bottom();
    for (QQuickItem *child : item->childItems())
        lowest = std::max(lowest, lowestControl(child));
    return lowest;
}

} // namespace

// The size of a window of fixed size moves through its limits: the upper one
// first when it grows, the lower one first when it shrinks, so that no
// window manager is ever asked for a size outside the limits it holds (it
// refuses such a resize, and the window keeps its old size).
TEST(DialogWindows, AFixedSizeMovesItsLimitsBeforeItsSize)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick 2.15
        import "qrc:/WindowFit.js" as WindowFit
        QtObject {
            id: probe
            property int width: 200
            property int height: 100
            property int minimumWidth: 200
            property int maximumWidth: 200
            property int minimumHeight: 100
            property int maximumHeight: 100
            property var faults: []
            function fault(text) { var f = faults; f.push(text); faults = f }
            onMinimumWidthChanged: if (minimumWidth > maximumWidth) fault("width limits cross")
            onMaximumWidthChanged: if (minimumWidth > maximumWidth) fault("width limits cross")
            onMinimumHeightChanged: if (minimumHeight > maximumHeight) fault("height limits cross")
            onMaximumHeightChanged: if (minimumHeight > maximumHeight) fault("height limits cross")
            onWidthChanged: if (width < minimumWidth || width > maximumWidth) fault("width " + width + " outside")
            onHeightChanged: if (height < minimumHeight || height > maximumHeight) fault("height " + height + " outside")
            function fit(w, h) { WindowFit.fixSize(probe, w, h) }
        })",
                      QUrl(QStringLiteral("qrc:/FixedSizeProbe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    struct Case
    {
        double width, height;
        int expectedWidth, expectedHeight;
    };
    // Growing, shrinking, one way each, and fractions rounded up.
    for (const Case &c : {Case{457.2, 187, 458, 187}, Case{300, 400, 300, 400}, Case{300, 90, 300, 90},
                          Case{120, 90, 120, 90}}) {
        ASSERT_TRUE(QMetaObject::invokeMethod(probe.get(), "fit", Q_ARG(QVariant, c.width), Q_ARG(QVariant, c.height)));
        EXPECT_EQ(probe->property("width").toInt(), c.expectedWidth);
        EXPECT_EQ(probe->property("height").toInt(), c.expectedHeight);
        for (const char *limit : {"minimumWidth", "maximumWidth"})
            EXPECT_EQ(probe->property(limit).toInt(), c.expectedWidth) << limit;
        for (const char *limit : {"minimumHeight", "maximumHeight"})
            EXPECT_EQ(probe->property(limit).toInt(), c.expectedHeight) << limit;
    }
    EXPECT_EQ(probe->property("faults").toStringList(), QStringList());
}

// "版本" fills its texts after it opens: its window grows to show each whole,
// in both languages, and shrinks again with shorter texts.
TEST(DialogWindows, VersionWindowFollowsItsTexts)
{
    initTranslations();
    setIdleAdministrator();
    KCutter *cutter = KCutter::instance();
    for (const MainWindowTest::Language &l : MainWindowTest::languages) {
        SCOPED_TRACE(l.name);
        const MainWindowTest::LanguageScope language(l);
        Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("VersionDialog.qml")));
        ASSERT_TRUE(dialog);
        for (const char *key : {"version", "copyright", "visionVer", "rom", "mcc", "pelcardVer", "fly2DdllVer"})
            cutter->setProperty(key, QString());
        ASSERT_TRUE(w.call("openDialog", QStringLiteral("VersionDialog.qml")).toBool());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        const QSize empty = dialog->size();

        // The texts arrive once the window is shown, as the ribbon's entry has them read.
        cutter->setVersion(QStringLiteral("Varnok-Standard-20231115"));
        cutter->setCopyright(QStringLiteral("Copyright (C) 2023 Brontix. All rights reserved."));
        cutter->setVisionVer(QStringLiteral("Varnok Vision 2023.11.15"));
        cutter->setRom(QStringLiteral("VSIM"));
        cutter->setMcc(QStringLiteral("MCC:20231115 build 4711, motion card firmware of the simulated machine"));
        QCoreApplication::processEvents();
        for (const char *key : {"version", "copyright", "visionVer", "mcc"}) {
            QQuickItem *text = w.item(QStringLiteral("version_") + QLatin1String(key));
            ASSERT_TRUE(text) << key;
            EXPECT_EQ(text->property("text").toString(), cutter->property(key).toString()) << key;
        }
        const int grown = dialog->width();
        EXPECT_GT(grown, empty.width());
        EXPECT_GT(dialog->height(), empty.height());
        EXPECT_EQ(dialog->minimumSize(), dialog->size());
        EXPECT_EQ(dialog->maximumSize(), dialog->size());
        for (const QString &caption : ScreenshotCheck::overflowingCaptions(
                 dialog->contentItem(), QRectF(QPointF(0, 0), dialog->size())))
            ADD_FAILURE() << caption.toStdString();

        cutter->setMcc(QStringLiteral("MCC:1"));
        cutter->setCopyright(QStringLiteral("(C)"));
        QCoreApplication::processEvents();
        EXPECT_LT(dialog->width(), grown);
        EXPECT_EQ(dialog->minimumSize(), dialog->size());
        EXPECT_EQ(dialog->maximumSize(), dialog->size());
        dialog->close();
    }
}

// The six edit dialogs take the size of their page: every control inside,
// no more than the margin below the lowest one, in both languages.
TEST(DialogWindows, EditDialogsAreSizedToTheirFields)
{
    initTranslations();
    setIdleAdministrator();
    for (const MainWindowTest::Language &l : MainWindowTest::languages) {
        const MainWindowTest::LanguageScope language(l);
        Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("EditDataDialog.qml")));
        ASSERT_TRUE(dialog);
        QSet<QPair<int, int>> sizes;
        for (int page = 0; page < 6; ++page) {
            SCOPED_TRACE(QStringLiteral("%1 page %2").arg(QLatin1String(l.name)).arg(page).toStdString());
            w.call("openEditData", page);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QCoreApplication::processEvents();
            const qreal lowest = lowestControl(dialog->contentItem());
            EXPECT_GT(lowest, 0);
            EXPECT_LE(lowest, dialog->height());
            EXPECT_GE(lowest, dialog->height() - 12) << "blank below the fields";
            EXPECT_EQ(dialog->minimumSize(), dialog->size());
            EXPECT_EQ(dialog->maximumSize(), dialog->size());
            for (const QString &caption : ScreenshotCheck::overflowingCaptions(
                     dialog->contentItem(), QRectF(QPointF(0, 0), dialog->size())))
                ADD_FAILURE() << caption.toStdString();
            sizes.insert({dialog->width(), dialog->height()});
        }
        // One page's fields are not another's.
        EXPECT_GE(sizes.size(), 4);
        dialog->close();
    }
}

// "相机" opens beside the machine panel over the message area: it covers
// none of the panel's jog and machine buttons nor the status bar, and stays
// inside the main window. Where the area beside the panel is as wide as the
// window (1920 px) it leaves the whole panel, layer buttons included, clear.
TEST(DialogWindows, CameraOpensBesideTheMachinePanel)
{
    setIdleAdministrator();
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        Window w(false, size);
        ASSERT_TRUE(w.window);
        auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("VisionDialog.qml")));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(w.call("openDialog", QStringLiteral("VisionDialog.qml")).toBool());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();
        const QRect camera = globalRect(dialog);
        const QRect main = globalRect(w.window);
        EXPECT_TRUE(main.contains(camera)) << camera.x() << "," << camera.y() << " in " << main.x() << ","
                                           << main.y();

        const QRectF panel = globalRect(w.item(QStringLiteral("mainRight")));
        const QRectF status = globalRect(w.item(QStringLiteral("region_MainStatusBar")));
        const QRectF message = globalRect(w.item(QStringLiteral("region_MainBottom")));
        EXPECT_FALSE(QRectF(camera).intersects(globalRect(w.item(QStringLiteral("machinePanel")))));
        EXPECT_FALSE(QRectF(camera).intersects(status));
        for (const char *button : {"autoLocateButton", "stopButton", "resumeButton", "setZeroButton",
                                   "startButton", "cameraButton"})
            EXPECT_FALSE(QRectF(camera).intersects(globalRect(w.item(QLatin1String(button))))) << button;
        // Over the message area, its bottom on the status bar.
        EXPECT_TRUE(QRectF(camera).intersects(message));
        EXPECT_EQ(camera.y() + camera.height(), qRound(status.top()));
        if (panel.left() >= camera.width()) {
            EXPECT_EQ(camera.x() + camera.width(), qRound(panel.left()));
        } else {
            // Wider than the area beside the panel: at the window's left edge.
            EXPECT_EQ(camera.x(), main.x());
            EXPECT_LE(camera.x() + camera.width() - panel.left(), 8);
        }
        dialog->close();
    }
}
