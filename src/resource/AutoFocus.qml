import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The automatic laser focus: the Z range and its count, the stepping, the
// pattern, the chosen focus, the run's buttons and its message list.
Window {
    id: dialog
    objectName: "autoFocusDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 860
    height: 560
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("自动对焦")

    signal openWindow()
    signal closeWindow()
    signal openDialog(string file)

    onOpenWindow: {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()
    onVisibleChanged: {
        if (visible)
            autoFocus.clearInfo()
        else
            autoFocus.stopAutoFocus()
    }

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ColumnLayout {
            Layout.fillHeight: true
            Layout.fillWidth: false
            Layout.preferredWidth: 430
            Layout.maximumWidth: 430
            spacing: 6

            // The direction and the shape are two separate choices.
            ButtonGroup { id: directionGroup }
            ButtonGroup { id: shapeGroup }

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
                        text: autoFocus.startZ
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.startZ = v }
                    }
                    Button { objectName: "button_getStartZ"; text: qsTr("当前位置"); onClicked: autoFocus.getStartZ() }
                    Label { text: qsTr("结束位置:") }
                    TextField {
                        objectName: "field_endZ"
                        Layout.preferredWidth: 110
                        text: autoFocus.endZ
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.endZ = v }
                    }
                    Button { objectName: "button_getEndZ"; text: qsTr("当前位置"); onClicked: autoFocus.getEndZ() }
                    Label { text: qsTr("步长:") }
                    TextField {
                        objectName: "field_stepZ"
                        Layout.preferredWidth: 110
                        text: autoFocus.stepZ
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.stepZ = v }
                    }
                    Item { width: 1 }
                    Label { text: qsTr("测试线数:") }
                    TextField {
                        objectName: "field_testLineCount"
                        Layout.preferredWidth: 110
                        text: autoFocus.testLineCount
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.testLineCount = Math.round(v) }
                    }
                    Button { objectName: "button_calcTestLineCount"; text: qsTr("计算"); onClicked: autoFocus.calcTestLineCount() }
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
                        ButtonGroup.group: directionGroup
                        text: "X+"
                        checked: autoFocus.testLineExtentDirection === 0
                        onClicked: autoFocus.testLineExtentDirection = 0
                    }
                    RadioButton {
                        objectName: "radio_directionY"
                        ButtonGroup.group: directionGroup
                        text: "Y+"
                        checked: autoFocus.testLineExtentDirection === 1
                        onClicked: autoFocus.testLineExtentDirection = 1
                    }
                    Item { width: 1 }
                    Label { text: qsTr("XY步长:") }
                    TextField {
                        objectName: "field_stepXY"
                        Layout.preferredWidth: 110
                        Layout.columnSpan: 3
                        text: autoFocus.stepXY
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.stepXY = v }
                    }
                    Label { text: qsTr("测试线长度:") }
                    TextField {
                        objectName: "field_testLineLen"
                        Layout.preferredWidth: 110
                        Layout.columnSpan: 3
                        text: autoFocus.testLineLen
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.testLineLen = v }
                    }
                    Label { text: qsTr("形状:") }
                    RadioButton {
                        objectName: "radio_shapeSquare"
                        ButtonGroup.group: shapeGroup
                        text: qsTr("方形")
                        checked: autoFocus.testShape === 0
                        onClicked: autoFocus.testShape = 0
                    }
                    RadioButton {
                        objectName: "radio_shapeCross"
                        ButtonGroup.group: shapeGroup
                        text: qsTr("十字架")
                        checked: autoFocus.testShape === 1
                        onClicked: autoFocus.testShape = 1
                    }
                    RadioButton {
                        objectName: "radio_shapeLine"
                        ButtonGroup.group: shapeGroup
                        text: qsTr("线段")
                        checked: autoFocus.testShape === 2
                        onClicked: autoFocus.testShape = 2
                    }
                    CheckBox {
                        objectName: "check_manualFocus"
                        text: qsTr("手动")
                        checked: autoFocus.manualFocus
                        onToggled: autoFocus.manualFocus = checked
                    }
                    ComboBox {
                        objectName: "combo_autoFocusMode"
                        Layout.columnSpan: 3
                        Layout.preferredWidth: 180
                        model: [qsTr("普通模式"), qsTr("高级模式")]
                        currentIndex: autoFocus.autoFocusMode
                        onActivated: autoFocus.autoFocusMode = index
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
                        text: autoFocus.ZFCC
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) autoFocus.ZFCC = v }
                    }
                    Label { text: qsTr("焦点选择:") }
                    ComboBox {
                        objectName: "combo_focusChoice"
                        Layout.preferredWidth: 180
                        model: Math.max(0, Math.min(autoFocus.testLineCount, 50))
                        displayText: currentIndex < 0 ? "" : qsTr("第%1个测试点").arg(currentIndex + 1)
                        delegate: ItemDelegate {
                            objectName: "item_focusChoice" + index
                            width: parent ? parent.width : 180
                            text: qsTr("第%1个测试点").arg(index + 1)
                        }
                        onActivated: autoFocus.getZFCC(index)
                    }
                }
            }

            RowLayout {
                spacing: 6
                Button { objectName: "button_syncFocusAndSave"; text: qsTr("同步焦点并保存"); onClicked: autoFocus.syncFocusAndSave() }
                Button { objectName: "button_execAutoFocus"; text: qsTr("执行"); onClicked: autoFocus.execAutoFocus() }
                Button { objectName: "button_stopAutoFocus"; text: qsTr("停止"); onClicked: autoFocus.stopAutoFocus() }
                Button { objectName: "button_camera"; text: qsTr("相机"); onClicked: dialog.openDialog("VisionDialog.qml") }
            }
            Item { Layout.fillHeight: true }
        }

        Rectangle {
            objectName: "frame_autoFocusMessages"
            Layout.fillWidth: true
            Layout.minimumWidth: 300
            Layout.fillHeight: true
            color: "white"
            border.color: "#b0b0b0"
            ListView {
                id: messages
                objectName: "list_autoFocusMessages"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                model: autoFocusListModel
                onCountChanged: positionViewAtEnd()
                delegate: Item {
                    width: messages.width
                    height: 22
                    Text {
                        anchors.left: parent.left
                        anchors.right: status.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.Info
                        color: model.Color.length > 0 ? model.Color : "black"
                        elide: Text.ElideRight
                    }
                    Text {
                        id: status
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.Start
                        color: "green"
                    }
                }
            }
        }
    }
}
