import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The two-axis flying page: the values of fly2DCutPara, edited into
// fly2DCutParaManager; fly2DCutPara takes them over only when saved.
Pane {
    id: root
    objectName: "fly2DCutDialog"
    readonly property string title: qsTr("二维飞行")
    enabled: processAction.enableProcessBtnCtrl

    // key, label, unit, integer; flyProcDesVel is fixed in flying mode 0.
    readonly property var numbers: [
        ["flyProcDesVel", qsTr("飞行加工速度:"), "mm/s", false],
        ["flyJumpDesVel", qsTr("平台最大速度:"), "mm/s", false],
        ["flyMaxInterpAcc", qsTr("最大加速度:"), "", false],
        ["galvoFollowTimeUs", qsTr("振镜跟随时间:"), "us", true],
        ["scannerSize", qsTr("振镜飞行区域:"), "mm", false],
        ["blockSize", qsTr("振镜有效区域:"), "mm", false],
        ["fillDist", qsTr("填充间距:"), "mm", false],
        ["fillLength", qsTr("填充长度:"), "mm", false]
    ]
    readonly property var switches: [
        ["writeDebugData", qsTr("写调试数据")],
        ["multiLayerSyncPlan", qsTr("多层同步规划")]
    ]
    readonly property var modes: [qsTr("无限视野"), qsTr("无限视野2"), qsTr("智能填充"), qsTr("环类填充"),
                                  qsTr("交叉填充")]
    readonly property var allPaths: [qsTr("回字"), qsTr("弓字"), qsTr("单向"), qsTr("邻近")]
    // The mode shown: the stored one, or the operator's choice since.
    readonly property int workMode: modeBox.currentIndex
    readonly property bool fieldsEnabled: fly2DCutPara.enableBtnCtrl

    // The simulation's waits handle events: started from the click itself it
    // would run inside the button's mouse delivery, and every later click
    // ("模拟停止" too) would go to this button.
    function traceSelection() {
        fly2DCutPara.testRed()
    }

    function chooseMode(mode) {
        fly2DCutParaManager.flyScanWorkMode = mode
        // Modes 1 and 3 fly only the closed paths.
        if ((mode === 1 || mode === 3) && (fly2DCutParaManager.flyPathType > 1 || fly2DCutPara.flyPathType > 1)) {
            fly2DCutPara.flyPathType = 0
            fly2DCutParaManager.flyPathType = 0
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        GridLayout {
            columns: 4
            columnSpacing: 12
            rowSpacing: 8

            Repeater {
                model: root.numbers
                Label {
                    Layout.row: Math.floor(index / 2)
                    Layout.column: (index % 2) * 2
                    text: modelData[1]
                }
            }
            Repeater {
                model: root.numbers
                RowLayout {
                    Layout.row: Math.floor(index / 2)
                    Layout.column: (index % 2) * 2 + 1
                    TextField {
                        objectName: "field2D_" + modelData[0]
                        Layout.preferredWidth: 100
                        selectByMouse: true
                        enabled: root.fieldsEnabled && (modelData[0] !== "flyProcDesVel" || root.workMode !== 0)
                        text: fly2DCutPara[modelData[0]]
                        onTextEdited: {
                            var value = modelData[3] ? parseInt(text) : parseFloat(text)
                            if (!isNaN(value))
                                fly2DCutParaManager[modelData[0]] = value
                        }
                    }
                    Label {
                        text: modelData[2]
                        Layout.preferredWidth: Math.max(36, implicitWidth)
                    }
                }
            }

            Label {
                Layout.row: 4
                Layout.column: 0
                text: qsTr("飞行模式:")
            }
            FittedComboBox {
                id: modeBox
                objectName: "combo_flyScanWorkMode"
                Layout.row: 4
                Layout.column: 1
                minimumWidth: 140
                enabled: root.fieldsEnabled
                model: root.modes
                currentIndex: fly2DCutPara.flyScanWorkMode
                onActivated: root.chooseMode(index)
            }
            Label {
                Layout.row: 4
                Layout.column: 2
                objectName: "label_flyPathType"
                visible: root.workMode === 0 || root.workMode === 1
                text: qsTr("飞行路径:")
            }
            ComboBox {
                id: pathBox
                objectName: "combo_flyPathType"
                Layout.row: 4
                Layout.column: 3
                Layout.preferredWidth: 140
                visible: root.workMode === 0 || root.workMode === 1
                enabled: root.fieldsEnabled
                model: root.workMode === 1 || root.workMode === 3 ? root.allPaths.slice(0, 2) : root.allPaths
                currentIndex: fly2DCutPara.flyPathType
                // A new list resets the choice: show the path type again.
                onModelChanged: currentIndex = Qt.binding(function() { return fly2DCutPara.flyPathType })
                onActivated: fly2DCutParaManager.flyPathType = index
            }

            Repeater {
                model: root.switches
                CheckBox {
                    objectName: "check2D_" + modelData[0]
                    Layout.row: 5
                    Layout.column: index * 2
                    Layout.columnSpan: 2
                    text: modelData[1]
                    enabled: root.fieldsEnabled
                    checked: fly2DCutPara[modelData[0]]
                    onClicked: fly2DCutParaManager[modelData[0]] = checked
                }
            }
        }

        // Data preparation, planning and the red-light test of the selection.
        RowLayout {
            Button {
                objectName: "fly2DGetDataButton"
                text: qsTr("获取数据")
                onClicked: fly2DCutPara.getData()
            }
            Button {
                objectName: "fly2DReadyDataButton"
                text: qsTr("数据规划")
                enabled: fly2DCutPara.readyDataBtnCtrl && !globalParameter.mixCut
                onClicked: fly2DCutPara.readyData()
            }
            Button {
                objectName: "fly2DTestRedButton"
                text: qsTr("红光模拟")
                onClicked: Qt.callLater(root.traceSelection)
            }
            Button {
                objectName: "fly2DTestRedStopButton"
                text: qsTr("模拟停止")
                onClicked: fly2DCutPara.testRedStop()
            }
            Button {
                objectName: "fly2DRedLightButton"
                // The pilot laser is off until switched on here.
                property bool lightOn: false
                text: lightOn ? qsTr("红光关") : qsTr("红光开")
                onClicked: {
                    lightOn = !lightOn
                    fly2DCutPara.redLightStatus = lightOn
                    fly2DCutPara.redLight()
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "fly2DDefaultButton"
            text: qsTr("默认")
            onClicked: fly2DCutPara.onUseDefaultPara()
        }
    }
}
