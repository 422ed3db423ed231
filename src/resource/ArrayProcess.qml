import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// "阵列加工": the job run once per chosen cell of a grid of platform
// positions. Counts and distances are editable after the password; the
// settings last until the program ends. While the dialog is open process
// control is in array mode and the main window's process buttons are off.
Window {
    id: root
    objectName: "arrayProcessDialog"
    title: qsTr("阵列加工")
    flags: Qt.Dialog
    width: 760
    height: 520
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    signal openWindow()
    signal closeWindow()

    readonly property int savedShowMs: 800

    function showValues() {
        offsetXField.text = arrayProcess.offsetX
        offsetYField.text = arrayProcess.offsetY
        numberXField.text = arrayProcess.numberX
        numberYField.text = arrayProcess.numberY
    }

    // A whole count from 1 to 40, or -1.
    function count(text) {
        var t = text.trim()
        if (!/^[0-9]+$/.test(t))
            return -1
        var n = parseInt(t, 10)
        return n >= 1 && n <= 40 ? n : -1
    }

    function applyParameters() {
        var nx = count(numberXField.text)
        var ny = count(numberYField.text)
        if (nx < 0 || ny < 0) {
            messageBox.qmlWarning(qsTr("请输入一个1~40之间的整数"))
            return
        }
        var ox = Number(offsetXField.text)
        var oy = Number(offsetYField.text)
        arrayProcess.numberX = nx
        arrayProcess.numberY = ny
        // An unreadable distance keeps the one in force.
        if (offsetXField.text.trim() !== "" && isFinite(ox))
            arrayProcess.offsetX = ox
        if (offsetYField.text.trim() !== "" && isFinite(oy))
            arrayProcess.offsetY = oy
        arrayProcess.resetArrayList()
        showValues()
        arraySelect.refresh()
    }

    // Processed cells are to do again.
    function clearProcessed() {
        var states = arrayProcess.arrayState.slice()
        for (var i = 0; i < states.length; ++i) {
            if (states[i] === "processArray")
                states[i] = "array"
        }
        arrayProcess.arrayState = states
        arraySelect.refresh()
    }

    function start() {
        clearProcessed()
        arrayProcess.startArrayCut()
    }

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()
    onVisibleChanged: {
        if (visible) {
            processAction.arrayProcessMode = true
            arrayProcess.enableMainBtnCtrl = false
            showValues()
            arraySelect.refresh()
        } else {
            processAction.arrayProcessMode = false
            arrayProcess.enableBtnCtrl = false
            arrayProcess.enableMainBtnCtrl = true
            clearProcessed()
        }
    }
    onClosing: function(close) { close.accepted = arrayProcess.isClosed() }

    PasswordWindow {
        id: passwordWindow
        anchors.centerIn: parent
        onAccepted: arrayProcess.enableBtnCtrl = true
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ArraySelect {
                id: arraySelect
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            RowLayout {
                spacing: 16
                Repeater {
                    model: [[qsTr("阵列块"), arraySelect.arrayColor], [qsTr("非阵列块"), arraySelect.notArrayColor],
                            [qsTr("已阵列块"), arraySelect.processedColor]]
                    RowLayout {
                        spacing: 4
                        Rectangle { width: 16; height: 16; color: modelData[1]; border.color: "#404040" }
                        Label { text: modelData[0] }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 8

            GroupBox {
                title: qsTr("距离(mm)")
                GridLayout {
                    columns: 2
                    Label { text: "X" }
                    TextField {
                        id: offsetXField
                        objectName: "offsetXField"
                        readOnly: !arrayProcess.enableBtnCtrl
                        Layout.preferredWidth: 120
                    }
                    Label { text: "Y" }
                    TextField {
                        id: offsetYField
                        objectName: "offsetYField"
                        readOnly: !arrayProcess.enableBtnCtrl
                        Layout.preferredWidth: 120
                    }
                }
            }
            GroupBox {
                title: qsTr("数量:[1,40]")
                GridLayout {
                    columns: 2
                    Label { text: "X" }
                    TextField {
                        id: numberXField
                        objectName: "numberXField"
                        readOnly: !arrayProcess.enableBtnCtrl
                        Layout.preferredWidth: 120
                    }
                    Label { text: "Y" }
                    TextField {
                        id: numberYField
                        objectName: "numberYField"
                        readOnly: !arrayProcess.enableBtnCtrl
                        Layout.preferredWidth: 120
                    }
                }
            }
            GridLayout {
                columns: 2
                Button {
                    objectName: "applyButton"
                    text: qsTr("应用参数")
                    enabled: arrayProcess.startBtn
                    onClicked: root.applyParameters()
                }
                Button {
                    objectName: "passwordButton"
                    text: qsTr("密码")
                    enabled: arrayProcess.startBtn
                    onClicked: passwordWindow.open()
                }
                Button {
                    objectName: "saveButton"
                    text: qsTr("保存")
                    onClicked: messageBox.qmlWarning(qsTr("保存成功"), root.savedShowMs)
                }
                Item { width: 1; height: 1 }
                Button {
                    objectName: "startButton"
                    text: qsTr("开始")
                    enabled: arrayProcess.startBtn
                    onClicked: root.start()
                }
                Button {
                    objectName: "stopButton"
                    text: qsTr("中止")
                    enabled: arrayProcess.stopBtn
                    onClicked: arrayProcess.stopArrayCut()
                }
                Button {
                    objectName: "pauseButton"
                    text: qsTr("暂停")
                    enabled: arrayProcess.pauseBtn
                    onClicked: arrayProcess.pauseArrayCut()
                }
                Button {
                    objectName: "continueButton"
                    text: qsTr("继续")
                    enabled: arrayProcess.continueBtn
                    onClicked: arrayProcess.resumeArrayCut()
                }
            }
            RowLayout {
                Label { text: qsTr("加工时间:") }
                TextField {
                    objectName: "processTimesField"
                    readOnly: true
                    text: arrayProcess.processTimes
                    Layout.preferredWidth: 100
                }
            }
        }
    }
}
