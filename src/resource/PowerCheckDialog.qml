import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The laser power check with the one detector of a single-platform machine.
Pane {
    id: root
    objectName: "powerCheckDialog"
    // 520, or what the English captions need; as tall as its fields.
    implicitWidth: Math.max(520, powerContent.implicitWidth + leftPadding + rightPadding)
    implicitHeight: powerContent.implicitHeight + topPadding + bottomPadding

    readonly property string title: qsTr("功率检测")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    ColumnLayout {
        id: powerContent
        anchors.fill: parent
        spacing: 8

        GroupBox {
            objectName: "group_detector"
            title: qsTr("平台探头")
            Layout.fillWidth: true
            GridLayout {
                columns: 4
                columnSpacing: 6
                Label { text: "X:" }
                TextField {
                    objectName: "field_detectorX"
                    text: powerCheckNew.platform1DetectorX
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform1DetectorX = v }
                }
                Label { text: "Y:" }
                TextField {
                    objectName: "field_detectorY"
                    text: powerCheckNew.platform1DetectorY
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform1DetectorY = v }
                }
                Label { text: "Z:" }
                TextField {
                    objectName: "field_detectorZ"
                    text: powerCheckNew.platformDetectorZ
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platformDetectorZ = v }
                }
                Button { objectName: "button_currentPos1"; text: qsTr("当前位置"); onClicked: powerCheckNew.currentPos1() }
                Button { objectName: "button_movePos1"; text: qsTr("探头"); onClicked: powerCheckNew.movePos1() }
                Label { text: qsTr("功率:") }
                TextField { objectName: "field_power"; readOnly: true; text: powerCheckNew.power.toFixed(3) }
                Button {
                    objectName: "button_oneClickedGet"
                    Layout.columnSpan: 2
                    text: powerCheckNew.btnGetText
                    onClicked: powerCheckNew.oneClickedGet()
                }
            }
        }
        CheckBox {
            objectName: "check_processPowerCheck"
            text: qsTr("使用功率检测")
            checked: powerCheckNew.processPowerCheck
            onToggled: powerCheckNew.processPowerCheck = checked
        }
        PowerCheckSettings { id: settings; Layout.fillWidth: true }
    }
}
