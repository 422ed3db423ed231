import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Hardware configuration: machine type, axes and functions, and the IO map.
// Boxes and fields show hardwareConfig and write hardwareConfigManager, which
// hardwareConfig takes over only when saved; showing or hiding the dialog
// reloads the stored group, dropping unsaved edits. The IO rows show the
// manager's map (equal to the stored one after every load), so a port just
// given to one function leaves the other rows' choices at once.
Pane {
    id: root
    objectName: "hardwareConfigDialog"
    readonly property string title: qsTr("系统配置")
    implicitWidth: 960
    implicitHeight: 680

    readonly property int portCount: 16
    // The machine type being edited drives what the dialog offers.
    readonly property int machineType: hardwareConfigManager.axisCtrlMode

    property var inputPorts: []
    property var inputLevels: []
    property var outputPorts: []

    function refreshPorts() {
        inputPorts = hardwareConfigManager.gpioInput
        inputLevels = hardwareConfigManager.gpioInputlevel
        outputPorts = hardwareConfigManager.gpioOutput
    }

    // "无", then every port of the card that no other named function holds. A
    // stored number that is no port of the card is listed as it stands, so the
    // row shows what the map says; it never indexes anything here.
    function portChoices(ports, functionCount, row) {
        var held = []
        for (var p = 0; p < portCount; ++p)
            held.push(false)
        for (var j = 0; j < functionCount && j < ports.length; ++j) {
            var port = ports[j]
            if (j !== row && port >= 0 && port < portCount)
                held[port] = true
        }
        var choices = [{ text: qsTr("无"), value: -1 }]
        for (var k = 0; k < portCount; ++k) {
            if (!held[k])
                choices.push({ text: String(k), value: k })
        }
        var own = row < ports.length ? ports[row] : -1
        if (own !== -1 && !(own >= 0 && own < portCount))
            choices.push({ text: String(own), value: own })
        return choices
    }

    // One element of a manager's list; the manager signals the list.
    function setElement(key, row, value) {
        var list = hardwareConfigManager[key]
        if (row < 0 || row >= list.length)
            return
        list[row] = value
        hardwareConfigManager[key] = list
    }

    function setMachineType(type) {
        hardwareConfigManager.axisCtrlMode = type
        globalParaManager.mixCut = (type === 3 || type === 5)
        hardwareConfigManager.haveCCDAxis = (type === 1 || type === 2) ? hardwareConfig.haveCCDAxis : false
        if (type !== 0 && type !== 5) {
            hardwareConfigManager.useDoubleHeadCut = false
            capParaManager.workMode = 0
        }
    }

    function save() {
        hardwareConfig.saveSetup()
        statusIO.updateIO()
        globalParameter.isSave = false
        globalParameter.saveSetup()
        capPara.isSave = false
        capPara.saveSetup()
        if (motorParameter.hardwareCheck())
            motorParameter.mccInit()
    }

    onVisibleChanged: preferences.hardwareConfigInit()
    Component.onCompleted: refreshPorts()

    Connections {
        target: hardwareConfig
        function onGpioInputChanged() { root.refreshPorts() }
        function onGpioOutputChanged() { root.refreshPorts() }
        function onGpioInputlevelChanged() { root.refreshPorts() }
    }
    Connections {
        target: hardwareConfigManager
        function onGpioInputChanged() { root.refreshPorts() }
        function onGpioOutputChanged() { root.refreshPorts() }
        function onGpioInputlevelChanged() { root.refreshPorts() }
    }

    // key, label, offered
    readonly property var switches: [
        ["haveAxisZ", qsTr("有Z轴"), true],
        ["haveAxisZ2", qsTr("有Z2轴"), machineType === 1 && hardwareConfigManager.haveCCDAxis],
        ["supportFlyCut", qsTr("飞行功能"), true],
        ["haveCCDAxis", qsTr("双平台有独立相机轴"), machineType === 1 || machineType === 2],
        ["haveQRCode", qsTr("二维码功能"), true],
        ["scanCode", qsTr("扫码枪功能"), true],
        ["highAndLowPowerMirror", qsTr("双相机高低倍镜识别"), true],
        ["useDoubleLaser", qsTr("双激光器"), true],
        ["doublePlatHaveMatrialCheck", qsTr("双平台独立有料检测"), machineType === 2],
        ["rightInLeftOut", qsTr("右进左出"), machineType !== 1 && machineType !== 4],
        ["enableMixCut", qsTr("混合加工"), machineType === 2],
        ["haveAxisW", qsTr("启用拉料"), machineType === 0 || machineType === 3 || machineType === 5],
        ["plcPullMatrial", qsTr("卷对卷PLC拉料"), machineType !== 1 && machineType !== 4],
        ["checkKnifeDownUpInplace", qsTr("裁刀到位检测"), machineType === 2],
        ["useDoubleHeadCut", qsTr("双头切割"), machineType === 0 || machineType === 5]
    ]
    // key, label, choices, offered
    readonly property var choices: [
        ["newPowerCheckMode", qsTr("功率测量类型"), [qsTr("板卡自有方式"), qsTr("彩煌串口")], true],
        ["havePowerLight", qsTr("相机光源"), [qsTr("板卡控制"), qsTr("串口控制")], true],
        ["lengCutType", qsTr("长板加工类型"), [qsTr("软件生成定位点"), qsTr("图纸自带定位点")],
         machineType === 2 && !hardwareConfigManager.plcPullMatrial],
        ["galvoType", qsTr("振镜协议"), ["XY2-100", "VK2-100"], true]
    ]
    // key, label, kind ("int", "double", "text"), offered
    readonly property var fields: [
        ["axisCtrlAnalogVolt", qsTr("模拟量通道"), "int", true],
        ["maxAnalogVolt", qsTr("模拟量最大值"), "double", true],
        ["returnHomeTimeOut", qsTr("回零超时退出等待时间"), "int", true],
        ["titel", qsTr("定制标题"), "text", true],
        ["timeOutChangeOperater", qsTr("无人操作软件权限降级"), "text", false]
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TabBar {
            id: tabs
            objectName: "tabs"
            Layout.fillWidth: true
            TabButton { text: qsTr("硬件配置") }
            TabButton { objectName: "inputTab"; text: qsTr("通用输入") }
            TabButton { objectName: "outputTab"; text: qsTr("通用输出") }
            TabButton { text: qsTr("扩展输入") }
            TabButton { text: qsTr("扩展输出") }
        }

        StackLayout {
            currentIndex: tabs.currentIndex
            Layout.fillWidth: true
            Layout.fillHeight: true

            // 硬件配置
            ColumnLayout {
                spacing: 8
                RowLayout {
                    Label { text: qsTr("机器类型") }
                    ComboBox {
                        id: typeBox
                        objectName: "combo_axisCtrlMode"
                        Layout.preferredWidth: 160
                        model: [qsTr("机器类型1"), qsTr("机器类型2"), qsTr("机器类型3"),
                                qsTr("机器类型4"), qsTr("机器类型5"), qsTr("机器类型6")]
                        currentIndex: hardwareConfig.axisCtrlMode
                        onActivated: root.setMachineType(currentIndex)
                    }
                }
                Label {
                    objectName: "machineTypeNote"
                    text: qsTr("机器类型1: 标准单平台X,Y,Z;") + "\n"
                          + qsTr("机器类型2: 双平台X,Y,Z,W->Y2;") + "\n"
                          + qsTr("机器类型3: 单平台双振镜,Z,W拉料,X2,Y2->Z1,Z2;") + "\n"
                          + qsTr("机器类型4: W拉料,单平台单振镜加切割头;") + "\n"
                          + qsTr("机器类型5: 双振镜四平台切割;") + "\n"
                          + qsTr("机器类型6: W拉料,单平台混合加工;")
                }
                GridLayout {
                    columns: 4
                    Layout.fillWidth: true
                    Repeater {
                        model: root.switches
                        CheckBox {
                            objectName: "check_" + modelData[0]
                            text: modelData[1]
                            visible: modelData[2]
                            checked: hardwareConfig[modelData[0]]
                            onToggled: hardwareConfigManager[modelData[0]] = checked
                        }
                    }
                }
                GridLayout {
                    columns: 4
                    Layout.fillWidth: true
                    Repeater {
                        model: root.choices
                        RowLayout {
                            visible: modelData[3]
                            Layout.columnSpan: 2
                            Label {
                                text: modelData[1]
                                Layout.preferredWidth: Math.max(150, implicitWidth)
                            }
                            ComboBox {
                                objectName: "combo_" + modelData[0]
                                Layout.preferredWidth: 160
                                model: modelData[2]
                                currentIndex: hardwareConfig[modelData[0]]
                                onActivated: hardwareConfigManager[modelData[0]] = currentIndex
                            }
                        }
                    }
                    Repeater {
                        model: root.fields
                        RowLayout {
                            visible: modelData[3]
                            Layout.columnSpan: 2
                            Label {
                                text: modelData[1]
                                Layout.preferredWidth: Math.max(150, implicitWidth)
                            }
                            TextField {
                                objectName: "field_" + modelData[0]
                                Layout.preferredWidth: 160
                                selectByMouse: true
                                text: hardwareConfig[modelData[0]]
                                onTextEdited: {
                                    if (modelData[2] === "text") {
                                        hardwareConfigManager[modelData[0]] = text
                                        return
                                    }
                                    var value = modelData[2] === "int" ? parseInt(text) : parseFloat(text)
                                    if (!isNaN(value))
                                        hardwareConfigManager[modelData[0]] = value
                                }
                            }
                        }
                    }
                }
                Label {
                    text: qsTr("修改振镜协议后需要断电重启板卡和重新打开软件！")
                    color: "red"
                }
                Item { Layout.fillHeight: true }
            }

            // 通用输入
            ScrollView {
                clip: true
                ColumnLayout {
                    Repeater {
                        model: hardwareConfig.inputIONameList
                        RowLayout {
                            readonly property int row: index
                            Label {
                                text: qsTranslate("CHardwareConfig", modelData)
                                Layout.preferredWidth: Math.max(150, implicitWidth)
                            }
                            ComboBox {
                                objectName: "inPort_" + row
                                Layout.preferredWidth: 100
                                textRole: "text"
                                valueRole: "value"
                                model: root.portChoices(root.inputPorts, hardwareConfig.inputIONameList.length, row)
                                function showPort() {
                                    currentIndex = indexOfValue(row < root.inputPorts.length ? root.inputPorts[row] : -1)
                                }
                                onModelChanged: showPort()
                                Component.onCompleted: showPort()
                                onActivated: root.setElement("gpioInput", row, currentValue)
                            }
                            ComboBox {
                                objectName: "inLevel_" + row
                                Layout.preferredWidth: 100
                                model: [qsTr("高电平"), qsTr("低电平")]
                                currentIndex: root.inputLevels[row] === 0 ? 1 : 0
                                onActivated: root.setElement("gpioInputlevel", row, currentIndex === 0 ? 1 : 0)
                            }
                        }
                    }
                }
            }

            // 通用输出
            ScrollView {
                clip: true
                ColumnLayout {
                    Repeater {
                        model: hardwareConfig.outputIONameList
                        RowLayout {
                            readonly property int row: index
                            Label {
                                text: qsTranslate("CHardwareConfig", modelData)
                                Layout.preferredWidth: Math.max(150, implicitWidth)
                            }
                            ComboBox {
                                objectName: "outPort_" + row
                                Layout.preferredWidth: 100
                                textRole: "text"
                                valueRole: "value"
                                model: root.portChoices(root.outputPorts, hardwareConfig.outputIONameList.length, row)
                                function showPort() {
                                    currentIndex = indexOfValue(row < root.outputPorts.length ? root.outputPorts[row] : -1)
                                }
                                onModelChanged: showPort()
                                Component.onCompleted: showPort()
                                onActivated: root.setElement("gpioOutput", row, currentValue)
                            }
                        }
                    }
                }
            }

            // 扩展输入, 扩展输出
            Item {}
            Item {}
        }

        Button {
            objectName: "saveButton"
            text: qsTr("保存")
            Layout.alignment: Qt.AlignRight
            onClicked: root.save()
        }
    }
}
