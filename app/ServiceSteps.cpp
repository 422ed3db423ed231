#include "app/ServiceSteps.h"

#include "app/CFileLog.h"
#include "app/GalvoCalibTableModel.h"
#include "app/GalvoCalibListModel.h"
#include "app/AutoFocusListModel.h"
#include "app/AutoLocationModel.h"
#include "app/PlatformCaliModel.h"
#include "app/PlatCaliListModel.h"
#include "app/SQLiteList.h"
#include "automation/CapPara.h"
#include "common/ProgramFolder.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "layers/LayerParameter.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/Preferences.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"

#include <QColor>
#include <QCoreApplication>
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
        // Parameter store: opened (its tables created and filled on a first
        // start), every group loaded, translators and the layer set.
        {"9-10", "machineparams", [] { Preferences::instance()->startUp(); }},
        // Settings stored under the organisation and application name follow
        // the configured title.
        {"11", "machineparams", [] { QCoreApplication::setApplicationName(CHardwareConfig::instance()->titel()); }},
        {"12.1", "layers", [] { LayerParameter::instance()->initDefaultFileName(); }},
        {"12.2", "machineparams", [] { LaserSettingParameter::instance()->initFiberLaserTexts(); }},
        {"12.5", "process", [] { CProcessAction::instance()->init(); }},
        {"12.6", "app", [] { CFileLog::instance()->init(); }},
        // From here on the log handler stores messages and feeds the daily files.
        {"12.10", "app", [] { SQLiteList::instance()->openDatabase(); }},
        {"12.11", "documents", [] { KDocumentManager::instance(); }},
        // The curve editor is wired before the curve file is decoded, so the
        // decoded curves reach the one shown.
        {"12.11a", "settings", [] { KCurseView::instance()->init(); }},
        {"12.11b", "settings", [] { KCurseDataModel::instance()->init(); }},
        {"12.11c", "settings", [] { KCurseManager::instance()->init(); }},
        {"12.14", "editor",
         [] {
             KActionDispatch *dispatch = KActionDispatch::instance();
             dispatch->init();
             dispatch->setUndoLimit(0); // unlimited
         }},
        {"12.16", "process", [] { KCutter::instance()->init(); }},
        {"12.19", "app",
         [] {
             GalvoCalibTableModel::instance()->connectSignals();
             GalvoCalibListModel::instance()->connectSignals();
             AutoFocusListModel::instance()->connectSignals();
             AutoLocationModel::instance()->connectSignals();
             PlatformCaliModel::instance()->connectSignals();
             PlatCaliListModel::instance()->connectSignals();
         }},
        {"12.23", "automation", [] { CapPara::instance()->resetInitDialog(); }},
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
    };
    return rows;
}

const std::vector<ServiceSteps::Row> &ServiceSteps::shutdown()
{
    static const std::vector<Row> rows = {
        {"3", "machineparams", [] { Preferences::instance()->removeTranslators(); }},
        {"4", "process", [] { KCutter::instance()->release(); }},
        // The curve points and the editor set-up.
        {"6", "editor", [] { KActionDispatch::instance()->saveOnExit(); }},
        {"10", "process", [] { CProcessAction::instance()->release(); }},
        {"12", "app", [] { CFileLog::instance()->closeFiles(); }},
        // Pending log and production rows are written before the close.
        {"14", "app", [] { SQLiteList::instance()->closeDatabase(); }},
    };
    return rows;
}

void ServiceSteps::runStartUp(Phase phase)
{
    for (const Row &row : startUp())
        if (row.phase == phase)
            row.call();
}

void ServiceSteps::runShutdown()
{
    for (const Row &row : shutdown())
        row.call();
}

void ServiceSteps::prepareFolders()
{
    const QString root = programFolder();
    QDir().mkpath(root + QStringLiteral("/data"));
    QDir().mkpath(root + QStringLiteral("/data/layerParameter"));
    QDir().mkpath(root + QStringLiteral("/data/IndepLayerPara"));
    QDir::setCurrent(root + QStringLiteral("/data"));
}

void ServiceSteps::settleAndLogin()
{
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();
    if (CGlobalParameter::instance()->bootLogin())
        emit AdminLogin::instance()->show();
}
