/*
 * Checks which answer, buttons, icon and modality the message boxes give when they are raised from
 * the GUI thread, from worker threads and after the event loop has ended. The first test takes its
 * answers from a script. The next four put up real boxes, let a BoxPresser press the named button
 * of the box with a given text, and then read back what that box looked like. Worker answers
 * travel through atomics preset to -2, a value that no test expects, so a call still waiting
 * cannot pass for an answer.
 */
#include "common/TMessageBox.h"

#include "BoxDriver.h"
#include "VarnokTest.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The order matters: a call returns the position of the pressed button in its list, so 否 is 1 here
// and 忽略 is 2 below.
const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
const QStringList cancelRetryIgnore{QStringLiteral("取消"), QStringLiteral("重试"), QStringLiteral("忽略")};

// Runs fn on a worker thread; the result arrives in the atomic.
QThread *startWorker(std::function<int()> fn, std::atomic<int> *result)
{
    // The lambda holds a copy of fn but only the pointer to the result, so the atomic must outlive
    // the thread. The caller owns the returned thread, and waits for it before deleting it.
    QThread *worker = QThread::create([fn, result] { result->store(fn()); });
    worker->start();
    return worker;
}

} // namespace

TEST(TMessageBox, ScriptedRequests)
{
    VarnokTest::ScriptedDialogs dialogs;
    // Answers are used up in the order they are queued: Retry goes to the critical call and No to
    // warningWithButtons, and both stand at index 1. The two one-button messages need no answer.
    dialogs.answerNextMessage(QMessageBox::Retry);
    dialogs.answerNextMessage(QMessageBox::No);
    // Answered on the worker's own thread, even with the GUI thread blocked.
    std::atomic<int> critical{-2};
    std::atomic<int> withButtons{-2};
    QThread *worker = QThread::create([&] {
        critical = TMessageBox::critical(QStringLiteral("标题"), QStringLiteral("c"), TMessageBox::CancelRetryIgnore);
        // 0x1234 is not a button code of its own; the request must still carry Yes and No.
        withButtons = TMessageBox::warningWithButtons(QString(), QStringLiteral("w"), 0x1234);
        TMessageBox::information(QStringLiteral("标题"), QStringLiteral("i"));
        TMessageBox::warning(QString(), QStringLiteral("v"));
    });
    worker->start();
    // The GUI thread blocks here without running events, so a request that needed this thread
    // would never be answered and the wait would end as a failure after five seconds.
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(critical, 1);
    EXPECT_EQ(withButtons, 1);

    const QList<KInteraction::MessageRequest> r = dialogs.messages();
    ASSERT_EQ(r.size(), 4);
    // One entry for each call, in the order the worker made them; the button table below runs in
    // step with it.
    const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Information,
                                       QMessageBox::Warning};
    const QStringList buttons[] = {cancelRetryIgnore, yesNo, {QStringLiteral("确定")}, {QStringLiteral("确定")}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(r[i].modal);
        EXPECT_TRUE(r[i].title.isEmpty()); // the title is never shown
        EXPECT_EQ(r[i].icon, icons[i]);
        QStringList texts;
        for (const auto &b : r[i].textButtons)
            texts << b.text;
        EXPECT_EQ(texts, buttons[i]) << i;
    }
}

TEST(TMessageBox, WorkerWaitsForARealBox)
{
    RealBoxes real;
    BoxPresser presser;
    // Ticks of a GUI thread timer while the worker's box is on screen.
    int ticks = 0;
    QTimer tick;
    // Counts a tick only while the box with the text "c" is visible, so ticks before or after it
    // prove nothing and add nothing.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (QMessageBox *box : visibleBoxes())
            ticks += box->text() == QStringLiteral("c") ? 1 : 0;
    });
    tick.start(20);

    // The box stays 200 ms; the GUI thread's timer keeps ticking meanwhile.
    presser.press(QStringLiteral("c"), QStringLiteral("重试"), 200);
    std::atomic<int> result{-2};
    QThread *worker = startWorker(
        [] { return TMessageBox::critical(QStringLiteral("不显示"), QStringLiteral("c"), 0x580000); }, &result);
    // This check keeps running events while it polls. A plain wait() here would stop the GUI
    // thread from showing the very box the worker waits for.
    QTRY_COMPARE_WITH_TIMEOUT(result.load(), 1, 5000);
    // At 20 ms a tick, a box that stays 200 ms leaves room for about ten; asking for five
    // tolerates late ones.
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(worker->wait(5000));
    delete worker;

    const SeenBox box = presser.box(QStringLiteral("c"));
    EXPECT_EQ(box.buttons, cancelRetryIgnore);
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.modal);
    EXPECT_TRUE(box.title.isEmpty());
    // The first button is the default, so pressing Enter cancels rather than retries.
    EXPECT_EQ(box.defaultButton, QStringLiteral("取消"));

    // Yes and No for their own code and for any other.
    const struct
    {
        int code;
        const char *press;
        int index;
    } cases[] = {{0x14000, "是", 0}, {0, "否", 1}, {0x1234, "是", 0}};
    for (const auto &c : cases) {
        // The code in decimal makes each text unique, for example "w81920" for 0x14000, so the
        // presser cannot confuse one round's box with another's.
        const QString text = QStringLiteral("w%1").arg(c.code);
        presser.press(text, QString::fromUtf8(c.press));
        std::atomic<int> index{-2};
        QThread *w = startWorker([&] { return TMessageBox::warningWithButtons(QString(), text, c.code); }, &index);
        QTRY_COMPARE_WITH_TIMEOUT(index.load(), c.index, 5000);
        // The worker's lambda refers to text and c of this round, so the thread has to end before
        // the round does.
        EXPECT_TRUE(w->wait(5000));
        delete w;
        EXPECT_EQ(presser.box(text).buttons, yesNo) << c.code;
        EXPECT_EQ(presser.box(text).icon, QMessageBox::Warning);
    }
}

TEST(TMessageBox, OnTheGuiThread)
{
    RealBoxes real;
    BoxPresser presser;
    // Both presses are arranged beforehand, because each call below blocks this thread until its
    // box is closed.
    presser.press(QStringLiteral("g"), QStringLiteral("忽略"));
    presser.press(QStringLiteral("i"), QStringLiteral("确定"));
    EXPECT_EQ(TMessageBox::critical(QString(), QStringLiteral("g"), 0x580000), 2);
    TMessageBox::information(QString(), QStringLiteral("i"));
    EXPECT_EQ(presser.box(QStringLiteral("i")).icon, QMessageBox::Information);
    // Nothing pending means that both arranged presses found their box.
    EXPECT_EQ(presser.pending(), 0);
    EXPECT_TRUE(visibleBoxes().isEmpty());
}

TEST(TMessageBox, EightWorkersEachGetTheirOwnAnswer)
{
    RealBoxes real;
    BoxPresser presser;
    constexpr int count = 8;
    std::atomic<int> results[count];
    QList<QThread *> workers;
    int expected[count];
    for (int i = 0; i < count; ++i) {
        results[i] = -2;
        const QString text = QStringLiteral("worker %1").arg(i);
        const bool three = i % 2 == 0;
        // Spreads the answers: workers 0, 2, 4 and 6 expect 0, 1, 2 and 0 of three buttons,
        // workers 1, 3, 5 and 7 expect 0, 1, 0 and 1 of two. An answer delivered to the wrong
        // worker would thus mostly show up.
        expected[i] = three ? (i / 2) % 3 : (i / 2) % 2;
        presser.press(text, (three ? cancelRetryIgnore : yesNo).at(expected[i]));
        workers << startWorker(
            [text, three] {
                return three ? TMessageBox::critical(QString(), text, TMessageBox::CancelRetryIgnore)
                             : TMessageBox::warningWithButtons(QString(), text, TMessageBox::YesNo);
            },
            &results[i]);
    }
    // A waiting function returns only after its object is gone.
    for (int i = 0; i < count; ++i)
        QTRY_COMPARE_WITH_TIMEOUT(results[i].load(), expected[i], 10000);
    for (QThread *w : workers) {
        EXPECT_TRUE(w->wait(5000));
        delete w;
    }
    EXPECT_EQ(presser.pending(), 0);
    QTRY_VERIFY(visibleBoxes().isEmpty());
}

TEST(TMessageBox, PostedBoxReturnsAtOnce)
{
    RealBoxes real;
    BoxPresser presser;
    // The box deletes itself once it is answered; the guarded pointer turning null is how the test
    // sees that.
    QPointer<TMessageBox> posted = new TMessageBox(QString(), QStringLiteral("p"), TMessageBox::YesNo);
    posted->postWarning(true);
    // Returned before the box was shown.
    EXPECT_FALSE(presser.seen(QStringLiteral("p")));
    EXPECT_TRUE(visibleBoxes().isEmpty());
    EXPECT_FALSE(posted.isNull());
    // Arranged only after the checks above, so nothing can close the box before they have run.
    presser.press(QStringLiteral("p"), QStringLiteral("否"));
    QTRY_VERIFY_WITH_TIMEOUT(posted.isNull(), 5000);
    EXPECT_EQ(presser.box(QStringLiteral("p")).buttons, yesNo);

    // From a worker: moved to the GUI thread and deleted there after the box.
    presser.press(QStringLiteral("pc"), QStringLiteral("确定"));
    QPointer<TMessageBox> fromWorker;
    QThread *worker = QThread::create([&] {
        auto *box = new TMessageBox(QString(), QStringLiteral("pc"));
        fromWorker = box;
        box->postInformation();
    });
    worker->start();
    // The worker ends although this thread runs no events meanwhile, which shows that posting does
    // not wait for the box.
    EXPECT_TRUE(worker->wait(5000));
    delete worker;
    // Both conditions are needed: the box is seen before it is deleted.
    QTRY_VERIFY_WITH_TIMEOUT(presser.seen(QStringLiteral("pc")) && fromWorker.isNull(), 5000);
}

TEST(TMessageBox, AfterTheEventLoopHasReturnedNothingShowsAndTheTextIsLogged)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Fixes the form of the child's log lines, so that the "warning: ..." texts looked for below
    // match whatever pattern the environment sets.
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{type}: %{message}"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(APP_EXIT_CHILD_PATH), {QStringLiteral("late-box")});
    // A box waiting for an answer would hold the child until it is killed.
    ASSERT_TRUE(child.waitForFinished(kHangBoundMs)) << "the worker waited for a box";
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    // -1 is the answer when no box could be shown; it differs from each button index, so a caller
    // can tell it from a choice.
    EXPECT_TRUE(out.contains(QStringLiteral("critical -1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("windows 0\n"))) << out.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("warning: 停止时的警告"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("warning: 停止时的提问"))) << err.toStdString();
}
