import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The cut-head focus test: the Z range and its count, the lines' spacing and
// length, the chosen height, the cutting settings and the run's buttons.
Window {
    id: dialog
    objectName: "cutHeadHeightDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 560
    height: 540
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("切割头焦点调试")

    signal openWindow()
    signal closeWindow()
    signal openDialog(string file)

    onOpenWindow: {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        GroupBox {
            objectName: "group_zRange"
            title: qsTr("Z轴")
            Layout.fillWidth: true
            GridLayout {
                columns: 3
                columnSpacing: 6
                Label { text: qsTr("起始位置:") }
                TextField {
                    objectName: "field_startZ"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.startZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.startZ = v }
                }
                Button { objectName: "button_getStartZ"; text: qsTr("当前位置"); onClicked: cutHeadFocusDebug.getStartZ() }
                Label { text: qsTr("结束位置:") }
                TextField {
                    objectName: "field_endZ"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.endZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.endZ = v }
                }
                Button { objectName: "button_getEndZ"; text: qsTr("当前位置"); onClicked: cutHeadFocusDebug.getEndZ() }
                Label { text: qsTr("步长:") }
                TextField {
                    objectName: "field_stepZ"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.stepZ
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.stepZ = v }
                }
                Item { width: 1 }
                Label { text: qsTr("测试线数:") }
                TextField {
                    objectName: "field_testLineCount"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.testLineCount
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.testLineCount = Math.round(v) }
                }
                Button { objectName: "button_calcTestLineCount"; text: qsTr("计算"); onClicked: cutHeadFocusDebug.calcTestLineCount() }
            }
        }

        GroupBox {
            objectName: "group_testLine"
            title: qsTr("测试线")
            Layout.fillWidth: true
            GridLayout {
                columns: 4
                columnSpacing: 6
                Label { text: qsTr("延伸方向:") }
                RadioButton {
                    objectName: "radio_directionX"
                    text: "X+"
                    checked: cutHeadFocusDebug.testLineExtentDirection === 0
                    onClicked: cutHeadFocusDebug.testLineExtentDirection = 0
                }
                RadioButton {
                    objectName: "radio_directionY"
                    text: "Y+"
                    checked: cutHeadFocusDebug.testLineExtentDirection === 1
                    onClicked: cutHeadFocusDebug.testLineExtentDirection = 1
                }
                Item { width: 1 }
                Label { text: qsTr("移动间距:") }
                TextField {
                    objectName: "field_stepXY"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.stepXY
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.stepXY = v }
                }
                Label { text: qsTr("测试线长:") }
                TextField {
                    objectName: "field_testLineLen"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.testLineLen
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.testLineLen = v }
                }
                Label { text: qsTr("速度:") }
                TextField {
                    objectName: "field_lineSpeed"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.lineSpeed
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.lineSpeed = v }
                }
                Label { text: qsTr("加速度:") }
                TextField {
                    objectName: "field_lineAccelerate"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.lineAccelerate
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.lineAccelerate = v }
                }
                Label { text: qsTr("功率:") }
                TextField {
                    objectName: "field_power"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.power
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.power = Math.round(v) }
                }
                Label { text: qsTr("频率:") }
                TextField {
                    objectName: "field_freq"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.freq
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.freq = Math.round(v) }
                }
            }
        }

        GroupBox {
            objectName: "group_focus"
            title: qsTr("焦点")
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                columnSpacing: 6
                Label { text: qsTr("焦点位置:") }
                TextField {
                    objectName: "field_ZFCC"
                    Layout.preferredWidth: 110
                    text: cutHeadFocusDebug.ZFCC
                    onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) cutHeadFocusDebug.ZFCC = v }
                }
                Label { text: qsTr("焦点选择:") }
                ComboBox {
                    objectName: "combo_focusChoice"
                    Layout.preferredWidth: 180
                    model: Math.max(0, Math.min(cutHeadFocusDebug.testLineCount, 50))
                    displayText: currentIndex < 0 ? "" : qsTr("第%1条测试线").arg(currentIndex + 1)
                    delegate: ItemDelegate {
                        objectName: "item_focusChoice" + index
                        width: parent ? parent.width : 180
                        text: qsTr("第%1条测试线").arg(index + 1)
                    }
                    onActivated: cutHeadFocusDebug.getCutHeadHeight(index)
                }
            }
        }

        RowLayout {
            spacing: 6
            Button { objectName: "button_syncFocusAndSave"; text: qsTr("同步焦点并保存"); onClicked: cutHeadFocusDebug.syncFocusAndSave() }
            Button { objectName: "button_execute"; text: qsTr("执行"); onClicked: cutHeadFocusDebug.execute() }
            Button { objectName: "button_stop"; text: qsTr("停止"); onClicked: cutHeadFocusDebug.stop() }
            Button { objectName: "button_camera"; text: qsTr("相机"); onClicked: dialog.openDialog("VisionDialog.qml") }
        }
        Item { Layout.fillHeight: true }
    }
}
