/*
 * Checks message boxes raised from the GUI thread and from workers. One test keeps the scripted
 * handler and reads the recorded requests; the others remove it through RealBoxes, so that real
 * widgets appear and have to be clicked or time out. Calls that wait for an answer block their
 * caller, so timers set up beforehand find the box and click it from inside its own event loop.
 * The helpers search the application's top-level widgets and therefore belong on the GUI thread.
 */
#include "app/KMessageBox.h"
#include "app/TMessageBox.h"

#include "VarnokTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAtomicInt>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The real boxes instead of the test main's answering handler, for one test.
class RealBoxes
{
public:
    // Setting an empty handler returns the one in force, which is kept and put back by the
    // destructor. Declared first in a test, this object is destroyed last, after the boxes
    // declared below it.
    RealBoxes() : m_old(KInteraction::setMessageHandler({})) {}
    ~RealBoxes() { KInteraction::setMessageHandler(m_old); }

private:
    KInteraction::MessageHandler m_old;
};

// Hidden boxes are left out: a box that was answered or timed out can still exist as a widget
// until it is deleted.
QList<QMessageBox *> visibleBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Looks up to 500 times with 10 ms between, about five seconds, then gives null. The wait
// processes events, so a box still on its way can appear meanwhile.
QMessageBox *waitForBox(const QString &text)
{
    for (int i = 0; i < 500; ++i) {
        for (QMessageBox *box : visibleBoxes())
            if (box->text() == text)
                return box;
        QTest::qWait(10);
    }
    return nullptr;
}

QStringList buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    return texts;
}

} // namespace

TEST(MessageBoxes, ScriptedBoxesGoThroughTheInteractionSeam)
{
    VarnokTest::ScriptedDialogs dialogs;
    KMessageBox::instance()->information(QStringLiteral("保存成功"), 1200);
    KMessageBox::instance()->titledWarning(QStringLiteral("标题"), QStringLiteral("参数保存失败！"));
    // A worker's box is answered on the worker's thread, even with the GUI thread blocked.
    QThread *worker = QThread::create([] {
        TMessageBox::warning(QStringLiteral("标题"), QStringLiteral("识别失败！"));
        TMessageBox::information(QString(), QStringLiteral("完成"));
    });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;

    // The order is fixed: two requests from this thread, then the worker's two, since the worker
    // started after the first pair and has finished by now.
    const QList<KInteraction::MessageRequest> requests = dialogs.messages();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].icon, QMessageBox::Information);
    EXPECT_EQ(requests[0].text, QStringLiteral("保存成功"));
    EXPECT_EQ(requests[0].timeoutMs, 1200);
    EXPECT_EQ(requests[1].icon, QMessageBox::Warning);
    EXPECT_TRUE(requests[1].title.isEmpty()); // the title is not shown
    EXPECT_EQ(requests[1].timeoutMs, 0);
    EXPECT_EQ(requests[2].icon, QMessageBox::Warning);
    EXPECT_EQ(requests[2].text, QStringLiteral("识别失败！"));
    EXPECT_EQ(requests[3].icon, QMessageBox::Information);
    for (const auto &r : requests)
        EXPECT_EQ(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The handler answered everything, so no widget was made.
    EXPECT_EQ(KMessageBox::instance()->currentBox(), nullptr);
}

TEST(MessageBoxes, NonModalBoxesReplaceEachOtherAndTimeOut)
{
    RealBoxes real;
    KMessageBox boxes;
    // A minute is far longer than the test, so if this box closes it was replaced, not timed out.
    boxes.information(QStringLiteral("第一"), 60000);
    QPointer<QMessageBox> first = boxes.currentBox();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_TRUE(first->windowTitle().isEmpty());
    EXPECT_EQ(first->icon(), QMessageBox::Information);
    EXPECT_EQ(buttonTexts(first), QStringList{QStringLiteral("确定")});

    boxes.information(QStringLiteral("第二"), 50);
    QPointer<QMessageBox> second = boxes.currentBox();
    ASSERT_TRUE(second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_TRUE(second->isVisible());
    // The replaced box closes at once and is deleted.
    EXPECT_TRUE(!first || !first->isVisible());
    // Deletion may need the event loop, so it is polled for, while the hiding above must already
    // have happened.
    QTRY_VERIFY(first.isNull());
    // The timed one accepts itself; it stays until the next box replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(!second->isVisible(), 3000);
    EXPECT_FALSE(second.isNull());

    boxes.titledWarning(QStringLiteral("不显示"), QStringLiteral("警告"));
    QMessageBox *warning = boxes.currentBox();
    EXPECT_EQ(warning->icon(), QMessageBox::Warning);
    EXPECT_TRUE(warning->windowTitle().isEmpty());
    // Twice the 50 ms of the timed box, enough to show that a box without a time-out stays.
    QTest::qWait(100);
    EXPECT_TRUE(warning->isVisible()); // no time-out
    QTRY_VERIFY(second.isNull());
}

TEST(MessageBoxes, WorkersWaitForTheirOwnBoxesOnTheGuiThread)
{
    RealBoxes real;
    QAtomicInt ticks;
    // The first worker adds 1 and the second 10, so the sum names who has returned: 1, 10, or 11
    // for both.
    QAtomicInt returned;
    QThread *first = QThread::create([&] {
        // The worker's own timer keeps running while it waits.
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks.fetchAndAddRelaxed(1); });
        timer.start(5);
        TMessageBox::warning(QStringLiteral("不显示"), QStringLiteral("工人一"));
        returned.fetchAndAddRelaxed(1);
    });
    QThread *second = QThread::create([&] {
        TMessageBox::information(QString(), QStringLiteral("工人二"));
        returned.fetchAndAddRelaxed(10);
    });
    // The boxes run modal on this thread, nested one in the other: a timer
    // answers them from inside their own event loops, innermost first.
    QList<QPointer<QMessageBox>> shown;
    QStringList answered;
    int returnedAtFirstAnswer = -1;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QMessageBox *box : visibleBoxes())
            if (!shown.contains(box))
                shown << box;
        // Nothing is answered until both boxes have been up and the first worker's timer has fired
        // at least four times. If waiting blocked that timer, no click would come and the test
        // would run into its time-out.
        if (shown.size() < 2 || ticks.loadRelaxed() <= 3)
            return;
        if (answered.isEmpty()) {
            // The box shown last runs the innermost loop: answering it lets its worker go.
            auto *innermost = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!innermost)
                return;
            EXPECT_EQ(innermost->thread(), qApp->thread());
            EXPECT_TRUE(innermost->windowTitle().isEmpty());
            EXPECT_EQ(buttonTexts(innermost), QStringList{QStringLiteral("确定")});
            answered << innermost->text();
            QTest::mouseClick(innermost->buttons().at(0), Qt::LeftButton);
        } else if (answered.size() == 1 && returned.loadRelaxed() != 0) {
            returnedAtFirstAnswer = returned.loadRelaxed();
            const QList<QMessageBox *> left = visibleBoxes();
            // The answered box may still be visible; the next tick tries again.
            if (left.size() != 1)
                return;
            answered << left.first()->text();
            QTest::mouseClick(left.first()->buttons().at(0), Qt::LeftButton);
        }
    });
    answer.start(10);
    first->start();
    second->start();
    QTRY_COMPARE_WITH_TIMEOUT(returned.loadRelaxed(), 11, 10000);
    answer.stop();

    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(answered.size(), 2);
    // Answering one box released exactly its own worker.
    EXPECT_EQ(returnedAtFirstAnswer, answered.at(0) == QStringLiteral("工人一") ? 1 : 10);
    // Compared as sets, because either worker may get its box up first.
    EXPECT_EQ(QSet<QString>(answered.begin(), answered.end()),
              (QSet<QString>{QStringLiteral("工人一"), QStringLiteral("工人二")}));
    // The counter rises just before a worker's function ends, so the threads are joined before
    // they are deleted.
    EXPECT_TRUE(first->wait(5000));
    EXPECT_TRUE(second->wait(5000));
    delete first;
    delete second;
}

TEST(MessageBoxes, WaitingBoxOnTheGuiThread)
{
    RealBoxes real;
    bool seen = false;
    // Scheduled before the blocking call below, so it runs inside the event loop of the box that
    // call opens.
    QTimer::singleShot(20, [&] {
        QMessageBox *box = waitForBox(QStringLiteral("界面线程"));
        seen = box != nullptr;
        if (box)
            QTest::mouseClick(box->buttons().at(0), Qt::LeftButton);
        else if (QWidget *modal = QApplication::activeModalWidget())
            modal->close(); // never leave the test hanging in the box
    });
    KMessageBox::instance()->qmlWarning(QStringLiteral("界面线程"));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(visibleBoxes().isEmpty());
}
