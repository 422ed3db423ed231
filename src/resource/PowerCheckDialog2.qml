import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The laser power check of axis-control mode 2: a detector per platform.
Pane {
    id: root
    objectName: "powerCheckDialog2"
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
            objectName: "group_detector1"
            title: qsTr("平台1探头")
            Layout.fillWidth: true
            GridLayout {
                columns: 4
                columnSpacing: 6
                Label { text: "X:" }
                TextField {
                    objectName: "field_detector1X"
                    text: powerCheckNew.platform1DetectorX
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform1DetectorX = v }
                }
                Label { text: "Y:" }
                TextField {
                    objectName: "field_detector1Y"
                    text: powerCheckNew.platform1DetectorY
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform1DetectorY = v }
                }
                Button { objectName: "button_currentPos1"; text: qsTr("当前位置"); onClicked: powerCheckNew.currentPos1() }
                Button { objectName: "button_movePos1"; text: qsTr("探头"); onClicked: powerCheckNew.movePos1() }
                Label { text: qsTr("功率:") }
                TextField { objectName: "field_power"; readOnly: true; text: powerCheckNew.power.toFixed(3) }
            }
        }
        GroupBox {
            objectName: "group_detector2"
            title: qsTr("平台2探头")
            Layout.fillWidth: true
            GridLayout {
                columns: 4
                columnSpacing: 6
                Label { text: "X:" }
                TextField {
                    objectName: "field_detector2X"
                    text: powerCheckNew.platform2DetectorX
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform2DetectorX = v }
                }
                Label { text: "Y:" }
                TextField {
                    objectName: "field_detector2Y"
                    text: powerCheckNew.platform2DetectorY
                    onEditingFinished: { var v = settings.number(text); if (!isNaN(v)) powerCheckNew.platform2DetectorY = v }
                }
                Button { objectName: "button_currentPos2"; text: qsTr("当前位置"); onClicked: powerCheckNew.currentPos2() }
                Button { objectName: "button_movePos2"; text: qsTr("探头"); onClicked: powerCheckNew.movePos2() }
                Label { text: qsTr("功率:") }
                TextField { objectName: "field_power2"; readOnly: true; text: powerCheckNew.power2.toFixed(3) }
                Button {
                    objectName: "button_oneClickedGet"
                    Layout.columnSpan: 4
                    text: powerCheckNew.btnGetText
                    onClicked: powerCheckNew.oneClickedGet()
                }
            }
        }
        PowerCheckSettings { id: settings; Layout.fillWidth: true }
    }
}
