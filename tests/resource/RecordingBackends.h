// Stand-ins for the objects the main window's regions talk to, published under
// the same QML names: plain settable properties, and every call written as
// "object.member(arguments)" into one call list.
#pragma once

#include "ControlView.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QStringList>

// An item by objectName anywhere under root, in the item tree (items a
// Repeater or a view creates are not QObject children of the document).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // A null root gives null, so the result of one search that found nothing can be passed
    // straight into a nested search.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    // The search goes depth first and takes the first match. With a repeated objectName, an item
    // deep in an earlier child's subtree therefore wins over a later child that carries the name
    // itself.
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

class RecordingBackends
{
public:
    // Each name has to exist as a property of the root object in document(), because object()
    // looks it up there. A name added here alone would be published as a null object, and set() or
    // get() on it would dereference null.
    static constexpr const char *kNames[] = {
        "processAction", "adminLogin", "arrayProcess", "motionControlManager", "capPara", "userParaConfig",
        "userParaManager", "globalParameter", "globalParaManager", "platformParameter", "hardwareConfig",
        "cutter", "actionDispatch", "drawingView", "dataModelManger", "markAction", "markLocatorAction",
        "motorParameter", "fileLog", "messageBox"};

    // Publishes the stand-ins; markAction and dataModelManger only when asked.
    explicit RecordingBackends(QQmlEngine &engine, bool withOptional = true)
    {
        QQmlComponent component(&engine);
        // The text is handed over directly, so it is compiled at once and create() can follow on
        // the next line. The URL is the document's name in error messages and its base for
        // relative addresses.
        component.setData(document(), QUrl(QStringLiteral("qrc:/RecordingBackends.qml")));
        m_root.reset(component.create());
        if (!m_root) {
            // ADD_FAILURE records the error and carries on, which suits a constructor, where the
            // ASSERT macros cannot be relied on. The return then matters: the loop below calls
            // object(), which dereferences m_root.
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        for (const char *name : kNames) {
            const QString n = QString::fromLatin1(name);
            if (!withOptional && (n == QLatin1String("markAction") || n == QLatin1String("dataModelManger")))
                continue;
            engine.rootContext()->setContextProperty(n, object(name));
        }
    }

    // A name the root doesn't have reads as an invalid variant and comes back as null. set() and
    // get() use the result unchecked, so they need a name from kNames.
    QObject *object(const char *name) const { return m_root->property(name).value<QObject *>(); }
    void set(const char *name, const char *property, const QVariant &value)
    {
        // Properties with a change handler in the document also write to the call list when set
        // from here. Setting userParaConfig.cutCount to 3 adds "userParaConfig.cutCount=3", while
        // setting it to 7, its starting value, adds nothing. The property name must match the QML
        // spelling, since the result of setProperty is not checked.
        object(name)->setProperty(property, value);
    }
    QVariant get(const char *name, const char *property) const { return object(name)->property(property); }

    QStringList calls() const
    {
        // The split character is the one add() appends after every entry, so commas, spaces and
        // line breaks in arguments don't break an entry apart. Two calls leave "a", separator,
        // "b", separator, and skipping empty parts drops the empty piece after the last one.
        return m_root->property("log").toString().split(QChar(0x1e), Qt::SkipEmptyParts);
    }
    // Useful between set-up and the action under test, because set() may itself have added entries
    // through the change handlers.
    void clearCalls() { m_root->setProperty("log", QString()); }

    // Administrator, technician or operator.
    void login(int level)
    {
        set("adminLogin", "user", QVariantList{level == 0, level == 1, level == 2});
    }

private:
    // Builds the QML functions for the eight axis suffixes, three for each, as text for the body
    // of processAction. A new axis needs just its suffix in the list below.
    static QByteArray jogSlots()
    {
        QByteArray out;
        for (const char *suffix : {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"}) {
            const QByteArray s(suffix);
            // The script text uses single quotes so that the C++ string needs no escapes. For the
            // suffix X2 and the argument 5 the generated function records
            // "processAction.moveToStepX2(5)".
            out += "function moveToStep" + s + "(f) { top.add('processAction.moveToStep" + s + "(' + f + ')') }\n";
            out += "function moveToPosLimit" + s + "() { top.add('processAction.moveToPosLimit" + s + "()') }\n";
            out += "function moveToNegLimit" + s + "() { top.add('processAction.moveToNegLimit" + s + "()') }\n";
        }
        return out;
    }

    static QByteArray document()
    {
        return QByteArray(R"QML(
import QtQuick 2.15
QtObject {
    id: top
    property string log: ""
    function add(s) { log += s + "\u001e" }

    property QtObject processAction: QtObject {
        property bool enableProcessBtnCtrl: true
        property bool enableMarkLocateBtnCtrl: true
        property bool emergencyStopCtrl: true
        property bool startBtn: true
        property bool stopBtn: false
        property bool pauseBtn: false
        property bool continueBtn: false
        property bool pausePending: false
        property bool useCcdZero: false
        property string processTimes: "00:00:12"
        property string totalProcessTimes: "01:02:03"
        function startProcess() { top.add("processAction.startProcess()") }
        function pauseProcess() { top.add("processAction.pauseProcess()") }
        function stopProcess() { top.add("processAction.stopProcess()") }
        function resumeProcess() { top.add("processAction.resumeProcess()") }
        function moveToMarkLocatePos() { top.add("processAction.moveToMarkLocatePos()") }
        function setZero() { top.add("processAction.setZero()") }
        function stopMove(n) { top.add("processAction.stopMove(" + n + ")") }
)QML") + jogSlots() + R"QML(
    }
    property QtObject adminLogin: QtObject { property var user: [true, false, false] }
    property QtObject arrayProcess: QtObject { property bool enableMainBtnCtrl: true }
    property QtObject motionControlManager: QtObject {
        property string strReturnHome: "   回    零"
        property int curPlatNo: 1
        property double currentX: 0
        property double currentY: 0
        property double currentZ: 0
        property double currentZ2: 0
        property bool homeAnswer: true
        function moveTo(x, y) { top.add("motionControlManager.moveTo(" + x + ", " + y + ")"); return true }
        function moveToAbs(x, y) { top.add("motionControlManager.moveToAbs(" + x + ", " + y + ")"); return true }
        function returnHome() { top.add("motionControlManager.returnHome()"); return homeAnswer }
        function stopReturnHome() { top.add("motionControlManager.stopReturnHome()"); return false }
        function sendConsoleCommand(t) { top.add("motionControlManager.sendConsoleCommand(" + t + ")"); return true }
    }
    property QtObject capPara: QtObject {
        property bool continueMove: false
        property double pullOutStep: 1
        onContinueMoveChanged: top.add("capPara.continueMove=" + continueMove)
        onPullOutStepChanged: top.add("capPara.pullOutStep=" + pullOutStep)
    }
    property QtObject userParaConfig: QtObject {
        property int cutCount: 7
        property bool isSave: true
        property bool useAutoProcess: false
        property double focusOffset: 0
        onCutCountChanged: top.add("userParaConfig.cutCount=" + cutCount)
        onIsSaveChanged: top.add("userParaConfig.isSave=" + isSave)
        function saveSetup() { top.add("userParaConfig.saveSetup()") }
        function isNotAutoLocAsRepeatCut(c) { top.add("userParaConfig.isNotAutoLocAsRepeatCut(" + c + ")") }
    }
    property QtObject userParaManager: QtObject {
        property int cutCount: 7
        property bool useAutoProcess: false
        onCutCountChanged: top.add("userParaManager.cutCount=" + cutCount)
        onUseAutoProcessChanged: top.add("userParaManager.useAutoProcess=" + useAutoProcess)
    }
    property QtObject globalParameter: QtObject {
        property bool noAutoLocAsRepeatCut: false
        property bool noAllProcess: false
        property bool noUseAxisZ: false
        property bool isSave: true
        onIsSaveChanged: top.add("globalParameter.isSave=" + isSave)
        function saveSetup() { top.add("globalParameter.saveSetup()") }
    }
    property QtObject globalParaManager: QtObject {
        property bool noAllProcess: false
        onNoAllProcessChanged: top.add("globalParaManager.noAllProcess=" + noAllProcess)
    }
    property QtObject platformParameter: QtObject {
        property double fetchPosAbsX: 120.5
        property double fetchPosAbsY: -30
        property bool updateProceArange: true
        onUpdateProceArangeChanged: top.add("platformParameter.updateProceArange=" + updateProceArange)
        function updateProcArange() { top.add("platformParameter.updateProcArange()") }
    }
    property QtObject hardwareConfig: QtObject {
        property int axisCtrlMode: 0
        property bool haveCCDAxis: false
        property bool haveAxisW: false
        property bool haveAxisZ: true
        property bool haveAxisZ2: false
        property bool useDoubleHeadCut: false
    }
    property QtObject cutter: QtObject {
        signal switchPlat(int nCurNo)
        function switchCutHead(n) { top.add("cutter.switchCutHead(" + n + ")") }
        function switchPlatform(n) { top.add("cutter.switchPlatform(" + n + ")") }
    }
    property QtObject actionDispatch: QtObject {
        property point worldMousePosition: Qt.point(0, 0)
        property var layerColor: []
        function setLayerIndex(i) { top.add("actionDispatch.setLayerIndex(" + i + ")") }
    }
    property QtObject drawingView: QtObject {
        property int entitiesCount: 0
        property int selectedCount: 0
        signal notifyDrawInfo(string text)
        signal notifyMessage(string text)
        signal notifyWarning(string text, int level)
        function update() { top.add("drawingView.update()") }
        function fitCutRange() { top.add("drawingView.fitCutRange()") }
    }
    property QtObject dataModelManger: QtObject {
        property bool ready: false
        property bool block: false
        function dataReady() { return ready }
        function splitBlockModel() { return block }
        function updateBlockModel() { top.add("dataModelManger.updateBlockModel()") }
        function setDataReadySucceed(b) { top.add("dataModelManger.setDataReadySucceed(" + b + ")") }
    }
    property QtObject markAction: QtObject {
        function updateList() { top.add("markAction.updateList()") }
    }
    property QtObject markLocatorAction: QtObject {
        property string autoStart: "   自动定位"
        property string expansionX: "0.000"
        property string expansionY: "0.000"
        function markLocatorStartauto() { top.add("markLocatorAction.markLocatorStartauto()") }
    }
    property QtObject motorParameter: QtObject {
        property bool jogDirectReverseX: false
        property bool jogDirectReverseY: false
        property bool jogDirectReverseZ: false
    }
    property QtObject fileLog: QtObject {
        function onWriteMessageLog(t) { top.add("fileLog.onWriteMessageLog(" + t + ")") }
        function onWriteWarningLog(t) { top.add("fileLog.onWriteWarningLog(" + t + ")") }
    }
    property QtObject messageBox: QtObject {
        function qmlWarning(t) { top.add("messageBox.qmlWarning(" + t + ")") }
    }
}
)QML";
    }

    std::unique_ptr<QObject> m_root;
};
