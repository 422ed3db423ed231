// Opening drawings from the window's file menu over the real services: a
// long read shows the progress dialog, whose "取消" stops the read and keeps
// the drawing opened before; every open, from the menu row or a recent file,
// turns the layer dialog back to the first entry of its list.

#include "MainWindowSupport.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "machineparams/AdminLogin.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"

#include <QTest>
#include <QTimer>

using MainWindowTest::Window;

namespace {

QByteArray dxf(const QByteArray &entities)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

QByteArray lines(int count)
{
    QByteArray out;
    out.reserve(count * 64);
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(i % 300 * 2), y = QByteArray::number(i / 300 * 2);
        out += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
    }
    return out;
}

bool openFromMenu(Window &w, const QString &entry)
{
    if (!w.click(QStringLiteral("button_file")))
        return false;
    QObject *menu = w.object(QStringLiteral("fileMenu"));
    if (!menu || !QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 3000))
        return false;
    return w.click(entry);
}

} // namespace

TEST(OpenProgressWindow, ALongReadShowsTheProgressWhoseCancelKeepsTheEarlierDrawingAndOpensResetTheLayerList)
{
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    const QString small =
        VarnokTest::writeFile(QStringLiteral("drawings/small.dxf"),
                              dxf("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n0\nCIRCLE\n8\n0\n10\n5\n20\n5\n40\n2\n"));
    const QString large = VarnokTest::writeFile(QStringLiteral("drawings/large.dxf"), dxf(lines(120000)));
    VarnokTest::ScriptedDialogs dialogs;
    Window w(false);
    ASSERT_TRUE(w.window);
    QObject *layers = w.object(QStringLiteral("layerSettingDialog"));
    ASSERT_TRUE(layers);
    auto *progress = qobject_cast<QQuickWindow *>(w.object(QStringLiteral("processProgressDialog")));
    ASSERT_TRUE(progress);
    KDocumentManager *documents = KDocumentManager::instance();

    // "打开文件...": the drawing, and the layer list at its first entry.
    layers->setProperty("listIndex", 4);
    dialogs.answerNextFile(small);
    ASSERT_TRUE(openFromMenu(w, QStringLiteral("menu_open")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return KActionDispatch::instance()->currentfileName() == small; }, 5000));
    EXPECT_EQ(layers->property("listIndex").toInt(), 0);
    const int entities = documents->topLevelCount();
    ASSERT_GT(entities, 0);
    EXPECT_FALSE(progress->isVisible());

    // A recent file long to read: the operator cancels as soon as the dialog
    // is up. The read goes on a worker while the window's events run, so the
    // operator's hand is a timer.
    KUserSetting::instance()->recordRecentFile(large);
    layers->setProperty("listIndex", 3);
    bool cancelled = false;
    QString title;
    QTimer hand;
    hand.setInterval(5);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (cancelled || !progress->isVisible() || !progress->isExposed())
            return;
        cancelled = true;
        title = w.object(QStringLiteral("progressTitle"))->property("text").toString();
        EXPECT_TRUE(w.click(QStringLiteral("progressCancel")));
    });
    hand.start();
    ASSERT_EQ(KUserSetting::instance()->recentFile().value(0), large);
    ASSERT_TRUE(openFromMenu(w, QStringLiteral("menu_recent_0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !KActionDispatch::instance()->isProcessDialogShow() && cancelled; },
                                int(kHangBoundMs)));
    hand.stop();
    EXPECT_EQ(title, QStringLiteral("正在打开文件，请稍等 "));
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), small);
    EXPECT_EQ(documents->topLevelCount(), entities);
    EXPECT_EQ(layers->property("listIndex").toInt(), 0);
}
