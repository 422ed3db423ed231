#include "common/KInteraction.h"
#include "VarnokTest.h"

#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

TEST(KInteraction, ScriptedAnswersAndRecordedRequests)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    EXPECT_EQ(KInteraction::question(QString(), QStringLiteral("删除？")), QMessageBox::Yes);
    // Unscripted: No is taken over Yes, nothing blocks.
    EXPECT_EQ(KInteraction::question(QString(), QStringLiteral("再删除？")), QMessageBox::No);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("删除？"));

    dialogs.answerNextFile(QStringLiteral("/tmp/a.jpp"));
    EXPECT_EQ(KInteraction::saveFileName(QStringLiteral("Save"), QString(), QStringLiteral("JQCut Store (*.jpp)")),
              QStringLiteral("/tmp/a.jpp"));
    EXPECT_TRUE(KInteraction::openFileName(QStringLiteral("Open"), QString(), QString()).isEmpty());
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    EXPECT_EQ(dialogs.fileRequests().at(0).mode, KInteraction::SaveFile);
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, QStringLiteral("JQCut Store (*.jpp)"));
}

TEST(KInteraction, WorkerThreadReachesTheHandler)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Ok);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QThread *worker = QThread::create([&] { answer = KInteraction::warning(QString(), QStringLiteral("超时")); });
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(answer, QMessageBox::Ok);
}

TEST(TestHarness, EachProcessHasPrivateFolders)
{
    const QString root = VarnokTest::rootDir();
    ASSERT_FALSE(root.isEmpty());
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
    qWarning("no entity type %d", 42);
    EXPECT_TRUE(log.contains(QStringLiteral("no entity type 42")));
    EXPECT_EQ(log.messages().at(0).type, QtWarningMsg);

    VarnokTest::StderrCapture err;
    fprintf(stderr, "错误：诊断\n");
    EXPECT_EQ(err.text(), QByteArray("错误：诊断\n"));
}
