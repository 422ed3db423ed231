import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The message area below the canvas: the drawing, system and alarm views and
// the card command line.
Item {
    id: root
    objectName: "mainBottom"

    readonly property int maxViewLength: 10000
    readonly property int trimLength: 1000
    // The time stamp of a line, in the language's own form.
    readonly property string stampFormat: qsTr("yyyy年M月d日 hh:mm:ss.zzz")
    readonly property bool privileged: adminLogin.user[0] === true || adminLogin.user[1] === true
    // Raw card commands bypass every check of the machine: privileged users
    // only, never beside a running job.
    readonly property bool commandEnabled: privileged && processAction.enableProcessBtnCtrl

    // Appends one stamped line to view index and shows its tab. One cut per
    // append keeps a view at its bound plus the newest line.
    function appendLine(index, text) {
        var view = [drawView, systemView, alarmView][index]
        tabs.currentIndex = index
        view.cursorPosition = view.length
        view.append(Qt.formatDateTime(new Date(), stampFormat) + " >> " + text)
        if (view.length > maxViewLength)
            view.remove(0, trimLength)
        view.cursorPosition = view.length
    }

    function sendCommand() {
        var text = commandLine.editText
        if (!commandEnabled || text === "")
            return
        motionControlManager.sendConsoleCommand(text)
    }

    Connections {
        target: drawingView
        function onNotifyDrawInfo(drawInfo) { root.appendLine(0, drawInfo) }
        function onNotifyMessage(message) {
            root.appendLine(1, message)
            fileLog.onWriteMessageLog(message)
        }
        function onNotifyWarning(warning) {
            root.appendLine(2, warning)
            fileLog.onWriteWarningLog(warning)
        }
    }

    RowLayout {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 32
        spacing: 6

        TabBar {
            id: tabs
            objectName: "messageTabs"
            Layout.preferredWidth: 270
            Layout.preferredHeight: 30
            font.bold: true
            font.pixelSize: 14
            TabButton { objectName: "drawTab"; text: qsTr("绘图") }
            TabButton { objectName: "systemTab"; text: qsTr("系统") }
            TabButton { objectName: "alarmTab"; text: qsTr("报警") }
        }
        Item { Layout.fillWidth: true }
        ComboBox {
            id: commandLine
            objectName: "commandLine"
            Layout.preferredWidth: 200
            Layout.preferredHeight: 28
            editable: true
            font.pixelSize: 14
            model: ["ver", "a"]
            enabled: root.commandEnabled
            opacity: enabled ? 1 : 0.7
            onAccepted: root.sendCommand()
        }
        Button {
            objectName: "sendButton"
            Layout.preferredWidth: 70
            Layout.preferredHeight: 28
            text: qsTr("发送")
            font.bold: true
            font.pixelSize: 14
            enabled: root.commandEnabled
            opacity: enabled ? 1 : 0.7
            onClicked: root.sendCommand()
        }
    }

    StackLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 2
        currentIndex: tabs.currentIndex

        MessageView { id: drawScroll; objectName: "drawScroll"; viewName: "drawView"; textColor: "black" }
        MessageView { id: systemScroll; objectName: "systemScroll"; viewName: "systemView"; textColor: "#121212" }
        MessageView { id: alarmScroll; objectName: "alarmScroll"; viewName: "alarmView"; textColor: "red" }
    }

    property alias drawView: drawScroll.view
    property alias systemView: systemScroll.view
    property alias alarmView: alarmScroll.view
}
