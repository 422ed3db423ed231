// The two-axis flying page offscreen with the program's back-ends over the
// card simulator: the buttons of data preparation, planning and the red-light
// test, clicked as the operator does.

#include "Fly2DPlanningFixture.h"
#include "RedLightRequests.h"
#include "tests/machineparams/DialogTestSupport.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityPolyline.h"
#include "flycut/KFlyingCutImp.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/CProcessAction.h"

#include <QTimer>
#include <atomic>

namespace {

class Fly2DPage : public Fly2DPlanningFixture
{
protected:
    void SetUp() override
    {
        Fly2DPlanningFixture::SetUp();
        KFlyingCutImp::connectSeams(); // the page's collection checks what flying takes
        CGlobalParameter::instance()->setMixCut(false);
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        MotorSettingParameter::instance()->setMotorSpeedX(QStringLiteral("150"));
        manager->setRelZeroByCoord(0, 0);
        // A zigzag on layer 3, long enough to wait for a slow card's buffer,
        // and a hole on layer 1, both selected.
        KDocumentManager *docs = KDocumentManager::instance();
        docs->currentDocument()->clearEntities();
        QList<KPolylineVertex> points;
        for (int i = 0; i < 20; ++i)
            points << KPolylineVertex{double(i), double(i % 2), 0};
        zigzag = KEntityHandle(new KEntityPolyline(points));
        zigzag->setLayer(3);
        hole = KEntityHandle(new KEntityCircle(20, 20, 5, 0, false));
        hole->setLayer(1);
        docs->addEntity(zigzag);
        docs->addEntity(hole);
        KActionDispatch::instance()->selectAll();

        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); // offscreen: no OpenGL
        page = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("Fly2DCutDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"fly2DCutPara", Fly2DCutPara::instance()},
                {"fly2DCutParaManager", CFly2DCutParaManager::instance()},
                {"processAction", CProcessAction::instance()},
                {"globalParameter", CGlobalParameter::instance()}});
        ASSERT_TRUE(page->ready()) << page->errors().toStdString();
        sim->clearLog();
    }
    void TearDown() override
    {
        page.reset();
        KDocumentManager::instance()->currentDocument()->clearEntities();
        CGlobalParameter::instance()->setMixCut(false);
        Fly2DCutPara::instance()->setRedLightStatus(true);
        Fly2DPlanningFixture::TearDown();
    }

    bool enabled(const char *button) const { return page->item(QString::fromLatin1(button))->isEnabled(); }
    QString text(const char *button) const
    {
        return page->item(QString::fromLatin1(button))->property("text").toString();
    }
    // Handles the GUI thread's events until done() holds.
    static bool serveUntil(const std::function<bool()> &done)
    {
        return VarnokTest::waitUntil([&done] {
            QCoreApplication::processEvents();
            return done();
        });
    }
    QList<QByteArray> redLightRequests() const { return ::redLightRequests(requests()); }

    KEntityHandle zigzag, hole;
    std::unique_ptr<ParamTest::DialogView> page;
};

} // namespace

TEST_F(Fly2DPage, GetDataThenPlanningWithTheButtonOffWhileItRuns)
{
    CDataModelManger *model = CDataModelManger::instance();
    page->click(QStringLiteral("fly2DGetDataButton"));
    EXPECT_EQ(model->fly2DLayerLists[0], QList<KEntityHandle>{hole});
    EXPECT_EQ(model->fly2DLayerLists[2], QList<KEntityHandle>{zigzag});
    EXPECT_TRUE(log->contains(QStringLiteral("Ready data")));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();

    // Mixed cutting plans layer by layer: the button is off.
    EXPECT_TRUE(enabled("fly2DReadyDataButton"));
    CGlobalParameter::instance()->setMixCut(true);
    EXPECT_FALSE(enabled("fly2DReadyDataButton"));
    CGlobalParameter::instance()->setMixCut(false);
    EXPECT_TRUE(enabled("fly2DReadyDataButton"));

    // Layer 1 plans until released: the page shows the run.
    std::atomic<bool> release{false};
    imp()->manager(0)->setFacadeHook([this, &release](int, NS_ORV_OFS2::CErrInfoStack &) {
        VarnokTest::waitUntil([&release] { return release.load(); });
        QMutexLocker lock(&mutex);
        prepared << 0;
        return 1;
    });
    page->click(QStringLiteral("fly2DReadyDataButton"));
    EXPECT_TRUE(serveUntil([this] { return !enabled("fly2DReadyDataButton"); }));
    release = true;
    EXPECT_TRUE(serveUntil([this] { return enabled("fly2DReadyDataButton"); }));
    ASSERT_TRUE(Fly2DCutPara::instance()->wait(20000));
    EXPECT_EQ(preparedPlans(), (QList<int>{0, 2}));
    EXPECT_TRUE(Fly2DCutPara::instance()->dataReady());
    EXPECT_EQ(boxTexts(), QStringList{"数据规划成功"});
}

TEST_F(Fly2DPage, RedLightSwitchAndSimulationWithItsStop)
{
    // The switch shows what a click does next.
    EXPECT_EQ(text("fly2DRedLightButton"), QStringLiteral("红光开"));
    page->click(QStringLiteral("fly2DRedLightButton"));
    EXPECT_EQ(text("fly2DRedLightButton"), QStringLiteral("红光关"));
    EXPECT_TRUE(Fly2DCutPara::instance()->redLightStatus());
    page->click(QStringLiteral("fly2DRedLightButton"));
    EXPECT_EQ(text("fly2DRedLightButton"), QStringLiteral("红光开"));
    EXPECT_FALSE(Fly2DCutPara::instance()->redLightStatus());
    EXPECT_EQ(redLightRequests(), (QList<QByteArray>{"FLC RL,1", "FLC RL,0"}));

    // The whole selection traced, once the click's delivery has ended.
    sim->clearLog();
    sim->setProgramRate(2000);
    page->click(QStringLiteral("fly2DTestRedButton"));
    ASSERT_TRUE(serveUntil([this] { return redLightRequests().contains("a"); }));
    QList<QByteArray> sent = redLightRequests();
    EXPECT_EQ(sent.count("M1"), 2) << QByteArrayList(sent).join('|').constData();
    EXPECT_EQ(sent.mid(sent.size() - 4), (QList<QByteArray>{"endgat", "close buffer", "FLC RL,0", "a"}));

    // "模拟停止" while the slow card works off the zigzag's lines: the hole
    // is never traced. A second "红光模拟" meanwhile starts nothing.
    struct Case
    {
        const char *during;
        int traced;
    };
    // The card slower than any sender, in real time: the simulation waits
    // for its buffer, and handles the clicks meanwhile.
    sim->setTimeScale(1);
    for (const Case &c : {Case{"fly2DTestRedStopButton", 1}, Case{"fly2DTestRedButton", 2}}) {
        sim->clearLog();
        sim->setProgramRate(10);
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [this, &clicker, &c] {
            if (sim->programLines().size() >= 14) {
                clicker.stop();
                page->click(QString::fromLatin1(c.during));
            }
        });
        clicker.start(1);
        page->click(QStringLiteral("fly2DTestRedButton"));
        ASSERT_TRUE(serveUntil([this] { return redLightRequests().contains("a"); })) << c.during;
        sent = redLightRequests();
        const std::string all = QByteArrayList(sent).join('|').toStdString();
        EXPECT_EQ(sent.count("gatgat"), 1) << c.during << ": " << all;
        EXPECT_EQ(sent.count("M1"), c.traced) << c.during << ": " << all;
        EXPECT_EQ(sent.mid(sent.size() - 4), (QList<QByteArray>{"endgat", "close buffer", "FLC RL,0", "a"}))
            << c.during << ": " << all;
    }
}
