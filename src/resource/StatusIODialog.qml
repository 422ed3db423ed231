import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The card's 16 inputs and 16 outputs with the names of the functions that
// use them, and the motors' status lamps. States come from the status poll of
// motionControlManager; a lamp is red while its bit is set. An output button
// switches its port over only when a function uses that port.
Pane {
    id: root
    objectName: "statusIODialog"
    implicitWidth: 760
    implicitHeight: 620

    readonly property string title: qsTr("IO状态")
    readonly property int portCount: 16
    readonly property color onColor: "red"
    readonly property color offColor: "green"
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    function bitSet(word, bit) { return (word & (1 << bit)) !== 0 }

    function toggleOutput(port) {
        if (motionControlManager.getOutputIoIndex(port) === -1)
            return
        motionControlManager.setGpioOutCustom(port, !bitSet(motionControlManager.outputState, port))
    }

    // motor status word bit(s), label
    readonly property var motorBits: [
        [[0], qsTr("正限位")],
        [[1], qsTr("负限位")],
        [[2], qsTr("回零完成")],
        [[5], qsTr("使能")],
        [[8, 10], qsTr("报警")],
        [[12], qsTr("原点")]
    ]

    Component.onCompleted: statusIO.updateIO()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // The ports and the motors are taller than a small screen: they scroll.
        ScrollView {
            id: statusScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            ColumnLayout {
                width: statusScroll.availableWidth
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    GroupBox {
                        title: qsTr("输入状态IO")
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        GridLayout {
                            columns: 3
                            rowSpacing: 2
                            Repeater {
                                model: root.portCount
                                Label {
                                    objectName: "label_IN" + index
                                    text: "IN" + index
                                    Layout.row: index
                                    Layout.column: 0
                                }
                            }
                            Repeater {
                                model: root.portCount
                                Rectangle {
                                    objectName: "lamp_IN" + index
                                    Layout.row: index
                                    Layout.column: 1
                                    width: 16
                                    height: 16
                                    radius: 8
                                    color: root.bitSet(motionControlManager.inputState, index) ? root.onColor : root.offColor
                                }
                            }
                            Repeater {
                                model: root.portCount
                                Label {
                                    objectName: "name_IN" + index
                                    Layout.row: index
                                    Layout.column: 2
                                    Layout.preferredWidth: Math.max(150, implicitWidth)
                                    text: statusIO.inputIOName[index] || ""
                                }
                            }
                        }
                    }

                    GroupBox {
                        title: qsTr("输出状态IO")
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        GridLayout {
                            columns: 3
                            rowSpacing: 2
                            Repeater {
                                model: root.portCount
                                Button {
                                    objectName: "button_OUT" + index
                                    text: "OUT" + index
                                    Layout.row: index
                                    Layout.column: 0
                                    implicitHeight: 24
                                    onClicked: root.toggleOutput(index)
                                }
                            }
                            Repeater {
                                model: root.portCount
                                Rectangle {
                                    objectName: "lamp_OUT" + index
                                    Layout.row: index
                                    Layout.column: 1
                                    width: 16
                                    height: 16
                                    radius: 8
                                    color: root.bitSet(motionControlManager.outputState, index) ? root.onColor : root.offColor
                                }
                            }
                            Repeater {
                                model: root.portCount
                                Label {
                                    objectName: "name_OUT" + index
                                    Layout.row: index
                                    Layout.column: 2
                                    Layout.preferredWidth: Math.max(150, implicitWidth)
                                    text: statusIO.outputIOName[index] || ""
                                }
                            }
                        }
                    }
                }

                GroupBox {
                    title: qsTr("电机状态")
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 2
                        RowLayout {
                            Label {
                                text: ""
                                Layout.preferredWidth: Math.max(60, implicitWidth)
                            }
                            Repeater {
                                model: root.motorBits
                                Label {
                                    text: modelData[1]
                                    Layout.preferredWidth: Math.max(60, implicitWidth)
                                }
                            }
                        }
                        Repeater {
                            model: 8
                            RowLayout {
                                id: motorRow
                                readonly property int motor: index
                                Label {
                                    text: qsTr("电机") + (motorRow.motor + 1)
                                    Layout.preferredWidth: Math.max(60, implicitWidth)
                                }
                                Repeater {
                                    model: root.motorBits
                                    Rectangle {
                                        objectName: "lamp_motor" + (motorRow.motor + 1) + "_" + index
                                        Layout.preferredWidth: 60
                                        Layout.preferredHeight: 16
                                        color: {
                                            var word = motionControlManager.motorState[motorRow.motor] || 0
                                            for (var i = 0; i < modelData[0].length; ++i)
                                                if (root.bitSet(word, modelData[0][i]))
                                                    return root.onColor
                                            return root.offColor
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Button {
            objectName: "button_close"
            Layout.alignment: Qt.AlignRight
            text: qsTr("关闭")
            onClicked: root.close()
        }
    }
}
