import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The card's debug logs: the mode (userParaConfig.useDebugLog), the variables
// the card reports, soft restart, clearing and the export of the log files.
Pane {
    id: root
    objectName: "mccLogDialog"
    implicitWidth: 560
    implicitHeight: 420

    readonly property string title: qsTr("调试日志")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    // The card hears of the change through the user setting's change signal
    // (mccLog.onUseDebugLog); the read-back shows what it took.
    function chooseMode(mode) {
        mccLog.update = true
        userParaManager.useDebugLog = mode
        userParaConfig.isSave = false
        userParaConfig.saveSetup()
        mccLog.mccLogInit()
    }

    Connections {
        target: typeof processAction !== "undefined" ? processAction : null
        ignoreUnknownSignals: true
        function onProcess() { root.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                // The buttons show the setting; a click changes it, not the button.
                RadioButton {
                    objectName: "radio_fullLog"
                    text: qsTr("开启全日志")
                    checkable: false
                    checked: userParaConfig.useDebugLog === 0
                    onClicked: root.chooseMode(0)
                }
                RadioButton {
                    objectName: "radio_reducedLog"
                    text: qsTr("开启精简日志")
                    checkable: false
                    checked: userParaConfig.useDebugLog === 1
                    onClicked: root.chooseMode(1)
                }
                RadioButton {
                    objectName: "radio_noLog"
                    text: qsTr("不开启日志")
                    checkable: false
                    checked: userParaConfig.useDebugLog === 2
                    onClicked: root.chooseMode(2)
                }
            }

            Frame {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Label {
                    objectName: "label_logInfo"
                    anchors.fill: parent
                    text: mccLog.logInfo
                    font.family: "monospace"
                }
            }
        }

        GroupBox {
            title: qsTr("调试日志功能说明")
            Layout.fillWidth: true
            Label {
                width: parent.width
                wrapMode: Text.WordWrap
                text: qsTr("调试日志仅用于故障诊断。修改日志模式后须软重启板卡，然后重新打开软件并将各轴回零。")
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "button_mccReset"
                text: qsTr("软重启板卡")
                onClicked: mccLog.mccReset()
            }
            Button {
                objectName: "button_clearLog"
                text: qsTr("清除调试日志")
                onClicked: mccLog.clearLog()
            }
            Button {
                objectName: "button_exportLog"
                text: qsTr("上传调试日志")
                onClicked: mccLog.exportLog()
            }
        }
    }
}
