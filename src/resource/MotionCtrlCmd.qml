import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The card command console ("运动控制指令"): one raw command line for the card
// and its answer. Only an administrator or technician may send, and never
// while a job runs (the manager checks again when it sends).
Window {
    id: root
    objectName: "motionCtrlCmd"
    title: qsTr("运动控制指令")
    flags: Qt.Dialog
    width: 560
    height: 360
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    signal openWindow()
    signal closeWindow()

    readonly property bool allowed: (adminLogin.user[0] === true || adminLogin.user[1] === true)
                                    && processAction.enableProcessBtnCtrl

    function send() {
        if (!allowed || commandField.text.length === 0)
            return
        motionControlManager.sendConsoleCommand(commandField.text)
    }

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()

    Connections {
        target: processAction
        function onProcess() { root.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("指令:") }
            TextField {
                id: commandField
                objectName: "commandField"
                Layout.fillWidth: true
                enabled: root.allowed
                selectByMouse: true
                onAccepted: root.send()
            }
            Button {
                objectName: "sendButton"
                text: qsTr("发送")
                enabled: root.allowed
                onClicked: root.send()
            }
        }
        Label { text: qsTr("反馈:") }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                objectName: "replyView"
                readOnly: true
                wrapMode: TextEdit.Wrap
                selectByMouse: true
                text: motionControlManager.strCmd
            }
        }
    }
}
