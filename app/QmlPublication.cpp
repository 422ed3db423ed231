/*
 * Makes the program's C++ objects reachable from QML. A fixed table pairs each root-context name
 * with a function that returns the object, and publishing walks that table, so an object that does
 * not exist yet is created when its row is reached. The canvas and the curve editor's objects go
 * another way, as singleton types that a document imports by module name. The accessors share one
 * signature with the optional camera view, which just one of them uses. Publishing has to come
 * before the main document is loaded, because that document looks the names up while it is built.
 */
#include "app/QmlPublication.h"

#include "app/AutoFocusListModel.h"
#include "app/AutoLocationModel.h"
#include "app/CapFileTableModel.h"
#include "app/CFileLog.h"
#include "app/GalvoCalibListModel.h"
#include "app/GalvoCalibTableModel.h"
#include "app/KMessageBox.h"
#include "app/PlatCaliListModel.h"
#include "app/PlatformCaliModel.h"
#include "app/SQLiteList.h"
#include "app/TableViewModel.h"
#include "app/uiStyle.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "automation/KPLCManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/Fly2DPreview.h"
#include "flycut/FlyCutPara.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CFreeSplitBlock.h"
#include "jobedit/CDataOffset.h"
#include "jobedit/CManualSort.h"
#include "jobedit/CManualSplitBlock.h"
#include "jobedit/CSelectBlock.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/CSplitBlockCustom.h"
#include "jobedit/CReverseAngle.h"
#include "jobedit/CutPreView.h"
#include "jobedit/DrawEntity.h"
#include "jobedit/FilePreView.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KEditingView.h"
#include "layers/CArrayProcess.h"
#include "layers/CStatusIO.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CGalvoParaManager.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/CMotionCtrl.h"
#include "motion/MccLog.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"
#include "process/KMarkAction.h"
#include "settings/KCurseDataModel.h"
#include "settings/KCurseManager.h"
#include "settings/KCurseView.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"
#include "vision/CAutoFocus.h"
#include "vision/CGalvoCalib.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CPowerCheckNew.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/CutHeadFocusDebug.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"
#include "vision/PlatformCalibration.h"
#include "common/ProgramFolder.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QtQml>

namespace {

// Adapts T's accessor to the signature of Row::object, so a plain function pointer fits in the
// table; the view parameter is ignored. Converting T* to QObject* needs the full class, which is
// why the headers of the published classes are included above.
template <typename T>
QObject *service(std::optional<KImageView> &)
{
    return T::instance();
}

// An object only QML reaches: one per process, created when its row is first
// published and destroyed at exit like the services.
template <typename T>
QObject *qmlOnly(std::optional<KImageView> &)
{
    static T object;
    return &object;
}

// TableViewModel has two shared objects, and service<TableViewModel> reaches just the one from
// instance(). This accessor publishes the second, so the production log and the message log keep
// separate results in QML.
QObject *capLogTableModel(std::optional<KImageView> &)
{
    return TableViewModel::capLogInstance();
}

// Builds the view inside the caller's optional and returns its address there. emplace() first
// destroys a view left from an earlier call, so each engine needs an optional of its own, and that
// optional must not be reset or moved while the engine uses the view.
QObject *cameraView(std::optional<KImageView> &view)
{
    return &view.emplace();
}

// A singleton of the program's own: every engine gets the one object and
// none deletes it when it goes.
template <typename T>
void registerKept(const char *name)
{
    qmlRegisterSingletonType<T>(QmlPublication::curseModule, 1, 0, name, [](QQmlEngine *, QJSEngine *) -> QObject * {
        T *object = T::instance();
        // An engine otherwise takes ownership of the object a singleton callback returns and
        // deletes it when the engine is destroyed. CppOwnership is set before the object is handed
        // back, because T::instance() is shared by the whole process.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    });
}

} // namespace

// The static initialiser runs the three registrations at the first call and skips them afterwards,
// also when two threads call at once. That lets publish() and a document loaded on its own both
// come through here without registering a type twice.
void QmlPublication::registerCurseEditor()
{
    static const bool registered = [] {
        registerKept<KCurseManager>("KCurseManager");
        registerKept<KCurseDataModel>("KCurseDataModel");
        registerKept<KCurseView>("KCurseView");
        return true;
    }();
    Q_UNUSED(registered);
}

const std::vector<QmlPublication::Row> &QmlPublication::rows()
{
    // The table holds function pointers, so building it creates no service; that happens when
    // publish() calls row.object. The names are what QML documents write and need not match the
    // class: "tableViewModel" is the GalvoCalibTableModel, while TableViewModel itself is
    // published as "tableModel" and, with its second object, as "capLogTableModel". Renaming a row
    // breaks the documents that use the old name.
    static const std::vector<Row> table = {
        {"drawingView", service<KDrawingView>},
        {"actionDispatch", service<KActionDispatch>},
        {"motionControlManager", service<CMotionControlManager>},
        {"cutter", service<KCutter>},
        {"userSetting", service<KUserSetting>},
        {"deviceConfig", service<KDeviceConfig>},
        {"processParameter", service<KProcessParameter>},
        {"visionView", service<KVisionView>},
        {"cameraView", cameraView},
        {"contourView", service<KContourView>},
        {"markAction", service<KMarkAction>},
        {"uiStyle", qmlOnly<uiStyle>},
        {"galvoParameter", service<GalvoSettingParameter>},
        {"cameraParameter", service<CameraSettingParameter>},
        {"platformParameter", service<PlatformSettingParameter>},
        {"laserParameter", service<LaserSettingParameter>},
        {"motorParameter", service<MotorSettingParameter>},
        {"layerParameter", service<LayerParameter>},
        {"hardwareConfig", service<CHardwareConfig>},
        {"userParaConfig", service<CUserParaConfig>},
        {"galvoCalib", service<CGalvoCalib>},
        {"processAction", service<CProcessAction>},
        {"statusIO", service<CStatusIO>},
        {"splitBlock", service<CSplitBlock>},
        {"globalParameter", service<CGlobalParameter>},
        {"autoFocus", service<CAutoFocus>},
        {"sharpnessAutoFocus", service<CSharpnessAutoFocus>},
        {"tableViewModel", service<GalvoCalibTableModel>},
        {"listViewModel", service<GalvoCalibListModel>},
        {"autoFocusListModel", service<AutoFocusListModel>},
        {"messageBox", service<KMessageBox>},
        {"dataModelManger", service<CDataModelManger>},
        {"markLocatorAction", service<CMarkLocatorAction>},
        {"autoLocationModel", service<AutoLocationModel>},
        {"mccLog", service<MccLog>},
        {"fileLog", service<CFileLog>},
        {"selectBlock", service<CSelectBlock>},
        {"splitBlockCustom", service<CSplitBlockCustom>},
        {"freeSplitBlock", service<CFreeSplitBlock>},
        {"manualSplitBlock", service<CManualSplitBlock>},
        {"dataOffset", service<CDataOffset>},
        {"arrayProcess", service<CArrayProcess>},
        {"manualSort", service<CManualSort>},
        {"cutPreView", service<CutPreView>},
        {"powerCheckNew", service<CPowerCheckNew>},
        {"blockModelView", service<KBlockModelView>},
        {"preferences", service<Preferences>},
        {"hardwareConfigManager", service<CHardwareConfigManager>},
        {"layerParaManager", service<CLayerParaManager>},
        {"globalParaManager", service<CGlobalParaManager>},
        {"userParaManager", service<CUserParaManager>},
        {"galvoParaManager", service<CGalvoParaManager>},
        {"cameraParaManager", service<CCameraParaManager>},
        {"platformParaManager", service<CPlatformParaManager>},
        {"motorParaManager", service<CMotorParaManager>},
        {"laserParaManager", service<CLaserParaManager>},
        {"sqliteList", service<SQLiteList>},
        {"tableModel", service<TableViewModel>},
        {"adminLogin", service<AdminLogin>},
        {"fly2DCutPara", service<Fly2DCutPara>},
        {"fly2DCutParaManager", service<CFly2DCutParaManager>},
        {"editingView", service<KEditingView>},
        {"capPara", service<CapPara>},
        {"capParaManager", service<CapParaManager>},
        {"capFileTableModel", service<CapFileTableModel>},
        {"filePreView", service<FilePreView>},
        {"flyCutPara", service<FlyCutPara>},
        {"flyCutParaManager", service<CFlyCutParaManager>},
        {"capLogTableModel", capLogTableModel},
        {"drawEntity", service<DrawEntity>},
        {"motionCtrl", service<CMotionCtrl>},
        {"cutHeadFocusDebug", service<CutHeadFocusDebug>},
        {"reverseAngle", service<CReverseAngle>},
        {"dualPlatAutoProcess", service<DualPlatAutoProcess>},
        {"dualPlatformParaManager", service<CDualPlatformParaManager>},
        {"cutTest", service<CutTest>},
        {"fly2DPreview", service<Fly2DPreview>},
        {"platformCalibration", service<PlatformCalibration>},
        {"platformCaliModel", service<PlatformCaliModel>},
        {"platCaliListModel", service<PlatCaliListModel>},
    };
    return table;
}

const QByteArray &QmlPublication::moduleName()
{
    // The static keeps the first title for the whole process, so each registration sees the same
    // module name even if the configuration changes later, and the pointer from constData() stays
    // valid.
    static const QByteArray name = CHardwareConfig::instance()->titel().toLocal8Bit();
    return name;
}

QString QmlPublication::importPath()
{
    return programFolder() + QStringLiteral("/qml");
}

void QmlPublication::publish(QQmlApplicationEngine &engine, std::optional<KImageView> &cameraView)
{
    // The import path belongs to this one engine, whereas the singleton types registered below are
    // known to every engine in the process.
    engine.addImportPath(importPath());
    // The registration keeps a guarded pointer; the engine does not own the canvas.
    qmlRegisterSingletonInstance(moduleName().constData(), 1, 0, "KDrawingView", KDrawingView::instance());
    registerCurseEditor();
    QQmlContext *context = engine.rootContext();
    // Rows are published in table order, and row.object() may build its service at that moment, so
    // a service built here finds the rows above it reached already. The names are plain ASCII,
    // which makes fromLatin1 exact.
    for (const Row &row : rows())
        context->setContextProperty(QString::fromLatin1(row.name), row.object(cameraView));
    // The hook tree and its entries, for the process editing dialog that main.qml loads.
    KPLCManager *hooks = KPLCManager::instance();
    // The tree is built before its name is published, so plcManager stands for a finished default
    // tree from the start.
    hooks->buildDefaultTree(&engine);
    context->setContextProperty(QStringLiteral("plcManager"), hooks);
}
