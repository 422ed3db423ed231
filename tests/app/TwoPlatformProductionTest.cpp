// The two-platform production run from the machine panel of the main window,
// as an operator does on the simulated machine: the program's services
// started as the program starts them (the card simulator and the laser
// simulator in this process, the simulated machine's profile as machine type
// 2), a drawn rectangle split into one galvo block, automatic production and
// the test mode switched on; start, pause, continue and stop clicked on the
// panel, the message area, the buttons and the tower lamps watched.

#include "ProgramWindowFixture.h"

#include "app/ServiceSteps.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "jobedit/CSplitBlock.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"

#include "tests/jobedit/BlockTestSupport.h"
#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The profile's tower lamps: red, yellow and green on outputs 0, 1 and 2.
constexpr int kRed = 1 << 0;
constexpr int kYellow = 1 << 1;
constexpr int kGreen = 1 << 2;
constexpr int kLamps = kRed | kYellow | kGreen;
constexpr int kBoundMs = 60000; // cuts on the simulated card of a loaded machine

// "机器类型2" (axisCtrlMode 1) in the profile's hardware configuration, which
// the first start reads.
bool chooseTwoPlatformMachine(const QString &data)
{
    QFile file(data + QStringLiteral("/HardwareConfig.json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject hardware = root.value(QStringLiteral("hardwareConfig")).toObject();
    hardware.insert(QStringLiteral("axisCtrlMode"), 1);
    root.insert(QStringLiteral("hardwareConfig"), hardware);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(root).toJson()) > 0;
}

struct Buttons
{
    bool start, stop, pause, resume;
    bool operator==(const Buttons &o) const
    {
        return start == o.start && stop == o.stop && pause == o.pause && resume == o.resume;
    }
};

std::ostream &operator<<(std::ostream &os, const Buttons &b)
{
    return os << "start " << b.start << ", stop " << b.stop << ", pause " << b.pause << ", continue " << b.resume;
}

class TwoPlatformProduction : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startServices(chooseTwoPlatformMachine));
        ASSERT_EQ(CHardwareConfig::instance()->axisCtrlMode(), 1);
        hw()->setHaveCCDAxis(false);
        ASSERT_NO_FATAL_FAILURE(showWindow({1, 2, 3, 4}));
    }
    void TearDown() override
    {
        DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
        if (dual->isRunning()) {
            CProcessAction::instance()->stopProcess();
            EXPECT_TRUE(pumpUntil([dual] { return dual->isFinished(); }));
        }
        ProgramWindowFixture::TearDown();
    }

    static CHardwareConfig *hw() { return CHardwareConfig::instance(); }
    static bool pumpUntil(const std::function<bool()> &done, int boundMs = kBoundMs)
    {
        return QTest::qWaitFor(done, boundMs);
    }
    int lamps() const { return machine.card->gpOut(1) & kLamps; }
    // The panel's buttons as the operator finds them.
    Buttons shown() const
    {
        const auto enabled = [this](const char *name) {
            QQuickItem *item = window->item(QLatin1String(name));
            return item && item->isEnabled();
        };
        return {enabled("startButton"), enabled("stopButton"), enabled("pauseButton"), enabled("resumeButton")};
    }
    // For a failure: the boxes shown and what the card was sent, the polls left out.
    QString trace() const
    {
        QStringList lines;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            lines << QStringLiteral("box: ") + m.text;
        for (const QByteArray &r : machine.card->requests())
            if (!r.endsWith("MS") && r != "M39" && r != "M69" && !r.endsWith("P"))
                lines << QString::fromLatin1(r);
        return QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    }

    // A 30 × 20 mm rectangle on layer 1, split into one block of the galvo
    // field ("分块"), the zero of each platform 100 mm inside its cutting
    // range ("设置零点"): the block lies inside both ranges.
    void drawSplitJob()
    {
        KEntityHandle outline = BlockTest::polyline({{100, 100}, {130, 100}, {130, 120}, {100, 120}, {100, 100}}, 1);
        outline->setFlag(KEntity::Selected, true);
        KDocumentManager::instance()->addEntity(outline);
        ASSERT_TRUE(CUserParaConfig::instance()->dataCheck());
        ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
        HIMCCBase *card = CMotionControlManager::instance()->card();
        card->SetZero(100, 100);
        card->SetZero2(100, 100);
    }
};

} // namespace

TEST_F(TwoPlatformProduction, PanelButtonsStartPauseContinueAndStopIt)
{
    ASSERT_NO_FATAL_FAILURE(drawSplitJob());
    // "启用自动化" and "全部加工" (each block run cuts the whole job: a run's
    // end deselects what it cut) in the machine panel.
    ASSERT_FALSE(CUserParaConfig::instance()->useAutoProcess());
    ASSERT_TRUE(click("autoProcessCheck"));
    ASSERT_TRUE(CUserParaConfig::instance()->useAutoProcess());
    if (!CGlobalParameter::instance()->noAllProcess())
        ASSERT_TRUE(click("processAllCheck"));
    ASSERT_TRUE(CGlobalParameter::instance()->noAllProcess());
    // "双平台参数" open beside the production (its grid hands the cutter on),
    // its settings typed in: test mode, no PLC, one array block, the unload
    // positions far down the Y axes.
    ASSERT_TRUE(window->call("openDialog", QStringLiteral("DualPlatformParaDialog.qml")).toBool());
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->setTestMode(true);
    dual->setUsePLC(false);
    dual->setNumberX(1);
    dual->setNumberY(1);
    dual->resetArrayList();
    dual->setUnLoadPosAbsY1(380);
    dual->setUnLoadPosAbsY2(370);
    CProcessAction *process = CProcessAction::instance();
    QSignalSpy blockRuns(process, &CProcessAction::process);
    ASSERT_EQ(shown(), (Buttons{true, false, false, false}));
    ASSERT_EQ(lamps(), kYellow);

    // "开    始": running lamps, the production's buttons; both platforms go
    // to their unload positions first.
    ASSERT_TRUE(click("startButton"));
    EXPECT_TRUE(dual->isRunning());
    EXPECT_EQ(shown(), (Buttons{false, true, true, false}));
    EXPECT_EQ(lamps(), kGreen);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();

    // "暂    停" while the platforms still travel, before any block run: the
    // cutter held, the paused buttons and the idle lamps.
    ASSERT_TRUE(click("pauseButton"));
    EXPECT_TRUE(KCutter::instance()->isPaused());
    EXPECT_EQ(shown(), (Buttons{false, true, false, true}));
    EXPECT_EQ(lamps(), kYellow);
    ASSERT_EQ(blockRuns.count(), 0) << "the pause came after the first block run started";

    // The platforms enter their cycles and platform 1 takes the cutter: its
    // block run starts under the pause and waits for the cutter, and the
    // paused buttons stay (else "继    续" could not be pressed).
    ASSERT_TRUE(pumpUntil([&] {
        return messages().contains(QStringLiteral("平台1进入自动化循环"))
               && messages().contains(QStringLiteral("平台2进入自动化循环"))
               && messages().contains(QStringLiteral("平台1开始切割")) && messages().contains(QStringLiteral("数据准备完成"))
               && blockRuns.count() == 1;
    })) << messages().toStdString() << trace().toStdString();
    const QList<QByteArray> requests = machine.card->requests();
    EXPECT_TRUE(requests.contains("#2j=380000"));
    EXPECT_TRUE(requests.contains("#4j=370000")); // platform 2's Y is the fourth motor
    QTest::qWait(300);
    EXPECT_EQ(shown(), (Buttons{false, true, false, true}));
    EXPECT_EQ(lamps(), kYellow);
    EXPECT_EQ(dual->plat1ProcessCount(), 0);
    EXPECT_TRUE(process->cutRunning());

    // "继    续": running lamps; the platforms take turns on the cutter.
    ASSERT_TRUE(click("resumeButton"));
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_EQ(shown(), (Buttons{false, true, true, false}));
    EXPECT_EQ(lamps(), kGreen);
    ASSERT_TRUE(pumpUntil([dual] { return dual->plat1ProcessCount() >= 2 && dual->plat2ProcessCount() >= 1; }))
        << messages().toStdString() << trace().toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("平台2开始切割")));
    EXPECT_TRUE(messages().contains(QStringLiteral("切割完成")));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();

    // "停    止": the production ends with the idle lamps and the start button.
    EXPECT_EQ(shown(), (Buttons{false, true, true, false}));
    ASSERT_TRUE(click("stopButton"));
    EXPECT_TRUE(dual->stopRequested);
    ASSERT_TRUE(pumpUntil([dual] { return dual->isFinished(); })) << messages().toStdString() << trace().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return shown() == Buttons{true, false, false, false}; })) << shown();
    EXPECT_EQ(lamps(), kYellow);
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_TRUE(process->enableProcessBtnCtrl());
}
