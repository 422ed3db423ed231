// Pictures of the lead dialog and of the editor's progress dialog over the
// main window at the smallest screen it is sold for, in Chinese and in
// English, with no caption cut or running past its control.

#include "../MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "editor/KActionDispatch.h"
#include "layers/CUserParaConfig.h"
#include "settings/KUserSetting.h"

#include <QTranslator>

namespace {

ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

void leadSettings()
{
    KUserSetting *s = KUserSetting::instance();
    s->setLeadInType(1);
    s->setLeadInAngle(45);
    s->setLeadInLength(5);
    s->setLeadInRadius(10);
    s->setLeadInNoLaser(false);
    s->setLeadOutType(2);
    s->setLeadOutAngle(90);
    s->setLeadOutLength(5);
    s->setLeadOutRadius(2);
    s->setLeadOutNoLaser(true);
    s->setLeadwireChangePos(true);
    s->setLeadwireChangeSize(false);
}

// The dialog's picture, and what must hold whatever the picture: it fits the
// screen (a 40 px task bar, a 30 px title bar) and no caption is cut.
void checkDialog(QQuickWindow *dialog, const QString &name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_LE(dialog->width(), 1366);
    EXPECT_LE(dialog->height() + 30, 768 - 40);
    for (const QString &caption :
         ScreenshotCheck::overflowingCaptions(dialog->contentItem(), QRectF(0, 0, dialog->width(), dialog->height())))
        ADD_FAILURE() << name.toStdString() << ": " << caption.toStdString();
    const QImage shot = ScreenshotCheck::settledGrab(dialog);
    EXPECT_EQ(screenshots().check(shot, name, QRect(QPoint(0, 0), shot.size())), QString());
}

} // namespace

TEST(LeadProgressScreenshot, LeadAndProgressDialogsAt1366x768InBothLanguages)
{
    Q_INIT_RESOURCE(varnok_translations);
    MainWindowTest::setIdleAdministrator();
    leadSettings();
    const struct
    {
        const char *language;
        int code; // the configuration's language: 0 English, 1 Chinese
    } languages[] = {{"zh", 1}, {"en", 0}};
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        QTranslator english;
        if (l.code == 0) {
            ASSERT_TRUE(english.load(QStringLiteral(":/varnok_en_us.qm")));
            QCoreApplication::installTranslator(&english);
        }
        CUserParaConfig::instance()->setLanguage(l.code);
        MainWindowTest::Window w(false, QSize(1366, 768));
        ASSERT_TRUE(w.window);

        auto *lead = qobject_cast<QQuickWindow *>(w.dialog(QStringLiteral("CraftLeadDialog.qml")));
        ASSERT_TRUE(lead);
        w.call("openDialog", QStringLiteral("CraftLeadDialog.qml"));
        checkDialog(lead, QStringLiteral("lead-dialog-%1").arg(QLatin1String(l.language)));
        lead->close();

        // A drawing being read, 42 % through.
        KActionDispatch *dispatch = KActionDispatch::instance();
        dispatch->setProgressDialogTitle(QCoreApplication::translate("QObject", "正在打开文件，请稍等 "));
        dispatch->setProgressDialogRatio(0.42);
        dispatch->setIsProcessDialogShow(true);
        auto *progress = qobject_cast<QQuickWindow *>(w.object(QStringLiteral("processProgressDialog")));
        ASSERT_TRUE(progress);
        checkDialog(progress, QStringLiteral("progress-dialog-%1").arg(QLatin1String(l.language)));
        dispatch->setIsProcessDialogShow(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 3000));
        QCoreApplication::removeTranslator(&english);
    }
    CUserParaConfig::instance()->setLanguage(1);
}
