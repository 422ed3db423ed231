import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The camera focus by sharpness: the Z range and step, the height found with
// its move, the buttons and the search's progress.
Window {
    id: dialog
    objectName: "sharpnessAutoFocusDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 520
    height: 270
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("自动寻找焦点")

    signal openWindow()
    signal closeWindow()
    signal openDialog(string file)

    onOpenWindow: {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()
    onVisibleChanged: if (!visible) sharpnessAutoFocus.ProgressBarPercent = 0

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        GroupBox {
            objectName: "group_zAxis"
            title: qsTr("Z轴")
            Layout.fillWidth: true
            GridLayout {
                columns: 5
                columnSpacing: 6
                Label { text: qsTr("焦点范围:") }
                TextField {
                    objectName: "field_startZ"
                    Layout.preferredWidth: 90
                    text: sharpnessAutoFocus.startZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) sharpnessAutoFocus.startZ = v }
                }
                Button { objectName: "button_readStartZ"; text: qsTr("当前位置"); onClicked: sharpnessAutoFocus.readStartZ() }
                TextField {
                    objectName: "field_endZ"
                    Layout.preferredWidth: 90
                    text: sharpnessAutoFocus.endZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) sharpnessAutoFocus.endZ = v }
                }
                Button { objectName: "button_readEndZ"; text: qsTr("当前位置"); onClicked: sharpnessAutoFocus.readEndZ() }
                Label { text: qsTr("步长:") }
                TextField {
                    objectName: "field_stepZ"
                    Layout.preferredWidth: 90
                    Layout.columnSpan: 4
                    text: sharpnessAutoFocus.stepZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) sharpnessAutoFocus.stepZ = v }
                }
                Label { text: qsTr("相机清晰位置:") }
                TextField {
                    objectName: "field_ZFCC"
                    Layout.preferredWidth: 90
                    text: sharpnessAutoFocus.ZFCC
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) sharpnessAutoFocus.ZFCC = v }
                }
                Button {
                    objectName: "button_moveToZFCC"
                    Layout.columnSpan: 3
                    text: qsTr("移动")
                    onClicked: sharpnessAutoFocus.moveToZFCC()
                }
                Label { text: qsTr("识别公差:") }
                TextField {
                    objectName: "field_sharpnessVanishTol"
                    Layout.preferredWidth: 90
                    Layout.columnSpan: 4
                    text: sharpnessAutoFocus.sharpnessVanishTol
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) sharpnessAutoFocus.sharpnessVanishTol = v }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            Button { objectName: "button_syncSaveBoardThickness"; text: qsTr("同步板子厚度"); onClicked: sharpnessAutoFocus.syncSaveBoardThickness() }
            Button { objectName: "button_execSharpnessAutoFocus"; text: qsTr("执行"); onClicked: sharpnessAutoFocus.execSharpnessAutoFocus() }
            Button { objectName: "button_stopSharpnessAutoFocus"; text: qsTr("停止"); onClicked: sharpnessAutoFocus.stopSharpnessAutoFocus() }
            Button { objectName: "button_syncFocusAndSave"; text: qsTr("同步焦点并保存"); onClicked: sharpnessAutoFocus.syncFocusAndSave() }
            Button { objectName: "button_camera"; text: qsTr("相机"); onClicked: dialog.openDialog("VisionDialog.qml") }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            ProgressBar {
                objectName: "progress_sharpness"
                Layout.fillWidth: true
                from: 0
                to: 100
                value: sharpnessAutoFocus.ProgressBarPercent
            }
            Label {
                objectName: "label_progress"
                text: sharpnessAutoFocus.ProgressBarPercent + "%"
            }
        }
        Item { Layout.fillHeight: true }
    }
}
