/*
 * Publishes the services to a QML engine and checks that the root context holds the same objects
 * as the C++ accessors return, in the window's order. A small document then reads and writes
 * settings through those names, which proves the way from QML to the services and back. The
 * services are process-wide singletons, so what one test sets or builds is still there for the
 * next test of the same process. For that reason the hook tree test may skip itself, and the title
 * test puts the title back.
 */
#include "app/QmlPublication.h"

#include "app/CapFileTableModel.h"
#include "app/SQLiteList.h"
#include "app/ServiceSteps.h"
#include "app/TableViewModel.h"
#include "automation/KPLCManager.h"
#include "common/ProgramFolder.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CFreeSplitBlock.h"
#include "jobedit/CDataOffset.h"
#include "jobedit/CManualSort.h"
#include "jobedit/CManualSplitBlock.h"
#include "jobedit/CSelectBlock.h"
#include "jobedit/CReverseAngle.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/CSplitBlockCustom.h"
#include "jobedit/CutPreView.h"
#include "jobedit/DrawEntity.h"
#include "jobedit/FilePreView.h"
#include "jobedit/KBlockModelView.h"
#include "jobedit/KEditingView.h"
#include "layers/CArrayProcess.h"
#include "layers/CStatusIO.h"
#include "process/KMarkAction.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "settings/KCurseManager.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/CutHeadFocusDebug.h"
#include "vision/KContourView.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

// The root-context names of the main window, in the order they are set.
const QStringList kPublicationOrder = {
    "drawingView", "actionDispatch", "motionControlManager", "cutter", "userSetting", "deviceConfig",
    "processParameter", "visionView", "cameraView", "contourView", "markAction", "uiStyle", "galvoParameter",
    "cameraParameter", "platformParameter", "laserParameter", "motorParameter", "layerParameter", "hardwareConfig",
    "userParaConfig", "galvoCalib", "processAction", "statusIO", "splitBlock", "globalParameter", "autoFocus",
    "sharpnessAutoFocus", "tableViewModel", "listViewModel", "autoFocusListModel", "messageBox", "dataModelManger",
    "markLocatorAction", "autoLocationModel", "mccLog", "fileLog", "selectBlock", "splitBlockCustom",
    "freeSplitBlock", "manualSplitBlock", "dataOffset", "arrayProcess", "manualSort", "cutPreView", "powerCheckNew",
    "blockModelView", "preferences", "hardwareConfigManager", "layerParaManager", "globalParaManager",
    "userParaManager", "galvoParaManager", "cameraParaManager", "platformParaManager", "motorParaManager",
    "laserParaManager", "sqliteList", "tableModel", "adminLogin", "fly2DCutPara", "fly2DCutParaManager",
    "editingView", "capPara", "capParaManager", "capFileTableModel", "filePreView", "flyCutPara",
    "flyCutParaManager", "capLogTableModel", "drawEntity", "motionCtrl", "cutHeadFocusDebug", "reverseAngle",
    "dualPlatAutoProcess", "dualPlatformParaManager", "cutTest", "fly2DPreview", "platformCalibration",
    "platformCaliModel", "platCaliListModel"};

QObject *published(QQmlApplicationEngine &engine, const char *name)
{
    // An unknown name gives an invalid variant and so a null pointer here, which makes a
    // comparison with an existing service fail instead of crash.
    return engine.rootContext()->contextProperty(QLatin1String(name)).value<QObject *>();
}

} // namespace

TEST(QmlPublication, PublishesEachServiceOnceInTheWindowsOrderAsItsAccessorsObject)
{
    // Guards the list above against a name lost or added in editing; the order check below relies
    // on it.
    ASSERT_EQ(kPublicationOrder.size(), 80);
    QDir().mkpath(QmlPublication::importPath()); // the engine keeps only folders that exist
    QQmlApplicationEngine engine;
    // The caller owns the camera view and publish fills it in. Declared after the engine, it is
    // destroyed before it, so it must not be used through the context beyond this scope.
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);

    // The rows follow the window's order; names of services not built are absent.
    QStringList names;
    for (const QmlPublication::Row &row : QmlPublication::rows())
        names << QLatin1String(row.name);
    // Each index must be greater than the one before. From drawingView at 0 the order may jump to
    // userSetting at 4 and on to deviceConfig at 5, but 5 followed by 4 fails. A name given twice
    // repeats its index, and a name missing from the list gives -1, so both fail as well.
    int at = -1;
    for (const QString &name : names) {
        const int next = kPublicationOrder.indexOf(name);
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    // Goes over the full list instead of the rows, so that a name without a row is also proved
    // absent from the context, not just unchecked.
    for (const QString &name : kPublicationOrder) {
        const QVariant value = engine.rootContext()->contextProperty(name);
        if (names.contains(name))
            EXPECT_NE(value.value<QObject *>(), nullptr) << name.toStdString();
        else
            EXPECT_FALSE(value.isValid()) << name.toStdString();
    }

    // Pointers are compared, not contents: a second object of the right class would hold separate
    // state, and changes made in the window would not reach the rest of the program.
    EXPECT_EQ(published(engine, "drawingView"), KDrawingView::instance());
    EXPECT_EQ(published(engine, "userSetting"), KUserSetting::instance());
    EXPECT_EQ(published(engine, "deviceConfig"), KDeviceConfig::instance());
    EXPECT_EQ(published(engine, "processParameter"), KProcessParameter::instance());
    EXPECT_EQ(published(engine, "hardwareConfig"), CHardwareConfig::instance());
    EXPECT_EQ(published(engine, "markAction"), KMarkAction::instance());
    EXPECT_EQ(published(engine, "contourView"), KContourView::instance());
    EXPECT_EQ(published(engine, "userParaConfig"), CUserParaConfig::instance());
    EXPECT_EQ(published(engine, "statusIO"), CStatusIO::instance());
    EXPECT_EQ(published(engine, "tableModel"), TableViewModel::instance());
    EXPECT_EQ(published(engine, "capLogTableModel"), TableViewModel::capLogInstance());
    // Both names publish the same class, so without this check one shared table would satisfy the
    // two comparisons above.
    EXPECT_NE(TableViewModel::instance(), TableViewModel::capLogInstance());
    EXPECT_EQ(published(engine, "dataModelManger"), CDataModelManger::instance());
    EXPECT_EQ(published(engine, "blockModelView"), KBlockModelView::instance());
    EXPECT_EQ(published(engine, "splitBlock"), CSplitBlock::instance());
    EXPECT_EQ(published(engine, "selectBlock"), CSelectBlock::instance());
    EXPECT_EQ(published(engine, "splitBlockCustom"), CSplitBlockCustom::instance());
    EXPECT_EQ(published(engine, "freeSplitBlock"), CFreeSplitBlock::instance());
    EXPECT_EQ(published(engine, "arrayProcess"), CArrayProcess::instance());
    EXPECT_EQ(published(engine, "manualSplitBlock"), CManualSplitBlock::instance());
    EXPECT_EQ(published(engine, "manualSort"), CManualSort::instance());
    EXPECT_EQ(published(engine, "dataOffset"), CDataOffset::instance());
    EXPECT_EQ(published(engine, "editingView"), KEditingView::instance());
    EXPECT_EQ(published(engine, "drawEntity"), DrawEntity::instance());
    EXPECT_EQ(published(engine, "reverseAngle"), CReverseAngle::instance());
    EXPECT_EQ(published(engine, "sharpnessAutoFocus"), CSharpnessAutoFocus::instance());
    EXPECT_EQ(published(engine, "cutHeadFocusDebug"), CutHeadFocusDebug::instance());
    EXPECT_EQ(published(engine, "cutPreView"), CutPreView::instance());
    EXPECT_EQ(published(engine, "filePreView"), FilePreView::instance());
    EXPECT_EQ(published(engine, "capFileTableModel"), CapFileTableModel::instance());
    // The order check above allows gaps, so these three lines demand direct neighbours. If both
    // names of a pair were absent, -1 would be compared with 0 and fail.
    EXPECT_EQ(names.indexOf("capFileTableModel"), names.indexOf("capParaManager") + 1);
    EXPECT_EQ(names.indexOf("filePreView"), names.indexOf("capFileTableModel") + 1);
    EXPECT_EQ(names.indexOf("flyCutPara"), names.indexOf("filePreView") + 1);
    // The hook tree, for the process editing dialog: the manager and each entry.
    KPLCManager *hooks = KPLCManager::instance();
    EXPECT_EQ(published(engine, "plcManager"), hooks);
    // Has to stop the test on a mismatch, because the loop below indexes the list up to 40. The
    // manager and its entries are not in the window's list, so a row bearing one of their names
    // would break the order check.
    ASSERT_EQ(hooks->processList.size(), 41);
    for (int row = 0; row < 41; ++row)
        EXPECT_EQ(published(engine, KPLCManager::qmlName(row).toLatin1().constData()),
                  hooks->processList.at(row).data()) << row;
    // Stops the test before the empty optional could be dereferenced in the next line.
    ASSERT_TRUE(cameraView.has_value());
    EXPECT_EQ(published(engine, "cameraView"), &*cameraView);
    // The engine stores local import folders in canonical form, so a program folder reached over a
    // symbolic link has to be resolved before it is looked up.
    EXPECT_TRUE(engine.importPathList().contains(QDir(programFolder() + QStringLiteral("/qml")).canonicalPath()));

    // A worker reaches the same object, which lives on the GUI thread.
    QObject *fromWorker = nullptr;
    // The object already exists through publish, so the worker must get that one and not build its
    // own. The join comes before the pointer is read, which orders the two threads' accesses to
    // it.
    std::thread worker([&] { fromWorker = SQLiteList::instance(); });
    worker.join();
    EXPECT_EQ(fromWorker, published(engine, "sqliteList"));
    EXPECT_EQ(fromWorker->thread(), QThread::currentThread());

    // The context owns nothing: the objects outlive the engine's context.
    EXPECT_EQ(QQmlEngine::objectOwnership(KUserSetting::instance()), QQmlEngine::CppOwnership);
}

TEST(QmlPublication, BuildsTheHookTreeFromTheWorkingHookFileBeforeTheWindowLoads)
{
    KPLCManager *hooks = KPLCManager::instance();
    // The tree is filled from the file when it is built, and a finished tree would not show this
    // test's file. After the first test in the same process it exists already, so this test needs
    // a process where nothing was published before.
    if (!hooks->processList.isEmpty())
        GTEST_SKIP() << "the tree was built by an earlier test of this process";
    // The working folder stands for the data folder start-up makes current.
    QFile file(QStringLiteral("temp.plcp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The second action carries no value on purpose: an action without one must still be taken
    // into the entry. The first one's 1.5 is looked for in its param below.
    file.write(R"({"文件开始": [{"name": "开光闸", "value": 1.5}, {"name": "3号自定义过程"}]})");
    // The bytes have to be on disk before publish reads the file.
    file.close();

    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);
    // The file fills a single entry, yet the tree has its full 41 rows: entries come from the
    // program and the file just adds actions to them.
    ASSERT_EQ(hooks->rowCount(), 41);
    EXPECT_EQ(hooks->currentIndex(), 1);
    CustomProcess *fileStart = hooks->processMap.value(QStringLiteral("文件开始")).data();
    // Both actions of the file arrived, in an entry found by the same key as in the file.
    ASSERT_EQ(fileStart->rowCount(), 2);
    EXPECT_EQ(fileStart->actionList().at(0)->param, 1.5);
    // The entry appears in QML under an ASCII name of its own, not under the key used in the file.
    EXPECT_EQ(engine.rootContext()->contextProperty(QStringLiteral("ctmpcs_onFileStart")).value<QObject *>(),
              fileStart);
    EXPECT_EQ(published(engine, "plcManager"), hooks);
}

TEST(QmlPublication, DocumentsReachTheCanvasSingletonAndReadAndWriteTheSettings)
{
    // Runs the start-up rows owned by the settings and passes over the others, so the connections
    // between the settings objects exist without a full program start.
    for (const ServiceSteps::Row &row : ServiceSteps::startUp())
        if (QLatin1String(row.owner) == QLatin1String("settings"))
            row.call(); // the curve editor follows the current layer
    // The values are set before publishing and picked to be recognisable, so that the document
    // below cannot pass by showing defaults. -12.5 has an exact binary form, which lets it be
    // compared without a tolerance.
    KUserSetting::instance()->setRecentFile({QStringLiteral("/jobs/a.dxf"), QStringLiteral("/jobs/b.dxf")});
    KDeviceConfig::instance()->setCutRangeLeft(-12.5);
    KProcessParameter::instance()->setLayerCurrentIndex(3);

    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);
    EXPECT_EQ(QmlPublication::moduleName(), QByteArray("Varnok"));

    QQmlComponent component(&engine);
    // The document takes the canvas in two ways, as the singleton type of the imported module and
    // as a context name, and compares them by identity. The URL serves as the document's base
    // address and its name in error messages; the text comes from the string, so no such file has
    // to exist.
    component.setData("import QtQml 2.15\n"
                      "import Varnok 1.0\n"
                      "QtObject {\n"
                      "    property bool sameCanvas: KDrawingView === drawingView\n"
                      "    property string title: hardwareConfig.titel\n"
                      "    property var recent: userSetting.recentFile\n"
                      "    property real left: deviceConfig.cutRangeLeft\n"
                      "    property int layer: processParameter.layerCurrentIndex\n"
                      "    function pickLayer(n) { processParameter.layerCurrentIndex = n }\n"
                      "}\n",
                      QUrl(QStringLiteral("file:///publication-probe.qml")));
    // The component creates the object in the engine's root context, which is where the published
    // names are visible. It returns null when an import or a binding cannot be compiled, and the
    // caller owns the result; declared last, the probe is deleted before the component and the
    // engine.
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    EXPECT_TRUE(probe->property("sameCanvas").toBool());
    EXPECT_EQ(probe->property("title").toString(), QStringLiteral("Varnok"));
    EXPECT_EQ(probe->property("recent").toStringList(),
              QStringList({QStringLiteral("/jobs/a.dxf"), QStringLiteral("/jobs/b.dxf")}));
    EXPECT_EQ(probe->property("left").toDouble(), -12.5);
    EXPECT_EQ(probe->property("layer").toInt(), 3);

    // Functions declared in QML take their arguments as variants, so the 5 has to be passed as a
    // QVariant for the method to be found.
    QMetaObject::invokeMethod(probe.get(), "pickLayer", Q_ARG(QVariant, 5));
    EXPECT_EQ(KProcessParameter::instance()->layerCurrentIndex(), 5);
    // The document wrote to the process parameters alone. The curve editor moves from 3 to 5
    // through the connection made by the settings rows above; without them it would not follow.
    EXPECT_EQ(KCurseManager::instance()->layerIndex(), 5);
}

TEST(QmlPublication, TheSingletonsModuleKeepsTheTitleReadAtFirstPublication)
{
    // This first call settles the name even when the test runs by itself. Were the rename made
    // before it, the module would take the new title.
    EXPECT_EQ(QmlPublication::moduleName(), QByteArray("Varnok"));
    CHardwareConfig::instance()->setTitel(QStringLiteral("Renamed"));
    // The name must not follow the title, because documents import the module by a fixed name and
    // would no longer find it after a rename.
    EXPECT_EQ(QmlPublication::moduleName(), QByteArray("Varnok"));
    // The configuration outlives this test, and the document test expects the title Varnok.
    CHardwareConfig::instance()->setTitel(QStringLiteral("Varnok"));
}
