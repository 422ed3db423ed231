import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// Axis debugging ("轴运动调试"): one motor at a time, its moves, its speed,
// position and scale, and single-axis homing. Every action's command and
// answer appear in the message area.
Window {
    id: root
    objectName: "motionCtrlDialog"
    title: qsTr("轴运动调试")
    flags: Qt.Dialog
    width: 720
    height: 520
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    signal openWindow()
    signal closeWindow()

    readonly property int maxMessageLength: 5000
    readonly property int dropLength: 1000

    function readMotor() {
        motionCtrl.getCurrentMotorSpeed()
        motionCtrl.getCurrentMotorPosition()
        motionCtrl.getCurrentMotorNumFree()
    }

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()
    onVisibleChanged: {
        if (visible) {
            motionCtrl.initPara()
            readMotor()
        } else {
            motionCtrl.initPara()
            motionCtrl.setMotorManualSpeed()
        }
    }

    Connections {
        target: processAction
        function onProcess() { root.close() }
    }
    Connections {
        target: motionControlManager
        function onNotifyCutterPosition() { motionCtrl.getCurrentMotorPosition() }
    }
    Connections {
        target: motionCtrl
        function onMotorInfoChanged() {
            var text = messageArea.text + motionCtrl.motorInfo + "\n"
            if (text.length > root.maxMessageLength)
                text = text.substring(root.dropLength)
            messageArea.text = text
        }
    }

    Loader {
        id: homingDialog
        active: false
        source: "qrc:/AxisReturnHomeDialog.qml"
        onLoaded: item.openWindow()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        ColumnLayout {
            Layout.preferredWidth: 360
            spacing: 6
            RowLayout {
                Label { text: qsTr("电机:") }
                ComboBox {
                    objectName: "motorCombo"
                    model: ["1", "2", "3", "4", "5", "6", "7", "8"]
                    currentIndex: motionCtrl.currentMotorIndex
                    onActivated: {
                        motionCtrl.currentMotorIndex = index
                        root.readMotor()
                    }
                }
            }
            RowLayout {
                CheckBox {
                    objectName: "jogReverseBox"
                    text: qsTr("JOG反向")
                    checked: motionCtrl.jogDirectReverse
                    onToggled: motionCtrl.jogDirectReverse2 = checked
                }
                CheckBox {
                    objectName: "continueMoveBox"
                    text: qsTr("连续移动")
                    checked: motionCtrl.continueMove
                    onToggled: motionCtrl.continueMove2 = checked
                }
            }
            RowLayout {
                Label { text: qsTr("移动步长:") }
                TextField {
                    objectName: "moveStepField"
                    text: String(motionCtrl.moveStep)
                    validator: DoubleValidator {}
                    onTextEdited: motionCtrl.moveStep2 = Number(text)
                }
            }
            RowLayout {
                Label { text: qsTr("电机速度:") }
                TextField {
                    objectName: "speedField"
                    text: motionCtrl.motorManualSpeed
                    validator: DoubleValidator {}
                    onTextEdited: motionCtrl.motorManualSpeed2 = text
                }
                Button {
                    objectName: "applyButton"
                    text: qsTr("应用参数")
                    onClicked: motionCtrl.applyPara()
                }
            }
            RowLayout {
                Label { text: qsTr("电机细分:") }
                Label { objectName: "precisionLabel"; text: motionCtrl.measurePrecision }
            }
            RowLayout {
                Label { text: qsTr("编码器位置:") }
                Label { objectName: "positionLabel"; text: String(motionCtrl.currentPosition) }
            }
            RowLayout {
                Button {
                    objectName: "negativeButton"
                    text: qsTr("负向移动")
                    onPressed: {
                        if (motionCtrl.continueMove)
                            motionCtrl.moveToNegLimit()
                        else
                            motionCtrl.moveToStep(-motionCtrl.moveStep)
                    }
                    onReleased: {
                        if (motionCtrl.continueMove)
                            processAction.stopMove(motionCtrl.currentMotorIndex + 1)
                    }
                }
                Button {
                    objectName: "positiveButton"
                    text: qsTr("正向移动")
                    onPressed: {
                        if (motionCtrl.continueMove)
                            motionCtrl.moveToPosLimit()
                        else
                            motionCtrl.moveToStep(motionCtrl.moveStep)
                    }
                    onReleased: {
                        if (motionCtrl.continueMove)
                            processAction.stopMove(motionCtrl.currentMotorIndex + 1)
                    }
                }
            }
            GridLayout {
                columns: 2
                Button { text: qsTr("激活当前电机"); onClicked: motionCtrl.activateCurrentMotor() }
                Button { text: qsTr("关闭当前电机"); onClicked: motionCtrl.closeCurrentMotor() }
                Button { text: qsTr("激活所有电机"); onClicked: motionCtrl.activateAllMotors() }
                Button { text: qsTr("关闭所有电机"); onClicked: motionCtrl.closeAllMotors() }
                Button { text: qsTr("坐标清零"); onClicked: motionCtrl.axisHMZ() }
                Button {
                    objectName: "homingButton"
                    text: motionCtrl.strReturnHome
                    onClicked: {
                        if (motionCtrl.strReturnHome === qsTr("单轴回零")) {
                            motionCtrl.axisReturnHome()
                            if (homingDialog.active)
                                homingDialog.item.openWindow()
                            else
                                homingDialog.active = true
                        } else {
                            motionCtrl.axisStopReturnHome()
                        }
                    }
                }
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                id: messageArea
                objectName: "messageArea"
                readOnly: true
                wrapMode: TextEdit.Wrap
            }
        }
    }
}
