import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "选择起始阵列": the array block each platform starts cutting at. Opens on
// the production's startProcess() on the two-platform machine; closing it
// takes the numeric fields and marks the choice made.
Pane {
    id: root
    objectName: "dualPlatStartBlockDialog"
    property string title: qsTr("选择起始阵列")
    implicitWidth: 360
    implicitHeight: 160

    // Set while shown: the page's hiding when its window takes it at start
    // takes nothing.
    property bool shown: false

    onVisibleChanged: {
        if (visible) {
            shown = true
            return
        }
        if (!shown)
            return
        shown = false
        var first = EditNumbers.whole(plat1Field.text)
        var second = EditNumbers.whole(plat2Field.text)
        if (isFinite(first))
            dualPlatAutoProcess.startBlockPlat1 = first
        if (isFinite(second))
            dualPlatAutoProcess.startBlockPlat2 = second
        dualPlatAutoProcess.arrayBlockSelectFinish = true
    }

    Connections {
        target: dualPlatAutoProcess
        function onStartProcess() {
            if (hardwareConfig.axisCtrlMode !== 1)
                return
            root.shown = true
            root.visible = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        GridLayout {
            columns: 2
            Label { text: qsTr("平台1阵列起始切割块:") }
            TextField {
                id: plat1Field
                objectName: "field_startBlockPlat1"
                text: "1"
            }
            Label { text: qsTr("平台2阵列起始切割块:") }
            TextField {
                id: plat2Field
                objectName: "field_startBlockPlat2"
                text: "1"
            }
        }
        Button {
            objectName: "okButton"
            Layout.alignment: Qt.AlignRight
            text: qsTr("确定")
            onClicked: root.visible = false
        }
    }
}
