import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The platform calibration: the grid, the run's controls and its messages
// and point table.
Pane {
    id: root
    objectName: "platformCaliDialog"
    implicitWidth: 679
    // 720 high would not fit the smallest screen (728 with the title bar).
    implicitHeight: 698

    readonly property string title: qsTr("2D校正")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    Connections {
        target: typeof processAction !== "undefined" ? processAction : null
        ignoreUnknownSignals: true
        function onProcess() { root.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GroupBox {
            objectName: "group_platformCaliPara"
            title: qsTr("平台校正参数")
            Layout.fillWidth: true
            GridLayout {
                columns: 7
                columnSpacing: 6
                Label { text: qsTr("基准坐标X:") }
                TextField {
                    objectName: "field_basePosX"
                    Layout.preferredWidth: 90
                    text: platformCalibration.basePosX
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.basePosX = v }
                }
                Button { objectName: "button_getPos"; text: qsTr("获取"); onClicked: platformCalibration.getPos() }
                Label { text: qsTr("列:") }
                TextField {
                    objectName: "field_cols"
                    Layout.preferredWidth: 60
                    text: platformCalibration.cols
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.cols = v }
                }
                Label { text: qsTr("列间距:") }
                TextField {
                    objectName: "field_stepX"
                    Layout.preferredWidth: 70
                    text: platformCalibration.stepX
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.stepX = v }
                }
                Label { text: qsTr("基准坐标Y:") }
                TextField {
                    objectName: "field_basePosY"
                    Layout.preferredWidth: 90
                    text: platformCalibration.basePosY
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.basePosY = v }
                }
                Button { objectName: "button_moveToPos"; text: qsTr("移动"); onClicked: platformCalibration.moveToPos() }
                Label { text: qsTr("行:") }
                TextField {
                    objectName: "field_rows"
                    Layout.preferredWidth: 60
                    text: platformCalibration.rows
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.rows = v }
                }
                Label { text: qsTr("行间距:") }
                TextField {
                    objectName: "field_stepY"
                    Layout.preferredWidth: 70
                    text: platformCalibration.stepY
                    onEditingFinished: { var v = root.number(text); if (!isNaN(v)) platformCalibration.stepY = v }
                }
            }
        }

        GroupBox {
            objectName: "group_platformCaliAction"
            title: qsTr("操作")
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Button { objectName: "button_execute"; text: qsTr("执行"); onClicked: platformCalibration.execute() }
                Button { objectName: "button_stop"; text: qsTr("停止"); onClicked: platformCalibration.stop() }
                Button {
                    objectName: "button_pause"
                    enabled: platformCalibration.pausedEnable
                    text: platformCalibration.paused ? qsTr("继续") : qsTr("暂停")
                    onClicked: {
                        var pausing = !platformCalibration.paused
                        platformCalibration.paused = pausing
                        platformCalibration.isExecute = !pausing
                    }
                }
                Button { objectName: "button_moveToSel"; text: qsTr("移到选择项"); onClicked: platformCalibration.moveToSel() }
                Button { objectName: "button_manualRecog"; text: qsTr("识别"); onClicked: platformCalibration.manualRecog() }
            }
        }

        GroupBox {
            objectName: "group_platformCaliResult"
            title: qsTr("结果")
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                anchors.fill: parent
                ListView {
                    objectName: "list_platformCaliInfo"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 90
                    clip: true
                    model: platCaliListModel
                    delegate: Label { text: strInfo; color: strColor }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Repeater {
                        model: [qsTr("序号"), qsTr("理论坐标"), qsTr("实际坐标"), qsTr("偏移量")]
                        Label { Layout.preferredWidth: index === 0 ? 60 : 190; text: modelData; font.bold: true }
                    }
                }
                ListView {
                    id: table
                    objectName: "table_platformCali"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: platformCaliModel
                    currentIndex: platformCalibration.currentIndex
                    highlight: Rectangle { color: "#cde" }
                    Component.onCompleted: platformCalibration.initTableData()
                    delegate: Item {
                        objectName: "row_platformCali" + index
                        width: table.width
                        height: 22
                        RowLayout {
                            anchors.fill: parent
                            Label { Layout.preferredWidth: 60; text: No; color: strColor }
                            Label { Layout.preferredWidth: 190; text: theory; color: strColor }
                            Label { Layout.preferredWidth: 190; text: actual; color: strColor }
                            Label { Layout.preferredWidth: 190; text: offset; color: strColor }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { table.currentIndex = index; platformCalibration.selectIndex = index }
                            onDoubleClicked: { platformCalibration.selectIndex = index; platformCalibration.moveToSel() }
                        }
                    }
                }
            }
        }

        // The measured grid goes to a file; nothing applies a platform
        // correction yet, so those two stay disabled.
        RowLayout {
            spacing: 6
            Button { objectName: "button_makeCaliFile"; text: qsTr("生成校正文件"); onClicked: platformCalibration.makeCaliFile() }
            Button { objectName: "button_applyCaliFile"; text: qsTr("应用校正文件"); enabled: false }
            CheckBox { objectName: "check_use2DCali"; text: qsTr("使用二维校正"); enabled: false }
        }
    }
}
