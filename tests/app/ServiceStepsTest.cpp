#include "app/ServiceSteps.h"

#include "LogTableSupport.h"
#include "SimulatedMachine.h"
#include "tests/vision/LocatingMachine.h"
#include "app/SQLiteList.h"
#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/KCoilTaskTable.h"
#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/ProgramFolder.h"
#include "editor/KDrawingView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CManualSort.h"
#include "editor/KActionDispatch.h"
#include "vision/CPowerCheckNew.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KCamera.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"
#include "jobedit/FilePreView.h"
#include "layers/CArrayProcess.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CInputCheckCallback.h"
#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <string>
#include <thread>

// The service rows on the test's own application and program folder.
namespace {

QJsonObject curve(const char *yKey, const QList<QPointF> &points)
{
    QJsonArray xs, ys;
    for (const QPointF &p : points) {
        xs.append(p.x());
        ys.append(p.y());
    }
    return {{QStringLiteral("vs"), xs}, {QLatin1String(yKey), ys}};
}

const QList<QPointF> kPowerCurve = {QPointF(0.1, 0.2), QPointF(0.5, 0.6), QPointF(0.9, 1.0)};

// "data/cursePoints.jcps" whose layer-1 power curve has three points.
void writeCurveFile()
{
    QJsonArray layers;
    for (int layer = 0; layer < KCurseManager::LayerCount; ++layer) {
        const QList<QPointF> power = layer == 1 ? kPowerCurve : QList<QPointF>{QPointF(0, 0), QPointF(1, 1)};
        layers.append(QJsonObject{{QStringLiteral("freqVelocity"), curve("fs", {QPointF(0, 0), QPointF(1, 1)})},
                                  {QStringLiteral("powerVelocity"), curve("ps", power)}});
    }
    QDir().mkpath(programFolder() + QStringLiteral("/data"));
    QFile file(programFolder() + QStringLiteral("/data/cursePoints.jcps"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(layers).toJson());
}

QString dataFile(const QString &name)
{
    return programFolder() + QStringLiteral("/data/") + name;
}

bool isCurveRow(const ServiceSteps::Row &row)
{
    return QLatin1String(row.owner) == QLatin1String("settings");
}

// How many connections a signal of object has. receivers() is protected; a
// member pointer taken through a class of our own reaches it without a cast.
int receiverCount(const QObject *object, const char *signal)
{
    struct Peek : QObject
    {
        using QObject::receivers;
    };
    int (QObject::*receivers)(const char *) const = &Peek::receivers;
    return (object->*receivers)(signal);
}

// The step names of a table, in order.
QStringList stepsOf(const std::vector<ServiceSteps::Row> &rows)
{
    QStringList steps;
    for (const ServiceSteps::Row &row : rows)
        steps << QLatin1String(row.step);
    return steps;
}

} // namespace

TEST(ServiceSteps, StartUpShowsTheCurveFileAndSetsTheCanvasAndFolders)
{
    SimulatedMachine machine; // the card the machine rows open
    writeCurveFile();
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);

    EXPECT_EQ(QDir::currentPath(), QDir(programFolder() + QStringLiteral("/data")).canonicalPath());
    for (const char *folder : {"data/layerParameter", "data/IndepLayerPara"})
        EXPECT_TRUE(QFileInfo(programFolder() + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("VarnokCut.db"))));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Varnok"));

    // The decoded curves reach the curve editor.
    KCurseDataModel *model = KCurseDataModel::instance();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->points(), kPowerCurve);

    KDrawingView *view = KDrawingView::instance();
    EXPECT_EQ(view->cutRangeColor(), QColor(200, 0, 200, 255));
    EXPECT_EQ(view->startPntOrderArrowJLineOmitLayers(), QSet<int>({0, 13}));

    const bool english = CUserParaConfig::instance()->language() == 0;
    EXPECT_EQ(LayerParameter::instance()->addFileName(),
              english ? QStringLiteral("Defalut") : QStringLiteral("默认参数"));
    EXPECT_FALSE(CapPara::instance()->initDialogDone());
    EXPECT_TRUE(SQLiteList::instance()->isOpen());

    // Process control's clocks are wired.
    CProcessAction *process = CProcessAction::instance();
    process->setTotalProcessTimes(QStringLiteral("12:34:56"));
    emit process->startTotalTime();
    EXPECT_EQ(process->totalProcessTimes(), QStringLiteral("00:00:00"));

    // The test cut follows the cutter's flying-data alarm.
    CutTest *cutTest = CutTest::instance();
    cutTest->setTestCut(true);
    emit KCutter::instance()->notReadyFlyData();
    EXPECT_FALSE(cutTest->testCut());
    ServiceSteps::runShutdown();
}

TEST(ServiceSteps, WithoutTheCurveRowsTheEditorKeepsItsEmptyCurve)
{
    SimulatedMachine machine; // the card the machine rows open
    writeCurveFile();
    ServiceSteps::prepareFolders();
    for (const ServiceSteps::Row &row : ServiceSteps::startUp())
        if (row.phase == ServiceSteps::BeforeQml && !isCurveRow(row))
            row.call();
    EXPECT_EQ(KCurseDataModel::instance()->rowCount(), 0);
    ServiceSteps::runShutdown();
}

TEST(ServiceSteps, LogRowsFollowTheHandlerAndShutdownWritesThemWithTheEditorFiles)
{
    SimulatedMachine machine; // the card the machine rows open
    ServiceSteps::prepareFolders();
    CapPara::instance()->beginInitDialog(); // the dialog ran in an earlier session
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    EXPECT_FALSE(CapPara::instance()->initDialogDone());

    qInfo().noquote() << QStringLiteral("Probe row of the run");
    KCurseManager::instance()->curseData(7, false).points = kPowerCurve;
    QFile::remove(dataFile(QStringLiteral("cursePoints.jcps")));
    QFile::remove(dataFile(QStringLiteral("Varnok.json")));
    ServiceSteps::runShutdown();

    QStringList messages;
    for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog"), dataFile(QStringLiteral("data.db"))))
        messages << row.value(3);
    EXPECT_TRUE(messages.contains(QStringLiteral("Probe row of the run"))) << messages.join('\n').toStdString();
    // The store's first-run warnings came before the handler.
    for (const QString &message : messages)
        EXPECT_FALSE(message.contains(QStringLiteral("HardwareConfig.json"))) << message.toStdString();

    QFile curves(dataFile(QStringLiteral("cursePoints.jcps")));
    ASSERT_TRUE(curves.open(QIODevice::ReadOnly));
    const QJsonArray layers = QJsonDocument::fromJson(curves.readAll()).array();
    ASSERT_EQ(layers.size(), KCurseManager::LayerCount);
    EXPECT_EQ(layers.at(7).toObject().value(QStringLiteral("powerVelocity")).toObject().value(QStringLiteral("vs")).toArray().size(), 3);
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Varnok.json"))));
}

TEST(ServiceSteps, ShutdownStopsTheStatusChecksBeforeTheMotorsAndShowsNoBox)
{
    SimulatedMachine machine;
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH); // the card client, not a stand-in
    ASSERT_EQ(SimulatedMachine::installProfile(programFolder()).size(), 3);
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    VarnokTest::ScriptedDialogs dialogs;
    const QString alarm = QStringLiteral("电机异常停止加工");
    const auto alarmBoxes = [&] {
        const QList<KInteraction::MessageRequest> asked = dialogs.messages();
        return std::count_if(asked.begin(), asked.end(),
                             [&](const KInteraction::MessageRequest &r) { return r.text == alarm; });
    };
    const auto before = alarmBoxes();
    // The watcher's last cycle found the motors off; its alarm waits in the queue.
    std::thread([] { emit CInputCheckCallback::instance()->motorStatusAlarm(0, {QStringLiteral("X轴电机报警")}); })
        .join();
    ServiceSteps::runShutdown();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(alarmBoxes(), before);

    // After the first motor is killed the card sees only the other kills and
    // the card's own close: neither the poll nor a watcher asks any more.
    const QList<QByteArray> log = machine.card->requests();
    const int killed = log.indexOf("#1k");
    ASSERT_GE(killed, 0) << log.join(' ').constData();
    const QList<QByteArray> closing = {"#1k", "#2k", "#3k", "#4k", "#5k", "#6k", "#7k", "#8k", "save"};
    for (int i = killed; i < log.size(); ++i)
        EXPECT_TRUE(closing.contains(log.at(i))) << log.mid(killed).join(' ').constData();
}

TEST(ServiceSteps, LoginIsAskedForAfterTheSettlingSecondOnlyWhenSwitchedOn)
{
    QSignalSpy shown(AdminLogin::instance(), &AdminLogin::show);
    CGlobalParameter::instance()->setBootLogin(false);
    ServiceSteps::settleAndLogin();
    EXPECT_EQ(shown.count(), 0);

    CGlobalParameter::instance()->setBootLogin(true);
    qint64 shownAfterMs = -1;
    QElapsedTimer clock;
    QObject::connect(AdminLogin::instance(), &AdminLogin::show, [&] { shownAfterMs = clock.elapsed(); });
    clock.start();
    ServiceSteps::settleAndLogin();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_GE(shownAfterMs, 990);
}

TEST(ServiceSteps, DataModelManagerIsWiredBetweenTheListModelsAndTheWatchers)
{
    std::vector<std::string> steps;
    for (const ServiceSteps::Row &row : ServiceSteps::startUp())
        steps.push_back(row.step);
    const auto at = [&steps](const char *step) { return std::find(steps.begin(), steps.end(), step) - steps.begin(); };
    const auto row = std::find_if(ServiceSteps::startUp().begin(), ServiceSteps::startUp().end(),
                                  [](const ServiceSteps::Row &r) { return QLatin1String(r.step) == "12.20"; });
    ASSERT_NE(row, ServiceSteps::startUp().end());
    EXPECT_STREQ(row->step, "12.20");
    EXPECT_LT(at("12.19"), at("12.20")); // the calibration and list models
    EXPECT_LT(at("12.20"), at("12.21")); // the input and limit watchers

    // Its call connects the decoded blocks to the locator's mark loading.
    QSignalSpy table(CMarkLocatorAction::instance(), &CMarkLocatorAction::clearTableData);
    row->call();
    emit CDataModelManger::instance()->loadMarkData();
    EXPECT_EQ(table.count(), 1);
}

// Manual sort mode ends with any change of the editor operation from right
// after the file log on.
TEST(ServiceSteps, ManualSortIsWiredAfterTheFileLog)
{
    const QStringList steps = stepsOf(ServiceSteps::startUp());
    const int at = steps.indexOf("12.7");
    ASSERT_EQ(at, steps.indexOf("12.6") + 1) << steps.join(' ').toStdString();
    const ServiceSteps::Row &row = ServiceSteps::startUp().at(std::size_t(at));
    EXPECT_STREQ(row.owner, "jobedit");

    CManualSort *sort = CManualSort::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    row.call();
    row.call(); // connected once
    dispatch->setCurrentOperation(QStringLiteral("manualSort"));
    sort->setManualSortMode(true);
    QSignalSpy modes(sort, &CManualSort::manualSortModeChanged);
    dispatch->setCurrentOperation(QStringLiteral("select"));
    EXPECT_FALSE(sort->manualSortMode());
    EXPECT_EQ(modes.count(), 1);
}

// The file preview is built and follows the document's changes between the
// manual sort and the array process, connected once however often it runs.
TEST(ServiceSteps, FilePreviewIsWiredBetweenManualSortAndArrayProcess)
{
    const QStringList steps = stepsOf(ServiceSteps::startUp());
    const int at = steps.indexOf("12.8");
    ASSERT_GT(at, 0) << steps.join(' ').toStdString();
    EXPECT_EQ(steps.at(at - 1), QStringLiteral("12.7"));
    EXPECT_EQ(steps.at(at + 1), QStringLiteral("12.9"));
    const ServiceSteps::Row &row = ServiceSteps::startUp().at(std::size_t(at));
    EXPECT_STREQ(row.owner, "jobedit");

    KDrawingView *canvas = KDrawingView::instance();
    const int before = receiverCount(canvas, SIGNAL(notifyUpdate()));
    row.call();
    row.call();
    EXPECT_EQ(receiverCount(canvas, SIGNAL(notifyUpdate())), before + 1);
    EXPECT_EQ(FilePreView::instance()->parentItem(), nullptr);
}

// The array process is wired between the file log and the log database and
// loses its timer between process control's release and the log files' close.
TEST(ServiceSteps, ArrayProcessRowsSitInTheirPlaces)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    EXPECT_EQ(startSteps.indexOf("12.9"), startSteps.indexOf("12.8") + 1) << startSteps.join(' ').toStdString();
    EXPECT_EQ(startSteps.indexOf("12.10"), startSteps.indexOf("12.9") + 1);
    EXPECT_EQ(stopSteps.indexOf("11"), stopSteps.indexOf("10") + 1) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.indexOf("12"), stopSteps.indexOf("11") + 1);

    SimulatedMachine machine; // the card the machine rows open
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    CArrayProcess *array = CArrayProcess::instance();
    array->setProcessTimes(QStringLiteral("01:02:03"));
    emit array->startTimes();
    EXPECT_EQ(array->processTimes(), QStringLiteral("00:00:00"));
    ASSERT_NE(array->timer(), nullptr);
    EXPECT_TRUE(array->timer()->isActive());
    QMetaObject::invokeMethod(array->timer(), "timeout");
    EXPECT_EQ(array->processTimes(), QStringLiteral("00:00:01"));
    ServiceSteps::runShutdown();
    EXPECT_EQ(array->timer(), nullptr);
}

// The contour models open between the editor and the cutter; the vision
// view's start-up opens them first, so the row's call must not open again.
TEST(ServiceSteps, ContourModelsOpenOnceBetweenTheEditorAndTheCutter)
{
    const QStringList steps = stepsOf(ServiceSteps::startUp());
    const int at = steps.indexOf("12.15");
    ASSERT_GT(at, 0) << steps.join(' ').toStdString();
    EXPECT_EQ(steps.at(at - 1), QStringLiteral("12.14"));
    EXPECT_EQ(steps.at(at + 1), QStringLiteral("12.16"));
    const ServiceSteps::Row &row = ServiceSteps::startUp().at(std::size_t(at));
    EXPECT_STREQ(row.owner, "vision");

    ServiceSteps::prepareFolders();
    KContourView *view = KContourView::instance();
    view->openDatabase(); // as the vision view's start-up does
    const QStringList names = view->contourNames();
    QSqlDatabase database = QSqlDatabase::database(QStringLiteral("VarnokVision"), false);
    ASSERT_TRUE(database.isOpen());
    QSqlQuery query(database);
    ASSERT_TRUE(query.exec(QStringLiteral("insert into model (name) values ('rowAfterOpen')")));
    VarnokTest::MessageCapture log;
    row.call();
    EXPECT_EQ(view->contourNames(), names); // nothing read again
    EXPECT_EQ(QSqlDatabase::connectionNames().count(QStringLiteral("VarnokVision")), 1);
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(query.exec(QStringLiteral("delete from model where name = 'rowAfterOpen'")));
}

// The two-platform production listens to the cutter once the cutter exists,
// and only once however often the row runs.
TEST(ServiceSteps, TwoPlatformProductionIsWiredAfterTheCutterAndTheMotionControl)
{
    const QStringList steps = stepsOf(ServiceSteps::startUp());
    const int at = steps.indexOf("12.27");
    ASSERT_GT(at, 0) << steps.join(' ').toStdString();
    EXPECT_EQ(steps.at(at - 1), QStringLiteral("12.26"));
    EXPECT_EQ(steps.at(at + 1), QStringLiteral("12.28"));
    EXPECT_LT(steps.indexOf("12.16"), at) << "the cutter is built first";
    const ServiceSteps::Row &row = ServiceSteps::startUp().at(std::size_t(at));
    EXPECT_STREQ(row.owner, "automation");

    KCutter *cutter = KCutter::instance();
    const int before = receiverCount(cutter, SIGNAL(notReadyFlyData()));
    row.call();
    row.call();
    EXPECT_EQ(receiverCount(cutter, SIGNAL(notReadyFlyData())), before + 1);

    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->stopRequested = false;
    std::thread([cutter] { emit cutter->notReadyFlyData(); }).join();
    EXPECT_TRUE(QTest::qWaitFor([dual] { return dual->stopRequested.load(); }, 5000));
    dual->stopRequested = false;
}

namespace {

// One MVS camera of the camera stand-in, larger than the view's image, in a
// configuration below the program folder.
void configureStandInCamera()
{
    const QJsonObject device{{QStringLiteral("sdk"), QStringLiteral("mvs")},
                             {QStringLiteral("transport"), 1},
                             {QStringLiteral("modelName"), QStringLiteral("cam")},
                             {QStringLiteral("serialNumber"), QStringLiteral("1")},
                             {QStringLiteral("width"), 2448},
                             {QStringLiteral("height"), 2048},
                             {QStringLiteral("frames"), QStringLiteral("counter")}};
    const QString path = programFolder() + QStringLiteral("/camsim.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("devices"), QJsonArray{device}}}).toJson());
    qputenv("VARNOK_CAMSIM", path.toUtf8());
    qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_PATH);
}

const ServiceSteps::Row &rowOf(const std::vector<ServiceSteps::Row> &rows, const char *step)
{
    for (const ServiceSteps::Row &row : rows) {
        if (QLatin1String(row.step) == QLatin1String(step))
            return row;
    }
    static const ServiceSteps::Row none{"", "", [] {}};
    ADD_FAILURE() << "no row " << step;
    return none;
}

} // namespace

// The coil loop listens to the cutter from between the coil settings and the
// motion control, once however often the row runs; at shutdown a running
// loop is stopped and waited for before the cutter is released.
TEST(ServiceSteps, CoilLoopIsWiredAtStartAndEndedBeforeTheCutterAtShutdown)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    const int at = startSteps.indexOf("12.25");
    ASSERT_GT(at, 0) << startSteps.join(' ').toStdString();
    EXPECT_EQ(startSteps.at(at - 1), QStringLiteral("12.24"));
    EXPECT_EQ(startSteps.at(at + 1), QStringLiteral("12.26"));
    EXPECT_LT(startSteps.indexOf("12.16"), at) << "the cutter is built first";
    const int stop = stopSteps.indexOf("3b");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_LT(stop, stopSteps.indexOf("4")) << "the loop ends before the cutter is released";
    EXPECT_GT(stop, stopSteps.indexOf("3")) << stopSteps.join(' ').toStdString();

    const ServiceSteps::Row &row = ServiceSteps::startUp().at(std::size_t(at));
    EXPECT_STREQ(row.owner, "automation");
    KCutter *cutter = KCutter::instance();
    const int before = receiverCount(cutter, SIGNAL(notReadyFlyData()));
    row.call();
    row.call();
    EXPECT_EQ(receiverCount(cutter, SIGNAL(notReadyFlyData())), before + 1);

    // A loop held in its first cut.
    CapAutoProcess *loop = CapAutoProcess::instance();
    std::atomic<bool> started{false};
    CapAutoProcess::setRunHook(
        [&started] {
            started = true;
            return true;
        },
        [] { return true; });
    CapPara::instance()->setProcessCount(5);
    CapPara::instance()->setProcessCountResidue(5);
    loop->startAutoCut();
    ASSERT_TRUE(QTest::qWaitFor([&started] { return started.load(); }, 10000));
    QTest::qWait(100);
    ASSERT_TRUE(loop->isRunning());

    VarnokTest::MessageCapture log;
    QElapsedTimer stopping;
    stopping.start();
    rowOf(ServiceSteps::shutdown(), "3b").call();
    EXPECT_FALSE(loop->isRunning());
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_FALSE(log.contains(QStringLiteral("线程退出超时"))) << log.texts().join('\n').toStdString();
    CapAutoProcess::setRunHook({}, {});
    CProcessAction::instance()->setProcessStopRequested(false);
    CMarkLocatorAction::instance()->stopRequested = false;
    // Idle, the row does nothing.
    rowOf(ServiceSteps::shutdown(), "3b").call();
}

// At shutdown a running coil task and its workers are stopped and waited
// for before the cutter is released; idle, the row does nothing.
TEST(ServiceSteps, CoilTaskAndItsWorkersEndBeforeTheCutterAtShutdown)
{
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    const int stop = stopSteps.indexOf("3e");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_LT(stop, stopSteps.indexOf("4")) << "before the cutter is released";
    EXPECT_STREQ(rowOf(ServiceSteps::shutdown(), "3e").owner, "automation");

    // A task whose file is gone: after its alarm the run waits with worker 1
    // until the operator stops.
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    CapPara *para = CapPara::instance();
    para->setWorkMode(0);
    para->setMultSectionCut(0);
    para->setKnifeLastMatrialMode(false);
    para->setDistance(200);
    KCoilTaskTable *table = KCoilTaskTable::current();
    table->clearTasks();
    table->appendTask(QStringLiteral("1"), QDir::temp().filePath(QStringLiteral("varnok-no-such-task.dxf")),
                      QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("95*80"), QStringLiteral("0.1"));
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    CCapTaskMgr::connectSignals();
    manager->startTask();
    ASSERT_TRUE(QTest::qWaitFor(
        [&log] { return log.contains(QStringLiteral("检查到当前文件不存在，请检查文件和路径的有效性")); }, 20000));
    QTest::qWait(100);
    ASSERT_TRUE(manager->isRunning());
    QElapsedTimer stopping;
    stopping.start();
    rowOf(ServiceSteps::shutdown(), "3e").call();
    EXPECT_FALSE(manager->isRunning());
    EXPECT_FALSE(CLaserCutPullMatrialCallback1::instance()->isRunning());
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_FALSE(log.contains(QStringLiteral("线程退出超时"))) << log.texts().join('\n').toStdString();
    table->clearTasks();
    CProcessAction::instance()->setProcessStopRequested(false);
    rowOf(ServiceSteps::shutdown(), "3e").call();
}

// At shutdown a running two-platform production is stopped and its run
// thread and both workers are waited for, before the cutter is released.
TEST(ServiceSteps, TwoPlatformProductionAndItsWorkersEndBeforeTheCutterAtShutdown)
{
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    const int stop = stopSteps.indexOf("3f");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.at(stop - 1), QStringLiteral("3e"));
    EXPECT_EQ(stopSteps.at(stop + 1), QStringLiteral("4")) << "before the cutter is released";
    EXPECT_STREQ(rowOf(ServiceSteps::shutdown(), "3f").owner, "automation");

    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->setUsePLC(true);
    dual->setTestMode(false);
    // No platform is ever in place or loaded here: the production runs until stopped.
    dual->startAutoProcess();
    QTest::qWait(300);
    ASSERT_TRUE(dual->isRunning());
    QElapsedTimer stopping;
    stopping.start();
    rowOf(ServiceSteps::shutdown(), "3f").call();
    EXPECT_FALSE(dual->isRunning());
    EXPECT_FALSE(dual->plat1Worker.isRunning());
    EXPECT_FALSE(dual->plat2Worker.isRunning());
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_FALSE(log.contains(QStringLiteral("线程退出超时"))) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(CProcessAction::instance()->enableProcessBtnCtrl());
    CProcessAction::instance()->setProcessStopRequested(false);
    // Idle: nothing to end.
    rowOf(ServiceSteps::shutdown(), "3f").call();
}

// The vision view starts between the curve editor and the motion control and
// stops between the card's close and the lasers' release.
TEST(ServiceSteps, VisionStartsWithItsCameraAndLiveImageAndStopsWithItsSettings)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    const int start = startSteps.indexOf("12.12");
    ASSERT_GT(start, 0) << startSteps.join(' ').toStdString();
    EXPECT_EQ(startSteps.at(start - 1), QStringLiteral("12.11c"));
    EXPECT_EQ(startSteps.at(start + 1), QStringLiteral("12.13"));
    EXPECT_STREQ(rowOf(ServiceSteps::startUp(), "12.12").owner, "vision");
    const int stop = stopSteps.indexOf("8");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.at(stop - 1), QStringLiteral("7"));
    EXPECT_EQ(stopSteps.at(stop + 1), QStringLiteral("9"));
    EXPECT_STREQ(rowOf(ServiceSteps::shutdown(), "8").owner, "vision");

    SimulatedMachine machine;
    configureStandInCamera();
    ServiceSteps::prepareFolders();
    QFile::remove(dataFile(QStringLiteral("VarnokVision.json")));
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);

    KVisionView *view = KVisionView::instance();
    EXPECT_EQ(view->pixelsPerMM(), 200.0);
    double width = 0, height = 0;
    bool hasCamera = false;
    view->withCamera([&](KCamera *camera) {
        hasCamera = camera != nullptr;
        if (camera)
            camera->getImageSize(width, height, 0);
    });
    EXPECT_TRUE(hasCamera);
    EXPECT_EQ(width, 1280.0);
    EXPECT_EQ(height, 960.0);
    EXPECT_EQ(view->cameraName().size(), 1);
    const cv::Mat work = view->workImageCopy();
    EXPECT_EQ(work.rows, 960);
    EXPECT_EQ(work.cols, 1280);
    EXPECT_EQ(work.type(), CV_8UC1);
    EXPECT_TRUE(view->liveLoopRunning());
    // The live image: counter frames of the camera, at the view's size, each
    // recognised (the default mode), so the work image becomes the frame.
    EXPECT_TRUE(VarnokTest::waitUntil([view] { return view->cameraImage(0).size() == QSize(1280, 960); }));
    EXPECT_TRUE(VarnokTest::waitUntil([view] { return cv::countNonZero(view->workImageCopy()) > 0; }));

    // The shutdown row ends the task within its pass and writes the settings.
    QElapsedTimer stopping;
    stopping.start();
    rowOf(ServiceSteps::shutdown(), "8").call();
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_FALSE(view->liveLoopRunning());
    view->withCamera([&](KCamera *camera) { hasCamera = camera != nullptr; });
    EXPECT_FALSE(hasCamera);
    QFile settings(dataFile(QStringLiteral("VarnokVision.json")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll()).object().size(), 57);
    ServiceSteps::runShutdown();
    qunsetenv("VARNOK_CAMSIM");
    qunsetenv("VARNOK_MVS_LIBRARY");
}

// Locator settings out of range are shown to the operator; start-up goes on.
TEST(ServiceSteps, InvalidLocatorSettingsAreShownAndStartUpGoesOn)
{
    SimulatedMachine machine;
    ServiceSteps::prepareFolders();
    QFile settings(dataFile(QStringLiteral("VarnokVision.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(R"({"hsMinscaleRatio": 5, "hsMaxscaleRatio": 1.2})");
    settings.close();
    VarnokTest::ScriptedDialogs dialogs;
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    QStringList texts;
    for (const KInteraction::MessageRequest &r : dialogs.messages())
        texts << r.text;
    EXPECT_EQ(texts.count(QStringLiteral("视觉参数不合法!")), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(KVisionView::instance()->hsMinscaleRatio(), 5.0);
    EXPECT_TRUE(KVisionView::instance()->liveLoopRunning());
    // The rows after the vision view's ran.
    EXPECT_EQ(KDrawingView::instance()->cutRangeColor(), QColor(200, 0, 200, 255));
    ServiceSteps::runShutdown();
}

// The camera lights switch on after the card's log opens and off first at
// shutdown; the test pass's end box is wired before the process action.
TEST(ServiceSteps, CameraLightsAndTestPassRows)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    EXPECT_EQ(startSteps.indexOf("12.5"), startSteps.indexOf("12.4") + 1) << startSteps.join(' ').toStdString();
    const int lights = startSteps.indexOf("13");
    ASSERT_GT(lights, 0);
    EXPECT_EQ(startSteps.at(lights - 1), QStringLiteral("12.29"));
    EXPECT_EQ(startSteps.at(lights + 1), QStringLiteral("14"));
    EXPECT_EQ(stopSteps.indexOf("2"), stopSteps.indexOf("1") + 1) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.indexOf("2b"), stopSteps.indexOf("2") + 1);
    EXPECT_STREQ(rowOf(ServiceSteps::startUp(), "13").owner, "machineparams");

    SimulatedMachine machine;
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH); // the card client, not a stand-in
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::BeforeQml);
    const auto epwm = [&machine] {
        QStringList lines;
        for (const CardSimRequest &request : machine.card->commandLog())
            if (request.bytes.startsWith("EPWM"))
                lines << QString::fromLatin1(request.bytes);
        return lines;
    };
    const QStringList opened = {"EPWM OPEN", "EPWM2 OPEN", "EPWM 50000,11", "EPWM2 50000,11"};
    EXPECT_EQ(epwm(), opened);
    EXPECT_GE(receiverCount(CameraSettingParameter::instance(), SIGNAL(finishTest())), 1);
    ServiceSteps::runShutdown();
    EXPECT_EQ(epwm(), opened + QStringList({"EPWM CLOSE", "EPWM2 CLOSE"}));
}

// The power check's caption is set at start; the platform calibration, the
// power run and the three focus searches end after the cutter and before the
// scanner and the card close.
TEST(ServiceSteps, CalibrationRunsEndBeforeTheScannerCloses)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    EXPECT_EQ(startSteps.at(startSteps.indexOf("12.3") - 1), QStringLiteral("12.2"));
    const int stop = stopSteps.indexOf("4b");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.at(stop - 1), QStringLiteral("4"));
    EXPECT_EQ(stopSteps.at(stop + 1), QStringLiteral("4c"));
    EXPECT_EQ(stopSteps.at(stop + 2), QStringLiteral("5"));
    EXPECT_STREQ(rowOf(ServiceSteps::shutdown(), "4c").owner, "vision");
    // Both detectors are chosen in axis-control mode 2, platform 1's otherwise.
    for (const int mode : {2, 0}) {
        CPowerCheckNew::instance()->setBtnGetText(QString());
        CHardwareConfig::instance()->setAxisCtrlMode(mode);
        rowOf(ServiceSteps::startUp(), "12.3").call();
        EXPECT_EQ(CPowerCheckNew::instance()->btnGetText(), QStringLiteral("一键获取"));
        EXPECT_EQ(CPowerCheckNew::instance()->platformSelection(), mode == 2 ? 2 : 0) << mode;
    }
    rowOf(ServiceSteps::shutdown(), "4b").call(); // idle: nothing to end
    rowOf(ServiceSteps::shutdown(), "4c").call();
}

// A locating run and the automatic locating, both held in a pause, end at
// the vision row after the flying planning's and before the cutter's release.
TEST(ServiceSteps, LocatingThreadsEndBeforeTheCutterIsReleased)
{
    const QStringList stopSteps = stepsOf(ServiceSteps::shutdown());
    const int stop = stopSteps.indexOf("3d");
    ASSERT_GT(stop, 0) << stopSteps.join(' ').toStdString();
    EXPECT_EQ(stopSteps.at(stop - 1), QStringLiteral("3c"));
    EXPECT_LT(stop, stopSteps.indexOf("4")) << "before the cutter is released";
    EXPECT_LT(stop, stopSteps.indexOf("7")) << "before the card is closed";
    EXPECT_STREQ(rowOf(ServiceSteps::shutdown(), "3d").owner, "vision");

    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    ASSERT_TRUE(LocatingMachine::holdARun(*locator));

    VarnokTest::MessageCapture log;
    QElapsedTimer t;
    t.start();
    rowOf(ServiceSteps::shutdown(), "3d").call();
    EXPECT_LT(t.elapsed(), KThreadStop::deadlineMs);
    EXPECT_FALSE(locator->isRunning());
    EXPECT_FALSE(locator->autoRepeatThread.isRunning());
    EXPECT_EQ(log.count(QStringLiteral("线程退出超时")), 0);

    // Nothing starts after it.
    locator->setPause(false);
    locator->startRecognition(false);
    EXPECT_FALSE(locator->isRunning());
    EXPECT_FALSE(locator->repeatResult);
    locator->modules.clear();
}

// The coil task manager's two signals are wired once, after the coil
// settings; the load blocks its emitter until the GUI thread has run it.
TEST(ServiceSteps, CoilTaskManagerSignalsAreWiredOnce)
{
    const QStringList startSteps = stepsOf(ServiceSteps::startUp());
    const int at = startSteps.indexOf("12.24");
    ASSERT_GT(at, 0) << startSteps.join(' ').toStdString();
    EXPECT_EQ(startSteps.at(at - 1), QStringLiteral("12.23"));
    EXPECT_EQ(startSteps.at(at + 1), QStringLiteral("12.25"));
    const ServiceSteps::Row &row = rowOf(ServiceSteps::startUp(), "12.24");
    EXPECT_STREQ(row.owner, "automation");
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    const int loads = receiverCount(manager, SIGNAL(loadCutFileSignal()));
    const int powers = receiverCount(manager, SIGNAL(powerFreqSignal(int)));
    row.call();
    row.call();
    EXPECT_EQ(receiverCount(manager, SIGNAL(loadCutFileSignal())), qMax(loads, 1));
    EXPECT_EQ(receiverCount(manager, SIGNAL(powerFreqSignal(int))), qMax(powers, 1));

    // Emitted from another thread, the load has run when the emission returns.
    manager->taskRow = 0;
    manager->filePath = QStringLiteral("?");
    std::atomic<bool> done{false};
    QString seen;
    std::thread emitter([&] {
        emit manager->loadCutFileSignal();
        seen = manager->filePath;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    emitter.join();
    EXPECT_NE(seen, QStringLiteral("?"));
    EXPECT_FALSE(manager->fileLoaded);
}
