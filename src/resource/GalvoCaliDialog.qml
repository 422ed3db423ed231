import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The galvo calibration: the grid and the test shape, the marking settings,
// the run's buttons, the correction file buttons, the message list and the
// point table.
Window {
    id: dialog
    objectName: "galvoCaliDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 980
    height: 690
    // Fixed, and 690 + a title bar fits the smallest screen (728).
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("振镜校正")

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
        preferences.userParaConfigInit()
        if (visible)
            galvoCalib.fieldSize = Math.max(galvoParameter.maxBlockWidth, galvoParameter.maxBlockHeight)
    }

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    // "3 X 3" to "51 X 51" in steps of two.
    readonly property var gridChoices: {
        var list = []
        for (var n = 3; n <= 51; n += 2)
            list.push(n + " X " + n)
        return list
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        ColumnLayout {
            Layout.fillHeight: true
            Layout.preferredWidth: 380
            Layout.maximumWidth: 380
            spacing: 6

            GroupBox {
                objectName: "group_galvoCaliGrid"
                title: qsTr("测试点")
                Layout.fillWidth: true
                GridLayout {
                    columns: 2
                    columnSpacing: 6
                    Label { text: qsTr("阵列:") }
                    ComboBox {
                        objectName: "combo_array"
                        Layout.preferredWidth: 150
                        model: dialog.gridChoices
                        Component.onCompleted: {
                            var i = dialog.gridChoices.indexOf(galvoCalib.array)
                            currentIndex = i >= 0 ? i : 0
                            galvoCalib.array = currentText
                        }
                        onActivated: galvoCalib.array = currentText
                    }
                    Label { text: qsTr("振镜范围:") }
                    TextField {
                        objectName: "field_fieldSize"
                        Layout.preferredWidth: 150
                        readOnly: true
                        text: galvoCalib.fieldSize.toFixed(3)
                    }
                    Label { text: qsTr("图形尺寸:") }
                    TextField {
                        objectName: "field_testShapeSize"
                        Layout.preferredWidth: 150
                        text: galvoCalib.testShapeSize
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) galvoCalib.testShapeSize = v }
                    }
                    Label { text: qsTr("允许偏差:") }
                    TextField {
                        objectName: "field_caliValue"
                        Layout.preferredWidth: 150
                        text: galvoCalib.caliValue
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) galvoCalib.caliValue = v }
                    }
                }
            }

            GroupBox {
                objectName: "group_galvoCaliShape"
                title: qsTr("测试图形")
                Layout.fillWidth: true
                RowLayout {
                    ButtonGroup { id: shapeGroup }
                    Repeater {
                        model: [qsTr("圆"), qsTr("十字"), qsTr("实心圆")]
                        RadioButton {
                            objectName: "radio_testShape" + index
                            text: modelData
                            ButtonGroup.group: shapeGroup
                            checked: galvoCalib.testShape === index
                            onClicked: galvoCalib.testShape = index
                        }
                    }
                }
            }

            GroupBox {
                objectName: "group_galvoCaliOptions"
                title: qsTr("选项")
                Layout.fillWidth: true
                ColumnLayout {
                    CheckBox {
                        objectName: "check_autoCali"
                        text: qsTr("自动校正")
                        checked: galvoCalib.autoCali
                        onClicked: galvoCalib.autoCali = checked
                    }
                    CheckBox {
                        objectName: "check_relZero"
                        text: qsTr("以相对零点为基准")
                        checked: galvoCalib.relZero
                        onClicked: galvoCalib.relZero = checked
                    }
                    CheckBox {
                        objectName: "check_skipScan"
                        text: qsTr("跳过扫描")
                        checked: galvoCalib.skipScan
                        onClicked: galvoCalib.skipScan = checked
                    }
                }
            }

            GroupBox {
                objectName: "group_galvoCaliLaser"
                title: qsTr("标刻参数")
                Layout.fillWidth: true
                GridLayout {
                    columns: 2
                    columnSpacing: 6
                    Label { text: qsTr("速度(mm/s):") }
                    TextField {
                        objectName: "field_markSpeed"
                        Layout.preferredWidth: 150
                        text: galvoCalib.markSpeed
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) galvoCalib.markSpeed = v }
                    }
                    Label { text: qsTr("频率(kHz):") }
                    TextField {
                        objectName: "field_freq"
                        Layout.preferredWidth: 150
                        text: galvoCalib.freq
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) galvoCalib.freq = v }
                    }
                    Label { text: qsTr("功率(%):") }
                    TextField {
                        objectName: "field_power"
                        Layout.preferredWidth: 150
                        text: galvoCalib.power
                        onEditingFinished: { var v = dialog.number(text); if (!isNaN(v)) galvoCalib.power = v }
                    }
                }
            }

            GridLayout {
                columns: 3
                columnSpacing: 6
                rowSpacing: 4
                Button {
                    objectName: "button_execute"
                    text: qsTr("执行")
                    Layout.fillWidth: true
                    onClicked: { galvoCalib.saveSetup(); galvoCalib.execute() }
                }
                Button { objectName: "button_stop"; text: qsTr("停止"); Layout.fillWidth: true; onClicked: galvoCalib.stop() }
                Button {
                    objectName: "button_pause"
                    Layout.fillWidth: true
                    enabled: galvoCalib.pausedEnable
                    text: galvoCalib.paused ? qsTr("继续") : qsTr("暂停")
                    onClicked: {
                        var pausing = !galvoCalib.paused
                        galvoCalib.paused = pausing
                        galvoCalib.isExecute = !pausing
                    }
                }
                Button { objectName: "button_moveToSel"; text: qsTr("移到选择项"); Layout.fillWidth: true; onClicked: galvoCalib.moveToSel() }
                Button { objectName: "button_manualRecog"; text: qsTr("识别"); Layout.fillWidth: true; onClicked: galvoCalib.manualRecog() }
                Button { objectName: "button_camera"; text: qsTr("相机"); Layout.fillWidth: true; onClicked: dialog.openDialog("VisionDialog.qml") }
            }
            Item { Layout.fillHeight: true }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6

            Rectangle {
                objectName: "frame_galvoCaliMessages"
                Layout.fillWidth: true
                Layout.preferredHeight: 170
                color: "white"
                border.color: "#b0b0b0"
                ListView {
                    id: messages
                    objectName: "list_galvoCaliInfo"
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    model: listViewModel
                    onCountChanged: positionViewAtEnd()
                    delegate: RowLayout {
                        width: messages.width
                        Label { Layout.fillWidth: true; text: strInfo; color: strColor; elide: Text.ElideRight }
                        Label { text: strStart; color: "green" }
                    }
                }
            }

            RowLayout {
                objectName: "row_galvoCaliHeader"
                Layout.fillWidth: true
                Repeater {
                    model: [qsTr("序号"), qsTr("理论坐标"), qsTr("实际坐标"), qsTr("偏移量")]
                    Label {
                        objectName: "label_galvoCaliColumn" + index
                        Layout.preferredWidth: index === 0 ? 50 : 150
                        text: modelData
                        font.bold: true
                    }
                }
            }
            Rectangle {
                objectName: "frame_galvoCaliTable"
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "white"
                border.color: "#b0b0b0"
                ListView {
                    id: table
                    objectName: "table_galvoCali"
                    anchors.fill: parent
                    anchors.margins: 2
                    clip: true
                    model: tableViewModel
                    currentIndex: galvoCalib.currentIndex
                    highlight: Rectangle { color: "#cde"; visible: galvoCalib.bRet || table.currentIndex === galvoCalib.selectIndex }
                    Component.onCompleted: galvoCalib.initTableData()
                    delegate: Item {
                        objectName: "row_galvoCali" + index
                        width: table.width
                        height: 22
                        RowLayout {
                            anchors.fill: parent
                            Label { Layout.preferredWidth: 50; text: No; color: strColor }
                            Label { Layout.preferredWidth: 150; text: theory; color: strColor }
                            Label { Layout.preferredWidth: 150; text: actual; color: strColor }
                            Label { Layout.preferredWidth: 150; text: offset; color: strColor }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { table.currentIndex = index; galvoCalib.selectIndex = index }
                            onDoubleClicked: { galvoCalib.selectIndex = index; galvoCalib.moveToSel() }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Button { objectName: "button_makeCorFile"; text: qsTr("生成校正文件"); Layout.fillWidth: true; onClicked: galvoCalib.makeCorFile() }
                Button { objectName: "button_applyNewFile"; text: qsTr("应用新生成校正文件"); Layout.fillWidth: true; onClicked: galvoCalib.applyNewFile() }
                Button { objectName: "button_exit"; text: qsTr("退出"); Layout.preferredWidth: 100; onClicked: dialog.close() }
            }
        }
    }
}
