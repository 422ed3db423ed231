import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Global switches. Every edit goes to globalParaManager; the boxes and fields
// show globalParameter, which takes the edits over only when they are saved.
Pane {
    id: root
    objectName: "globalParameterDialog"
    implicitWidth: 900
    enabled: globalParameter.ctrlEnable

    // key, label, hidden row
    readonly property var switches: [
        ["haveEmergencyStop", qsTr("启用急停"), false],
        ["noAllProcess", qsTr("全部加工"), false],
        ["blow", qsTr("加工吹气"), false],
        ["syncLocatorCut", qsTr("同步定位切割"), false],
        ["autoPullout", qsTr("加工完成自动出料"), false],
        ["noUseAxisZ", qsTr("不使用Z轴"), false],
        ["opticalGrating", qsTr("启用安全光栅"), false],
        ["syncLocatorFailePause", qsTr("同步定位失败暂停"), false],
        ["useVacuumTest", qsTr("真空吸附到位检测"), false],
        ["safetyDoorCheck", qsTr("启用安全门"), false],
        ["useOneMarkLocator", qsTr("单点定位"), false],
        ["beepOnCutFinished", qsTr("加工完成蜂鸣"), false],
        ["useVacuumAdsorb", qsTr("启用真空吸附"), false],
        ["showMsgOnCutFinished", qsTr("加工完成提示"), false],
        ["containMarkLocTime", qsTr("加工时间包含定位时间"), true],
        ["checkDriverAlarm", qsTr("检测驱动器报警"), false],
        ["noAutoLocAsRepeatCut", qsTr("重复加工不自动定位"), false],
        ["checkRotate", qsTr("检测旋转角度"), false],
        ["recogniseFailPullOut", qsTr("识别失败出料"), false],
        ["setMajorRcoType", qsTr("重复加工使用主识别方式"), false],
        ["checkMarkNumBeforeLoc", qsTr("计算前检查Mark点个数"), false],
        ["checkMarkLocBeforeCut", qsTr("加工前检查Mark点定位"), false],
        ["markPointBindMode", qsTr("定位点绑定模板"), false],
        ["bootLogin", qsTr("开软件前登录"), false],
        ["useIndepLayerPara", qsTr("独立图层参数"), true],
        ["useModifyStartPt", qsTr("修改封闭图形起点"), false]
    ]
    // key, label, integer, hidden row
    readonly property var numbers: [
        ["rotate", qsTr("最大旋转角度(°)"), false, false],
        ["maxPermitScale", qsTr("最大涨缩比(%)"), false, false],
        ["markLocatorMaxOffset", qsTr("单点定位最大偏移(mm)"), false, false],
        ["maxOffsetX", qsTr("X最大偏移(mm)"), false, false],
        ["maxOffsetY", qsTr("Y最大偏移(mm)"), false, false],
        ["offsetAngle", qsTr("起点角度(°)"), true, false],
        ["lowpassFreq", qsTr("低通频率(Hz)"), true, false],
        ["circleTolUm", qsTr("圆弧精度(µm)"), false, false],
        ["laserLagTimeUs", qsTr("激光延时(µs)"), true, true]
    ]

    // The keys of the numbers shown, in order.
    readonly property var shownNumbers: numbers.filter(function (n) { return !n[3] }).map(function (n) { return n[0] })

    function save() {
        globalParameter.isSave = true
        if (globalParameter.useBlockCutByLayer !== globalParaManager.useBlockCutByLayer)
            dataModelManger.setDataReadySucceed(false)
        if (globalParameter.mixCut && globalParaManager.syncLocatorCut) {
            messageBox.qmlWarning(qsTr("混合加工模式下不支持同步定位切割"))
            globalParaManager.syncLocatorCut = false
            globalParameter.isSave = false
        }
        globalParameter.saveSetup()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GroupBox {
            title: qsTr("全局开关")
            Layout.fillWidth: true
            GridLayout {
                anchors.fill: parent
                // The English captions are longer.
                columns: typeof userParaConfig !== "undefined" && userParaConfig.language === 0 ? 3 : 4
                Repeater {
                    model: root.switches
                    CheckBox {
                        objectName: "check_" + modelData[0]
                        text: modelData[1]
                        visible: !modelData[2]
                        checked: globalParameter[modelData[0]]
                        onToggled: globalParaManager[modelData[0]] = checked
                    }
                }
                CheckBox {
                    id: mixCutBox
                    objectName: "check_mixCut"
                    text: qsTr("混合加工")
                    // from axisCtrlMode 2 on the machine type decides mixed cutting
                    visible: hardwareConfig.axisCtrlMode < 2
                    checked: globalParameter.mixCut
                    onToggled: globalParaManager.mixCut = checked
                }
                CheckBox {
                    objectName: "check_useBlockCutByLayer"
                    text: qsTr("分块按层加工模式")
                    visible: mixCutBox.checked
                    checked: globalParameter.useBlockCutByLayer
                    onToggled: globalParaManager.useBlockCutByLayer = checked
                }
            }
        }

        GroupBox {
            title: qsTr("定位与加工参数")
            Layout.fillWidth: true
            // Three pairs of caption and field across; each column lines up.
            GridLayout {
                id: numberGrid
                anchors.fill: parent
                readonly property int pairs: 3
                columns: 2 * pairs + 1
                columnSpacing: 8
                Repeater {
                    model: root.numbers
                    Label {
                        readonly property int at: root.shownNumbers.indexOf(modelData[0])
                        visible: at >= 0
                        Layout.row: Math.floor(Math.max(0, at) / numberGrid.pairs)
                        Layout.column: 2 * (Math.max(0, at) % numberGrid.pairs)
                        Layout.leftMargin: Layout.column > 0 ? 12 : 0
                        text: modelData[1]
                    }
                }
                Repeater {
                    model: root.numbers
                    TextField {
                        readonly property int at: root.shownNumbers.indexOf(modelData[0])
                        objectName: "field_" + modelData[0]
                        visible: at >= 0
                        Layout.row: Math.floor(Math.max(0, at) / numberGrid.pairs)
                        Layout.column: 2 * (Math.max(0, at) % numberGrid.pairs) + 1
                        Layout.preferredWidth: 100
                        selectByMouse: true
                        text: globalParameter[modelData[0]]
                        onTextEdited: {
                            var value = modelData[2] ? parseInt(text) : parseFloat(text)
                            if (!isNaN(value))
                                globalParaManager[modelData[0]] = value
                        }
                    }
                }
                // The pairs keep to the left.
                Item {
                    Layout.row: 0
                    Layout.column: 2 * numberGrid.pairs
                    Layout.fillWidth: true
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "saveButton"
            text: qsTr("保存")
            Layout.alignment: Qt.AlignRight
            onClicked: root.save()
        }
    }
}
