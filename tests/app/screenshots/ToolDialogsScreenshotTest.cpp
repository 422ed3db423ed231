// Pictures of the test cut dialog, the drawing-by-numbers chooser and the
// curve page of the layer dialog, opened from the main window at 1366 x 768
// in Chinese and English.

#include "../MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "layers/LayerParameter.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"


namespace {

// Opens each dialog in turn from a fresh main window per language, grabs it once it has settled
// and compares a region of the grab with the reference picture. Separately from the pictures, it
// checks that no caption overflows. The curve models are initialised and the layer controls
// enabled before the first window is built, and each dialog is closed before the next opens.
ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

// toAlignedRect() rounds outwards, so no edge pixel is lost: x 10.4 with width 20 becomes 10 to
// 31.
QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// Gives null when the name is not found or belongs to something that is not a QQuickItem.
QQuickItem *dialogItem(QQuickWindow *dialog, const char *name)
{
    QSet<QObject *> seen;
    return qobject_cast<QQuickItem *>(MainWindowTest::findObject(dialog, QLatin1String(name), seen));
}

} // namespace

TEST(ToolDialogsScreenshot, CutTestChooserAndCurvePageInBothLanguages)
{
    Q_INIT_RESOURCE(varnok_translations);
    // As the program's start-up does before the window loads.
    KCurseView::instance()->init();
    KCurseDataModel::instance()->init();
    KCurseManager::instance()->init();
    MainWindowTest::setIdleAdministrator();
    LayerParameter::instance()->setCtrlEnable(true);
    for (const MainWindowTest::Language &l : MainWindowTest::languages) {
        // Declared before the window, so the language is in force while the window is built and is
        // undone only after the window is gone.
        const MainWindowTest::LanguageScope language(l);
        MainWindowTest::Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);
        const struct
        {
            const char *file;
            const char *picture;
        } dialogs[] = {{"CutTestDialog.qml", "cut-test"},
                       {"DrawDataDialog.qml", "draw-data"},
                       {"LayerSettingDialog.qml", "curse-page"}};
        for (const auto &d : dialogs) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(l.name), QLatin1String(d.file)).toStdString());
            auto *dialog = qobject_cast<QQuickWindow *>(w.dialog(QLatin1String(d.file)));
            ASSERT_TRUE(dialog);
            w.call("openDialog", QLatin1String(d.file));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            // The whole dialog, unless the curve page below narrows it.
            QRect region(0, 0, dialog->width(), dialog->height());
            if (qstrcmp(d.picture, "curse-page") == 0) {
                // The curves of layer 1, with the page switch beside them.
                dialogItem(dialog, "layerTabs")->setProperty("currentIndex", 1);
                dialogItem(dialog, "layerPageKind")->setProperty("currentIndex", 1);
                QCoreApplication::processEvents();
                QQuickItem *page = dialogItem(dialog, "curseLoader");
                ASSERT_TRUE(page && page->isVisible());
                ASSERT_EQ(page->property("status").toInt(), 1); // Loader.Ready
                region = sceneRect(page).united(sceneRect(dialogItem(dialog, "layerPageKind")));
            }
            const QImage shot = ScreenshotCheck::settledGrab(dialog);
            // check() returns an empty string on a match, otherwise the text that the failure
            // prints. Pictures are named by dialog and language, as in "cut-test-" plus the
            // language name.
            EXPECT_EQ(screenshots().check(shot, QStringLiteral("%1-%2").arg(QLatin1String(d.picture),
                                                                             QLatin1String(l.name)),
                                          region),
                      QString());
            // Covers the whole dialog, even where the picture shows only part of it. ADD_FAILURE
            // does not stop the test, so every overflowing caption is reported.
            for (const QString &caption :
                 ScreenshotCheck::overflowingCaptions(dialog->contentItem(), QRectF(0, 0, dialog->width(), dialog->height())))
                ADD_FAILURE() << caption.toStdString();
            dialog->close();
            QCoreApplication::processEvents();
        }
    }
}
