// Opening drawings from the window's file menu over the real services: a
// long read shows the progress dialog, whose "取消" stops the read and keeps
// the drawing opened before; every open, from the menu row or a recent file,
// turns the layer dialog back to the first entry of its list; an open over a
// changed drawing asks before it drops it.

#include "MainWindowSupport.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityLine.h"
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
    MainWindowTest::setIdleAdministrator();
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
    EXPECT_EQ(title, QStringLiteral("读取")); // the open's first step
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), small);
    EXPECT_EQ(documents->topLevelCount(), entities);
    EXPECT_EQ(layers->property("listIndex").toInt(), 0);
}

// 打开文件 and a recent file over a drawing changed since it was opened ask
// the new-file question, whose 取消操作 keeps the drawing and 否 lets it go;
// a drawing unchanged since its open gives way without a question.
TEST(OpenProgressWindow, AnOpenOverAChangedDrawingAsksFirst)
{
    MainWindowTest::setIdleAdministrator();
    const QString two = VarnokTest::writeFile(
        QStringLiteral("drawings/two.dxf"),
        dxf("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n0\nCIRCLE\n8\n0\n10\n5\n20\n5\n40\n2\n"));
    const QString one =
        VarnokTest::writeFile(QStringLiteral("drawings/one.dxf"), dxf("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n30\n21\n0\n"));
    VarnokTest::ScriptedDialogs dialogs;
    Window w(false);
    ASSERT_TRUE(w.window);
    KDocumentManager *documents = KDocumentManager::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    const auto opened = [&](const QString &path) {
        return QTest::qWaitFor([&] { return dispatch->currentfileName() == path; }, 5000);
    };
    // The new-file questions; other boxes (a settings store the test does
    // not open) are no concern here.
    const auto questions = [&] { return dialogs.messagesSaying(QStringLiteral("要保存当前文档吗？")).size(); };
    const auto asked = [&](int count) { return QTest::qWaitFor([&] { return questions() == count; }, 5000); };
    const auto recentEntry = [](const QString &path) {
        return QStringLiteral("menu_recent_%1").arg(KUserSetting::instance()->recentFile().indexOf(path));
    };

    dialogs.answerNextFile(two);
    ASSERT_TRUE(openFromMenu(w, QStringLiteral("menu_open")));
    ASSERT_TRUE(opened(two));
    // Unchanged: replaced at once.
    dialogs.answerNextFile(one);
    ASSERT_TRUE(openFromMenu(w, QStringLiteral("menu_open")));
    ASSERT_TRUE(opened(one));
    EXPECT_EQ(questions(), 0);

    // A line drawn: both roads ask, and 取消操作 keeps the drawing.
    dispatch->push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 20, 30, 20))}, QString()));
    const int changed = documents->topLevelCount();
    dialogs.answerNextMessage(QMessageBox::Cancel);
    dialogs.answerNextFile(two);
    ASSERT_TRUE(openFromMenu(w, QStringLiteral("menu_open")));
    ASSERT_TRUE(asked(1));
    dialogs.answerNextMessage(QMessageBox::Cancel);
    ASSERT_TRUE(openFromMenu(w, recentEntry(two)));
    ASSERT_TRUE(asked(2));
    QTest::qWait(200);
    EXPECT_EQ(dispatch->currentfileName(), one);
    EXPECT_EQ(documents->topLevelCount(), changed);

    // 否 lets it go; the drawing then opened is unchanged and gives way silently.
    dialogs.answerNextMessage(QMessageBox::No);
    ASSERT_TRUE(openFromMenu(w, recentEntry(two)));
    ASSERT_TRUE(opened(two));
    EXPECT_EQ(questions(), 3);
    EXPECT_EQ(documents->topLevelCount(), 2);
    ASSERT_TRUE(openFromMenu(w, recentEntry(one)));
    ASSERT_TRUE(opened(one));
    EXPECT_EQ(questions(), 3);
}
