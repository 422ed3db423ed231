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

    // As large as the ports and motors side by side, within a 1366 x 768
    // screen with a taskbar; long port names scroll.
    implicitWidth: Math.min(statusContent.implicitWidth + leftPadding + rightPadding, 1346)
    implicitHeight: Math.min(statusContent.implicitHeight + closeButton.implicitHeight + 8 + topPadding
                             + bottomPadding, 698)
    // One row of a port: an output's button is this tall, an input's row as well.
    readonly property int portRowHeight: 24

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        ScrollView {
            id: statusScroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: statusContent.implicitWidth
            contentHeight: statusContent.implicitHeight
            ScrollBar.horizontal.policy: contentWidth > availableWidth ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded

            RowLayout {
                id: statusContent
                spacing: 12

                GroupBox {
                    title: qsTr("输入状态IO")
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
                                Layout.preferredHeight: root.portRowHeight
                                verticalAlignment: Text.AlignVCenter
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
                                // The configuration's own names have their translation; others show as typed.
                                text: qsTranslate("CHardwareConfig", statusIO.inputIOName[index] || "")
                            }
                        }
                    }
                }

                GroupBox {
                    title: qsTr("输出状态IO")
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
                                implicitHeight: root.portRowHeight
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
                                // The configuration's own names have their translation; others show as typed.
                                text: qsTranslate("CHardwareConfig", statusIO.outputIOName[index] || "")
                            }
                        }
                    }
                }

                // A motor per row, a state per column under its caption.
                GroupBox {
                    title: qsTr("电机状态")
                    Layout.alignment: Qt.AlignTop
                    GridLayout {
                        columns: root.motorBits.length + 1
                        columnSpacing: 6
                        rowSpacing: 2
                        Repeater {
                            model: root.motorBits
                            Label {
                                Layout.row: 0
                                Layout.column: index + 1
                                Layout.maximumWidth: 90
                                Layout.alignment: Qt.AlignHCenter | Qt.AlignBottom
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: modelData[1]
                            }
                        }
                        Repeater {
                            model: 8
                            Label {
                                Layout.row: index + 1
                                Layout.column: 0
                                Layout.preferredHeight: root.portRowHeight
                                verticalAlignment: Text.AlignVCenter
                                text: qsTr("电机") + (index + 1)
                            }
                        }
                        Repeater {
                            model: 8 * root.motorBits.length
                            Rectangle {
                                readonly property int motor: Math.floor(index / root.motorBits.length)
                                readonly property int state: index % root.motorBits.length
                                objectName: "lamp_motor" + (motor + 1) + "_" + state
                                Layout.row: motor + 1
                                Layout.column: state + 1
                                Layout.fillWidth: true
                                Layout.minimumWidth: 40
                                Layout.preferredHeight: 16
                                color: {
                                    var word = motionControlManager.motorState[motor] || 0
                                    var bits = root.motorBits[state][0]
                                    for (var i = 0; i < bits.length; ++i)
                                        if (root.bitSet(word, bits[i]))
                                            return root.onColor
                                    return root.offColor
                                }
                            }
                        }
                    }
                }
            }
        }

        Button {
            id: closeButton
            objectName: "button_close"
            Layout.alignment: Qt.AlignRight
            text: qsTr("关闭")
            onClicked: root.close()
        }
    }
}
