#include "app/ServiceSteps.h"

#include "app/AppSeams.h"
#include "app/AutoFocusListModel.h"
#include "app/AutoLocationModel.h"
#include "app/CFileLog.h"
#include "app/GalvoCalibListModel.h"
#include "app/GalvoCalibTableModel.h"
#include "app/PlatCaliListModel.h"
#include "app/PlatformCaliModel.h"
#include "app/SQLiteList.h"
#include "automation/CCapTaskMgr.h"
#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/KInteraction.h"
#include "common/NamedLock.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "flycut/Fly2DCutPara.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CManualSort.h"
#include "jobedit/FilePreView.h"
#include "lasers/CLaserHolder.h"
#include "layers/CArrayProcess.h"
#include "layers/LayerParameter.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CCardWatcherThread.h"
#include "motion/CInputCheckCallback.h"
#include "motion/CMotionControlManager.h"
#include "motion/CMotionCtrl.h"
#include "motion/ECVisitor.h"
#include "motion/HIScanner.h"
#include "motion/MccLog.h"
#include "motion/ScannerLifecycle.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KDeviceConfig.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CAutoFocus.h"
#include "vision/CPowerCheckNew.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/CutHeadFocusDebug.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"
#include "vision/CGalvoCalib.h"
#include "vision/PlatformCalibration.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

namespace {

// Daily log files older than this are removed at start.
constexpr int kLogKeepDays = 90;

} // namespace

const std::vector<ServiceSteps::Row> &ServiceSteps::startUp()
{
    static const std::vector<Row> rows = {
        // The services that answer the seams of the subsystems below them
        // connect first, before any service can use a seam.
        {"9.0", "app", [] { AppSeams::connect(); }, ConnectSeams},
        // Parameter store: opened (its tables created and filled on a first
        // start), every group loaded, translators and the layer set.
        // A store that does not read is named first; the operator may quit.
        {"9-10", "machineparams",
         [] {
             Preferences *preferences = Preferences::instance();
             preferences->startUp();
             if (preferences->operatorQuit())
                 ServiceSteps::stopStartUp();
         }},
        // Settings stored under the organisation and application name follow
        // the configured title.
        {"11", "machineparams", [] { QCoreApplication::setApplicationName(CHardwareConfig::instance()->titel()); }},
        {"12.1", "layers", [] { LayerParameter::instance()->initDefaultFileName(); }},
        {"12.2", "machineparams", [] { LaserSettingParameter::instance()->initFiberLaserTexts(); }},
        {"12.3", "vision",
         [] {
             CPowerCheckNew *check = CPowerCheckNew::instance();
             check->initBtnGetText();
             check->initPlatformSelection();
             check->initMeterSource();
         }},
        {"12.4", "machineparams", [] { CameraSettingParameter::instance()->connectCameraTestSignals(); }},
        {"12.5", "process", [] { CProcessAction::instance()->init(); }},
        {"12.6", "app", [] { CFileLog::instance()->init(); }},
        {"12.7", "jobedit", [] { CManualSort::connectSignals(); }},
        {"12.8", "jobedit", [] { FilePreView::connectSignals(); }},
        {"12.9", "layers", [] { CArrayProcess::instance()->connectSignals(); }},
        // From here on the log handler stores messages and feeds the daily files.
        {"12.10", "app", [] { SQLiteList::instance()->openDatabase(); }},
        {"12.11", "documents", [] { KDocumentManager::instance(); }},
        // The curve editor is wired before the curve file is decoded, so the
        // decoded curves reach the one shown.
        {"12.11a", "settings", [] { KCurseView::instance()->init(); }},
        {"12.11b", "settings", [] { KCurseDataModel::instance()->init(); }},
        {"12.11c", "settings", [] { KCurseManager::instance()->init(); }},
        // The vision settings, the locator's check, the contour models, the
        // camera and the live image.
        {"12.12", "vision", [] { KVisionView::instance()->init(); }},
        // The card opened and set up, the motors stopped, platform 1, the status poll running.
        {"12.13", "motion", [] { CMotionControlManager::instance()->init(); }},
        {"12.14", "editor",
         [] {
             KActionDispatch *dispatch = KActionDispatch::instance();
             dispatch->init();
             dispatch->setUndoLimit(0); // unlimited
         }},
        // The contour models; only the first call (the vision view's, when it runs) opens the database.
        {"12.15", "vision", [] { KContourView::instance()->openDatabase(); }},
        {"12.16", "process", [] { KCutter::instance()->init(); }},
        // The scanner set up on the card, "StdCor.txt" and the galvo travel limits.
        {"12.17", "motion", [] { initScanner(HIScanner::instance()); }},
        {"12.18", "lasers", [] { CLaserHolder::instance()->initLasers(); }},
        {"12.19", "app",
         [] {
             GalvoCalibTableModel::instance()->connectSignals();
             GalvoCalibListModel::instance()->connectSignals();
             AutoFocusListModel::instance()->connectSignals();
             AutoLocationModel::instance()->connectSignals();
             PlatformCaliModel::instance()->connectSignals();
             PlatCaliListModel::instance()->connectSignals();
         }},
        // Decoded blocks of an opened job rebuild the marks of the locator.
        {"12.20", "jobedit", [] { CDataModelManger::instance()->connectSignals(); }},
        {"12.21", "motion", [] { CInputCheckCallback::init(CInputCheckCallback::instance()); }},
        {"12.22", "motion", [] { ECVisitor::init(ECVisitor::instance()); }},
        {"12.23", "automation", [] { CapPara::instance()->resetInitDialog(); }},
        // The coil task manager loads its tasks' drawings and applies the laser values on this thread.
        {"12.24", "automation", [] { CCapTaskMgr::connectSignals(); }},
        // The cutter exists: its missing flying data stops the coil loop.
        {"12.25", "automation", [] { CapAutoProcess::connectSignals(); }},
        {"12.26", "motion", [] { CMotionCtrl::instance()->init(); }},
        // The cutter exists: its missing flying data stops the two-platform production.
        {"12.27", "automation", [] { DualPlatAutoProcess::instance()->connectSignals(); }},
        {"12.28", "process", [] { CutTest::init(); }},
        {"12.29", "motion", [] { MccLog::init(); }},
        {"13", "machineparams", [] { CameraSettingParameter::instance()->powerLightInit(); }},
        {"14", "settings", [] { setDeviceCutRange(); }},
        {"15", "editor",
         [] {
             KDrawingView *view = KDrawingView::instance();
             view->setCutRangeColor(QColor(200, 0, 200, 255));
             view->setStartPntOrderArrowJLineOmitLayers({0, 13});
         }},
        {"16", "app",
         [] {
             CFileLog::instance()->setKeepDays(kLogKeepDays);
             CFileLog::instance()->purgeOldFiles();
         }},
        {"22", "motion", [] { setIdleLamps(); }, AfterRootDocument},
    };
    return rows;
}

const std::vector<ServiceSteps::Row> &ServiceSteps::shutdown()
{
    static const std::vector<Row> rows = {
        // Both watchers end before the card is closed; each is asked and
        // joined with a deadline, so a watcher held by the card cannot hold
        // up the exit. What they found is dropped first: an alarm of a last
        // cycle (or of a watcher past its deadline, seeing the motors killed)
        // would stop the exit with a box.
        {"1", "motion",
         [] {
             const QList<CCardWatcherThread *> watchers = {CInputCheckCallback::instance(), ECVisitor::instance()};
             for (CCardWatcherThread *watcher : watchers)
                 watcher->disconnect(watcher);
             CCardWatcherThread::stopWatchers(watchers);
             for (CCardWatcherThread *watcher : watchers)
                 QCoreApplication::removePostedEvents(watcher, QEvent::MetaCall);
         }},
        {"2", "machineparams", [] { CameraSettingParameter::instance()->powerLightDeInit(); }},
        // A running camera test pass ends before the scanner and card it drives close.
        {"2b", "machineparams", [] { CameraSettingParameter::instance()->stopAndJoin(); }},
        {"3", "machineparams", [] { Preferences::instance()->removeTranslators(); }},
        // A running coil loop ends before the cutter it drives is released.
        {"3b", "automation", [] { CapAutoProcess::instance()->release(); }},
        // A running two-axis planning ends before the cutter's managers go.
        {"3c", "flycut", [] { Fly2DCutPara::instance()->stopPlanning(); }},
        // A locating run and the automatic locating move the stage and use
        // the cutter: both end before the cutter is released.
        {"3d", "vision", [] { CMarkLocatorAction::instance()->release(); }},
        // A running coil task ends, its workers with it, before the cutter
        // it drives is released.
        {"3e", "automation", [] { CCapTaskMgr::instance()->release(); }},
        // A running two-platform production ends, its workers with it, before
        // the cutter it drives is released.
        {"3f", "automation", [] { DualPlatAutoProcess::instance()->release(); }},
        // A running test cut ends before the cutter it drives is released.
        {"4", "process",
         [] {
             CutTest::release();
             KCutter::instance()->release();
         }},
        // A platform or galvo calibration or a power run moves the stage and
        // fires the laser: each ends before the scanner and the card close.
        {"4b", "vision",
         [] {
             PlatformCalibration::instance()->release();
             CGalvoCalib::instance()->release();
             CPowerCheckNew::instance()->release();
         }},
        // The focus searches move the axes, mark and cut: each is stopped and
        // joined before the scanner and the card close.
        {"4c", "vision",
         [] {
             CAutoFocus::instance()->release();
             CutHeadFocusDebug::instance()->release();
             CSharpnessAutoFocus::instance()->release();
         }},
        // Galvo limits 0, laser output off, the driver closed and its sender joined.
        {"5", "motion", [] { closeScanner(HIScanner::instance()); }},
        // The curve points and the editor set-up.
        {"6", "editor", [] { KActionDispatch::instance()->saveOnExit(); }},
        // The status poll joined, then the motors killed and the card closed:
        // no status check sees the motors switched off.
        {"7", "motion",
         [] {
             CMotionControlManager *manager = CMotionControlManager::instance();
             manager->stopPoll();
             manager->close();
         }},
        // The live image ends (releasing the camera) and the vision settings are stored.
        {"8", "vision", [] { KVisionView::instance()->stopAndSave(); }},
        {"9", "lasers", [] { CLaserHolder::instance()->releaseLasers(); }},
        {"10", "process", [] { CProcessAction::instance()->release(); }},
        {"11", "layers", [] { CArrayProcess::instance()->deleteTimer(); }},
        {"12", "app", [] { CFileLog::instance()->closeFiles(); }},
        // The coil task list into its file before its table empties.
        {"13", "automation", [] { CapPara::instance()->saveTaskList(); }},
        // Pending log and production rows are written before the close.
        {"14", "app", [] { SQLiteList::instance()->closeDatabase(); }},
    };
    return rows;
}

void ServiceSteps::setDeviceCutRange()
{
    double x = 0.0, y = 0.0;
    CMotionControlManager::instance()->getRelZero(x, y);
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    KDeviceConfig *device = KDeviceConfig::instance();
    // Each setter assigns and signals only on a change (a NaN is one).
    device->setCutRangeLeft(platform->cutRangeLeft() - x);
    device->setCutRangeRight(platform->cutRangeRight() - x);
    device->setCutRangeBottom(platform->cutRangeBottom() - y);
    device->setCutRangeTop(platform->cutRangeTop() - y);
}

void ServiceSteps::setIdleLamps()
{
    // Read once, under the configuration's lock.
    const QList<int> outputs = CHardwareConfig::instance()->gpioOutput();
    static const struct
    {
        int function;
        bool on;
    } lamps[] = {{0, false}, {2, false}, {1, true}, {19, false}}; // red, green, yellow, cut finished
    CMotionControlManager *manager = CMotionControlManager::instance();
    for (const auto &lamp : lamps)
        manager->setGpioOutCustom(outputs.value(lamp.function, -1), lamp.on); // -1 sends nothing
}

namespace {

bool startUpStopped = false;

} // namespace

bool ServiceSteps::runStartUp(Phase phase)
{
    for (const Row &row : startUp()) {
        if (startUpStopped)
            return false;
        if (row.phase == phase)
            row.call();
    }
    return !startUpStopped;
}

void ServiceSteps::stopStartUp()
{
    startUpStopped = true;
}

void ServiceSteps::runShutdown()
{
    // Nobody answers a box now: each is logged and takes its default answer,
    // so none can hold the exit (or let a second close question in).
    KInteraction::MessageHandler previous =
        KInteraction::setMessageHandler([](const KInteraction::MessageRequest &request) {
            qWarning().noquote() << request.text;
            return request.defaultButton;
        });
    for (const Row &row : shutdown())
        row.call();
    KInteraction::setMessageHandler(std::move(previous));
}

void ServiceSteps::prepareFolders()
{
    const QString root = programFolder();
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/data/layerParameter"));
    QDir().mkpath(root + QStringLiteral("/data/IndepLayerPara"));
    QDir::setCurrent(root + QStringLiteral("/data"));
    // Where the named locks go when there is no runtime folder of the user.
    NamedLock::setFallbackFolder(QString(root + QStringLiteral("/data/locks")).toStdString());
}

void ServiceSteps::settleAndLogin()
{
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    if (CGlobalParameter::instance()->bootLogin())
        emit AdminLogin::instance()->show();
}
