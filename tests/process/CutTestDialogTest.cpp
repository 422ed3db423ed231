// The "循环切割" dialog offscreen over the program's test cut, process control
// and cutter on the simulated card, with the job of the README: a drawing
// opened from the file menu, put on a layer, split, the zero set and all of
// it selected.

#include "ProcessRunFixture.h"

#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CSplitBlock.h"
#include "layers/CUserParaConfig.h"
#include "process/KMarkAction.h"
#include "tests/machineparams/DialogTestSupport.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <atomic>
#include <memory>

namespace {

// Waits of the test cut, the worker and the cutter run at this part of their time.
constexpr double kTimeScale = 0.05;

} // namespace

class CutTestDialog : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        CutTest::init();
        KWait::setTimeScale(kTimeScale);
        CUserParaConfig::instance()->setAutoSplitBlock(false);
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("CutTestDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"cutTest", test}, {"processAction", process}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
        connect = QObject::connect(KCutter::instance(), &KCutter::finishedCut, [this] { ++cuts; });
    }
    void TearDown() override
    {
        QObject::disconnect(connect);
        test->stopCut();
        pumpUntil([this] { return !test->isRunning() && !process->repeatWorker->isRunning(); });
        dialog.reset();
        KActionDispatch::instance()->clear();
        ProcessRunFixture::TearDown();
    }

    // The README's job on the simulated machine, ready to start.
    void readmeJob()
    {
        ASSERT_TRUE(KMarkAction::instance()->openFile(VarnokTest::sharedDir() +
                                                      QStringLiteral("/fixtures/cad/Polygon_2007.dxf")));
        KActionDispatch::instance()->selectAll();
        KActionDispatch::instance()->setLayerIndex(kLayer);
        CUserParaConfig::instance()->setBlockWidth(20);
        CUserParaConfig::instance()->setBlockHeight(20);
        ASSERT_TRUE(CUserParaConfig::instance()->dataCheck());
        ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
        homeAndSetZero(100, 100);
        // Only what is selected is cut: "全选" before the start. Each run's
        // data check deselects the job; the later runs cut it all the same.
        CGlobalParameter::instance()->setNoAllProcess(false);
        KActionDispatch::instance()->selectAll();
    }

    QString text(const char *field) const { return dialog->item(QLatin1String(field))->property("text").toString(); }
    bool enabled(const char *button) const { return dialog->item(QLatin1String(button))->isEnabled(); }
    void type(const char *field, const QString &value) { dialog->type(QLatin1String(field), value); }
    void click(const char *button) { dialog->click(QLatin1String(button)); }
    // The thread's end, and the dialog's: its count shows the runs again.
    bool over() const
    {
        return !test->isRunning() && !process->repeatWorker->isRunning() &&
               !dialog->root()->property("running").toBool();
    }
    bool ended() { return pumpUntil([this] { return over(); }); }
    // What the count field shows until done() holds, each text once.
    QStringList countsShownUntil(const std::function<bool()> &done)
    {
        QStringList shown;
        pumpUntil([&] {
            const QString now = text("cutCountField");
            if (shown.isEmpty() || shown.last() != now)
                shown << now;
            return done();
        });
        return shown;
    }

    CutTest *test = CutTest::instance();
    std::unique_ptr<ParamTest::DialogView> dialog;
    std::atomic<int> cuts{0};
    QMetaObject::Connection connect;
};

TEST_F(CutTestDialog, RunsTheJobThreeTimesShowingTheRunInTheCount)
{
    VARNOK_REQUIRE_SHARED();
    ASSERT_NO_FATAL_FAILURE(readmeJob());
    QSignalSpy finished(process, &CProcessAction::processFinished);
    type("cutCountField", QStringLiteral("3"));
    type("delayTimeField", QStringLiteral("200"));
    EXPECT_EQ(test->cutCount(), QStringLiteral("3"));
    EXPECT_EQ(test->delayTime(), 200);
    EXPECT_FALSE(enabled("stopCutButton"));
    sim->clearExecutionLog();

    click("startCutButton");
    EXPECT_TRUE(test->testCut()) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(enabled("stopCutButton"));
    EXPECT_FALSE(enabled("startCutButton"));
    EXPECT_TRUE(dialog->item(QStringLiteral("cutCountField"))->property("readOnly").toBool());
    const QStringList shown = countsShownUntil([this] { return over(); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(shown, (QStringList{"3", "1/3", "2/3", "3/3", "3"}));
    EXPECT_EQ(text("cutCountField"), QStringLiteral("3"));
    EXPECT_EQ(cuts, 3);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(process->cutSucceeded()) << boxTexts().join('\n').toStdString();
    // The polygon's ten edges, marked once a run.
    int marked = 0;
    for (const CardSimExecution &e : sim->executionLog())
        marked += e.buffer != 0 && e.laserOn && e.line.startsWith("G01") ? 1 : 0;
    EXPECT_EQ(marked, 3 * 10);
    EXPECT_TRUE(enabled("startCutButton"));
    EXPECT_FALSE(enabled("stopCutButton"));
    EXPECT_FALSE(dialog->item(QStringLiteral("cutCountField"))->property("readOnly").toBool());
}

TEST_F(CutTestDialog, StopBetweenRunsEndsTheTestCut)
{
    VARNOK_REQUIRE_SHARED();
    ASSERT_NO_FATAL_FAILURE(readmeJob());
    QSignalSpy finished(process, &CProcessAction::processFinished);
    type("cutCountField", QStringLiteral("3"));
    // A pause far longer than the test: the stop comes in it.
    type("delayTimeField", QStringLiteral("-200000"));
    click("startCutButton");
    ASSERT_TRUE(pumpUntil([this] { return cuts == 1 && !process->repeatWorker->isRunning(); }));
    EXPECT_EQ(text("cutCountField"), QStringLiteral("1/3"));

    click("stopCutButton");
    EXPECT_FALSE(test->testCut());
    EXPECT_FALSE(enabled("stopCutButton"));
    // Winding down: no new start until the count shows the runs again.
    const QStringList shown = countsShownUntil([this] { return over(); });
    ASSERT_TRUE(ended());
    EXPECT_EQ(shown.last(), QStringLiteral("3"));
    EXPECT_FALSE(shown.contains(QStringLiteral("2/3")));
    EXPECT_EQ(cuts, 1);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_TRUE(enabled("startCutButton"));
    EXPECT_TRUE(process->startBtn());
}

TEST_F(CutTestDialog, StartGoesThroughTheChecksOfAJobStart)
{
    // A job not split: the start refuses as the start button does, and says so.
    type("cutCountField", QStringLiteral("2"));
    click("startCutButton");
    EXPECT_FALSE(test->isRunning());
    EXPECT_FALSE(test->testCut());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("不是块模式不能加工！")});
    EXPECT_TRUE(enabled("startCutButton"));
    EXPECT_FALSE(enabled("stopCutButton"));
    EXPECT_EQ(cuts, 0);
}
