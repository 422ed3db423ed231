/*
 * Checks that questions to the user go through replaceable handlers, so that a test can answer
 * them from a script and read back what was asked. Most cases put a ScriptedDialogs in scope,
 * queue answers, call KInteraction and then inspect the recorded requests. One case removes the
 * text handler and drives the real dialog from a timer. The last two check the harness itself: its
 * private folders and its capture of log and stderr output.
 */
#include "common/KInteraction.h"
#include "VarnokTest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>

TEST(KInteraction, ScriptedAnswersAndRecordedRequests)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    EXPECT_EQ(KInteraction::question(QString(), QStringLiteral("删除？")), QMessageBox::Yes);
    // Unscripted: No is taken over Yes, nothing blocks.
    EXPECT_EQ(KInteraction::question(QString(), QStringLiteral("再删除？")), QMessageBox::No);
    // The unscripted question is recorded as well, hence two messages for one queued answer.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("删除？"));

    dialogs.answerNextFile(QStringLiteral("/tmp/a.vkp"));
    EXPECT_EQ(KInteraction::saveFileName(QStringLiteral("Save"), QString(), QStringLiteral("VarnokCut Store (*.vkp)")),
              QStringLiteral("/tmp/a.vkp"));
    // No file answer is left in the queue, so this returns an empty name instead of opening a
    // dialog, yet it counts as the second request.
    EXPECT_TRUE(KInteraction::openFileName(QStringLiteral("Open"), QString(), QString()).isEmpty());
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    EXPECT_EQ(dialogs.fileRequests().at(0).mode, KInteraction::SaveFile);
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, QStringLiteral("VarnokCut Store (*.vkp)"));
}

TEST(KInteraction, WorkerThreadReachesTheHandler)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Ok);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // The main thread sits in wait() without running its event loop, so the answer must reach the
    // worker without a call queued to the main thread. The join also makes it correct to read
    // answer afterwards without a lock.
    QThread *worker = QThread::create([&] { answer = KInteraction::warning(QString(), QStringLiteral("超时")); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(answer, QMessageBox::Ok);
}

// Answers are handed back as scripted, a null answer and an unscripted
// question cancel, and an empty answer is not taken for a cancel.
TEST(KInteraction, TextQuestionsAreScriptedAndRecorded)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextText(QStringLiteral("partA"));
    dialogs.answerNextText(QString());
    dialogs.answerNextText(QStringLiteral(""));
    // Answers leave the queue in the order they were added: "partA" here, then the null one, then
    // the empty one.
    EXPECT_EQ(KInteraction::textInput(QString(), QStringLiteral("模型名称"), QStringLiteral("custom1")),
              QStringLiteral("partA"));
    EXPECT_TRUE(KInteraction::textInput(QString(), QStringLiteral("模型名称"), QString()).isNull());
    const QString empty = KInteraction::textInput(QString(), QStringLiteral("模型名称"), QString());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    // The three queued answers are used up, so this fourth question cancels. The prefilled "x" is
    // not returned as a default answer.
    EXPECT_TRUE(KInteraction::textInput(QStringLiteral("T"), QStringLiteral("L"), QStringLiteral("x")).isNull());

    const QList<KInteraction::TextRequest> asked = dialogs.textRequests();
    ASSERT_EQ(asked.size(), 4);
    EXPECT_TRUE(asked.at(0).title.isEmpty());
    EXPECT_EQ(asked.at(0).label, QStringLiteral("模型名称"));
    EXPECT_EQ(asked.at(0).text, QStringLiteral("custom1"));
    EXPECT_EQ(asked.at(3).title, QStringLiteral("T"));
    // Text questions have a list of their own and do not show up among the messages or file
    // requests.
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
}

// A worker's question reaches the handler and waits for its answer; after
// the script is gone the test main's handler cancels at once.
TEST(KInteraction, TextQuestionFromAWorkerAndAfterTheScript)
{
    {
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextText(QStringLiteral("circle1"));
        QString answer;
        QThread *worker = QThread::create(
            [&] { answer = KInteraction::textInput(QString(), QStringLiteral("模型名称"), QString()); });
        worker->start();
        ASSERT_TRUE(worker->wait(kHangBoundMs));
        delete worker;
        EXPECT_EQ(answer, QStringLiteral("circle1"));
    }
    EXPECT_TRUE(KInteraction::textInput(QString(), QStringLiteral("模型名称"), QStringLiteral("x")).isNull());
}

// Without a handler the real dialog asks: no parent, the label, the
// prefilled answer, normal echo; accepting gives the edited text, rejecting a
// null string.
TEST(KInteraction, RealTextDialogWithoutHandler)
{
    // The handler outlives this test, so the previous one is kept and put back at the end;
    // otherwise later text questions would open real dialogs.
    const KInteraction::TextHandler saved = KInteraction::setTextHandler({});
    QInputDialog *seen = nullptr;
    QString label, prefilled;
    // Starts as Password so that Normal below can only come from the dialog.
    QLineEdit::EchoMode echo = QLineEdit::Password;
    bool accept = true;
    QTimer poll;
    poll.setInterval(10);
    // textInput blocks until its dialog closes, so the dialog can only be worked from inside its
    // own event loop, where this timer keeps firing. Ticks before the dialog is active and visible
    // do nothing. The same timer serves both calls below, and accept chooses how each one ends.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Only compared with null later, never dereferenced, as the dialog may be gone by then.
        seen = dialog;
        label = dialog->labelText();
        prefilled = dialog->textValue();
        echo = dialog->textEchoMode();
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        dialog->setTextValue(QStringLiteral("partB"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    poll.start();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(KInteraction::textInput(QString(), QStringLiteral("模型名称"), QStringLiteral("custom1")),
              QStringLiteral("partB"));
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(label, QStringLiteral("模型名称"));
    EXPECT_EQ(prefilled, QStringLiteral("custom1"));
    EXPECT_EQ(echo, QLineEdit::Normal);
    // The timer still sets "partB" in the second dialog, so the null result shows that rejecting
    // drops the edited text.
    accept = false;
    EXPECT_TRUE(KInteraction::textInput(QString(), QStringLiteral("模型名称"), QStringLiteral("x")).isNull());
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    KInteraction::setTextHandler(saved);
}

TEST(TestHarness, EachProcessHasPrivateFolders)
{
    const QString root = VarnokTest::rootDir();
    ASSERT_FALSE(root.isEmpty());
    // The current path comes back with links resolved, so the work folder has to be made canonical
    // before the two can be compared.
    EXPECT_EQ(QDir::currentPath(), QDir(VarnokTest::workDir()).canonicalPath());
    EXPECT_TRUE(qEnvironmentVariable("HOME").startsWith(root));
    EXPECT_TRUE(qEnvironmentVariable("VARNOK_LOCK_DIR").startsWith(root));
    EXPECT_TRUE(qEnvironmentVariable("VARNOK_SERIAL_DIR").startsWith(root));
    const QString path = VarnokTest::writeFile(QStringLiteral("a/b.txt"), "x");
    EXPECT_TRUE(QFile::exists(path));
}

TEST(TestHarness, CapturesLogAndStderr)
{
    VarnokTest::MessageCapture log;
    // The captured text is the formatted message, with 42 in place of %d.
    qWarning("no entity type %d", 42);
    EXPECT_TRUE(log.contains(QStringLiteral("no entity type 42")));
    EXPECT_EQ(log.messages().at(0).type, QtWarningMsg);

    VarnokTest::StderrCapture err;
    fprintf(stderr, "错误：诊断\n");
    EXPECT_EQ(err.text(), QByteArray("错误：诊断\n"));
}
