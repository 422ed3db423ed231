import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Galvo settings: default test-marking values, block limits and the
// calibration of the scan head that galvoParameter.scannerNo names. Fields
// show galvoParameter and pass every value that reads as a number on to
// galvoParaManager, also when the back-end computed it (factor, defaults), so
// the save that copies from the manager keeps it. Everything but the first
// group waits for the password window.
Pane {
    id: root
    objectName: "galvoParameterDialog"
    implicitWidth: 900
    // As tall as its content where that is taller.
    implicitHeight: Math.max(640, contentHeight + topPadding + bottomPadding)

    // key, label, int
    readonly property var testFields: [
        ["minJumpDelay", qsTr("最小跳转延时(us)")],
        ["laserOnDelay", qsTr("开光延时(us)")],
        ["jumpLengthLimit", qsTr("跳转长度限制(mm)")],
        ["laserOffDelay", qsTr("关光延时(us)")],
        ["jumpSpeed", qsTr("跳转速度(mm/s)")],
        ["polygonDelay", qsTr("拐角延时(us)")],
        ["markSpeed", qsTr("标刻速度(mm/s)")],
        ["jumpDelay", qsTr("跳转延时(us)")],
        ["markDelay", qsTr("标刻延时(us)")]
    ]
    readonly property var blockFields: [
        ["maxBlockWidth", qsTr("最大分块宽度(mm)")],
        ["maxBlockHeight", qsTr("最大分块高度(mm)")],
        ["minBlockWidth", qsTr("最小分块宽度(mm)")],
        ["minBlockHeight", qsTr("最小分块高度(mm)")]
    ]

    function save() {
        galvoParameter.isSave = true
        galvoParameter.saveCaliPara()
        galvoParameter.saveCaliPara2()
        galvoParameter.saveSetup()
    }

    // A value that reads as a finite number goes to the manager ("manager"),
    // to the manager and the back-end ("both") or to the back-end only
    // ("backEnd").
    component NumberField: TextField {
        property string key
        property bool isInt: false
        property string target: "manager"
        objectName: "field_" + key
        selectByMouse: true
        Layout.preferredWidth: 110
        text: key === "" ? "" : String(galvoParameter[key])
        onTextChanged: {
            var value = parseFloat(text)
            if (key === "" || !isFinite(value))
                return
            if (isInt)
                value = Math.max(-2147483648, Math.min(2147483647, Math.trunc(value)))
            if (target !== "backEnd" && galvoParaManager[key] !== value)
                galvoParaManager[key] = value
            if (target !== "manager" && galvoParameter[key] !== value)
                galvoParameter[key] = value
        }
    }

    // The calibration column of one scan head.
    component HeadColumn: ColumnLayout {
        id: column
        property int head: 1
        readonly property var directions: [["nx", qsTr("X负向")], ["px", qsTr("X正向")], ["ny", qsTr("Y负向")],
                                           ["py", qsTr("Y正向")]]
        readonly property string suffix: head === 1 ? "" : "2"
        visible: (galvoParameter.scannerNo === 1) === (head === 1)
        enabled: galvoParameter.ctrlEnable
        spacing: 6

        GroupBox {
            title: qsTr("比例校正(0.5~1.5)")
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                Label { text: qsTr("校正系数(bit/mm)") }
                NumberField { key: "calibFactor" + column.suffix; target: "both" }
                Label { text: qsTr("场镜焦距(mm)"); visible: column.head === 1 }
                NumberField { key: column.head === 1 ? "laserFocus" : ""; visible: column.head === 1 }
                Label { text: qsTr("理论长度(mm)") }
                NumberField { key: "caliTheroy" + column.suffix; target: "backEnd" }
                Label { text: qsTr("实际长度(mm)") }
                NumberField { key: "caliActual" + column.suffix; target: "backEnd" }
                Item { width: 1; height: 1 }
                Button {
                    objectName: "calculateButton" + column.suffix
                    text: qsTr("计算")
                    onClicked: column.head === 1 ? galvoParameter.calculateCaliFactor()
                                                 : galvoParameter.calculateCaliFactor2()
                }
                Repeater {
                    model: column.directions
                    delegate: RowLayout {
                        Layout.columnSpan: 2
                        Label { text: modelData[1]; Layout.preferredWidth: Math.max(90, implicitWidth) }
                        NumberField { key: "galvoCaliK" + modelData[0] + column.suffix }
                    }
                }
            }
        }
        Repeater {
            model: [["D", qsTr("畸变校正(-5.0~5.0)")], ["T", qsTr("梯度校正(-0.1~0.1)")]]
            delegate: GroupBox {
                id: coefficientGroup
                readonly property string letter: modelData[0]
                title: modelData[1]
                Layout.fillWidth: true
                GridLayout {
                    columns: 2
                    Repeater {
                        model: column.directions
                        delegate: RowLayout {
                            Layout.columnSpan: 2
                            Label { text: modelData[1]; Layout.preferredWidth: Math.max(90, implicitWidth) }
                            NumberField { key: "galvoCali" + coefficientGroup.letter + modelData[0] + column.suffix }
                        }
                    }
                }
            }
        }
        RowLayout {
            Repeater {
                model: [["SwtXY", qsTr("交换X/Y轴")], ["Rvx", qsTr("X轴反向")], ["Rvy", qsTr("Y轴反向")]]
                delegate: CheckBox {
                    readonly property string key: "galvoCali" + modelData[0] + column.suffix
                    objectName: "check_" + key
                    text: modelData[1]
                    checked: galvoParameter[key]
                    onToggled: galvoParameter[key] = checked
                }
            }
        }
        // Two by two: the English captions would not fit in one row beside
        // the test parameters.
        GridLayout {
            columns: 2
            Button {
                objectName: "testDirectionButton" + column.suffix
                text: qsTr("测试方向")
                onClicked: galvoParameter.testCaliDirection()
            }
            Button {
                objectName: "confirmDirectionButton" + column.suffix
                text: qsTr("验证方向")
                onClicked: galvoParameter.confirmationCaliDirection()
            }
            Button {
                objectName: "resetButton" + column.suffix
                text: qsTr("重置校正参数")
                onClicked: galvoParameter.reset()
            }
            Button {
                objectName: "loadFileButton" + column.suffix
                text: qsTr("导入校正文件")
                onClicked: column.head === 1 ? galvoParameter.loadCaliFile1() : galvoParameter.loadCaliFile2()
            }
        }
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: galvoParameter.ctrlEnable = true
    }

    // Centre offset and axis rotation for the operator's own reckoning; not stored.
    Popup {
        id: advancedWindow
        objectName: "advancedWindow"
        modal: true
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        GridLayout {
            columns: 2
            Label { text: qsTr("中心偏移X(mm)") }
            TextField { text: "0" }
            Label { text: qsTr("中心偏移Y(mm)") }
            TextField { text: "0" }
            Label { text: qsTr("轴旋转(度)") }
            TextField { text: "0" }
            Button { text: qsTr("关闭"); onClicked: advancedWindow.close() }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            spacing: 12
            Layout.alignment: Qt.AlignTop

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                // Never narrower than its captions and fields: the head's
                // column beside it gives way instead.
                Layout.minimumWidth: implicitWidth
                GroupBox {
                    objectName: "testGroup"
                    title: qsTr("默认测试参数设置")
                    Layout.fillWidth: true
                    ColumnLayout {
                        // Captions in one column, fields in the next: the
                        // group is as wide as its longest caption needs.
                        GridLayout {
                            flow: GridLayout.TopToBottom
                            rows: root.testFields.length
                            Repeater {
                                model: root.testFields
                                delegate: Label { text: modelData[1]; Layout.minimumWidth: 140 }
                            }
                            Repeater {
                                model: root.testFields
                                delegate: NumberField { key: modelData[0]; isInt: true }
                            }
                        }
                        Button {
                            objectName: "defaultButton"
                            text: qsTr("默认")
                            onClicked: galvoParameter.setDefaultPara()
                        }
                    }
                }
                GroupBox {
                    objectName: "blockGroup"
                    title: qsTr("分块限制设置")
                    enabled: galvoParameter.ctrlEnable
                    Layout.fillWidth: true
                    GridLayout {
                        flow: GridLayout.TopToBottom
                        rows: root.blockFields.length
                        Repeater {
                            model: root.blockFields
                            delegate: Label { text: modelData[1]; Layout.minimumWidth: 140 }
                        }
                        Repeater {
                            model: root.blockFields
                            delegate: NumberField { key: modelData[0] }
                        }
                    }
                }
            }

            HeadColumn { objectName: "head1Column"; head: 1; Layout.alignment: Qt.AlignTop }
            HeadColumn { objectName: "head2Column"; head: 2; Layout.alignment: Qt.AlignTop }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "advancedButton"
                text: qsTr("高级方向校正")
                visible: galvoParameter.rotateEnable
                enabled: galvoParameter.ctrlEnable
                onClicked: advancedWindow.open()
            }
            Button {
                objectName: "passwordButton"
                text: qsTr("密码")
                onClicked: passwordWindow.open()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("保存")
                onClicked: root.save()
            }
        }
    }
}
