import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "双平台参数": the taught positions of both platforms, the array grid, the
// modes and the counters of the two-platform production. Fields show
// dualPlatAutoProcess and write dualPlatformParaManager, which the production
// takes over only on "保存"; showing or hiding the dialog on an idle machine
// reloads the stored group, dropping unsaved edits. The editing areas open
// after the password and close again when the dialog hides.
Pane {
    id: root
    objectName: "dualPlatformParaDialog"
    property string title: qsTr("双平台参数")
    implicitWidth: Math.max(1060, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(400, contentHeight + topPadding + bottomPadding)

    readonly property bool editable: dualPlatAutoProcess.enableBtnCtrl
    enabled: processAction.enableProcessBtnCtrl && processAction.emergencyStopCtrl

    // slot index, label, key prefix, move text
    readonly property var positionRows: [
        [0, qsTr("上料位置"), "loadPosAbs", qsTr("移到上料位"), "load"],
        [1, qsTr("下料位置"), "unLoadPosAbs", qsTr("移到下料位"), "unload"],
        [2, qsTr("定位点位置"), "locPosAbs", qsTr("移到定位点"), "loc"]
    ]

    function edit(key, text) {
        var value = EditNumbers.number(text)
        if (isFinite(value))
            dualPlatformParaManager[key] = value
    }
    function editWhole(key, text) {
        var value = EditNumbers.whole(text)
        if (isFinite(value))
            dualPlatformParaManager[key] = value
    }

    function save() {
        dualPlatAutoProcess.isSave = true
        dualPlatAutoProcess.saveSetup()
        arraySelect.rebuild()
    }

    function reload() {
        if (processAction.enableProcessBtnCtrl)
            preferences.dualPlatformInit()
    }

    onVisibleChanged: {
        if (!visible)
            dualPlatAutoProcess.enableBtnCtrl = false
        reload()
    }

    // The dialog belongs to the two-platform machine only.
    Connections {
        target: hardwareConfig
        function onAxisCtrlModeChanged() {
            if (hardwareConfig.axisCtrlMode !== 1)
                root.visible = false
        }
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: dualPlatAutoProcess.enableBtnCtrl = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            spacing: 8
            Repeater {
                model: [1, 2]
                GroupBox {
                    readonly property int platform: modelData
                    objectName: "platformGroup" + platform
                    title: platform === 1 ? qsTr("平台1") : qsTr("平台2")
                    enabled: root.editable
                    GridLayout {
                        columns: 5
                        Repeater {
                            model: root.positionRows
                            delegate: RowLayout {
                                readonly property string xKey: modelData[2] + "X" + platform
                                readonly property string yKey: modelData[2] + "Y" + platform
                                Layout.columnSpan: 5
                                Label { text: modelData[1]; Layout.preferredWidth: Math.max(80, implicitWidth) }
                                TextField {
                                    objectName: "field_" + xKey
                                    Layout.preferredWidth: 90
                                    text: String(dualPlatAutoProcess[xKey])
                                    onTextEdited: root.edit(xKey, text)
                                }
                                TextField {
                                    objectName: "field_" + yKey
                                    Layout.preferredWidth: 90
                                    text: String(dualPlatAutoProcess[yKey])
                                    onTextEdited: root.edit(yKey, text)
                                }
                                Button {
                                    objectName: "current_" + modelData[4] + platform
                                    text: qsTr("当前位置")
                                    onClicked: platform === 1 ? dualPlatAutoProcess.getPosAbs1(modelData[0])
                                                              : dualPlatAutoProcess.getPosAbs2(modelData[0])
                                }
                                Button {
                                    objectName: "move_" + modelData[4] + platform
                                    text: modelData[3]
                                    onClicked: platform === 1 ? dualPlatAutoProcess.moveToPos1(modelData[0])
                                                              : dualPlatAutoProcess.moveToPos2(modelData[0])
                                }
                            }
                        }
                    }
                }
            }
        }

        // The grid beside the settings below the platforms, so that the dialog
        // stays within the smallest screen.
        RowLayout {
            spacing: 8
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: 8

                GridLayout {
                    objectName: "arrayGroup"
                    enabled: root.editable
                    columns: 5
                    Label { text: qsTr("距离(mm)") }
                    Label { text: "X" }
                    TextField {
                        objectName: "field_offsetX"
                        text: String(dualPlatAutoProcess.offsetX)
                        onTextEdited: root.edit("offsetX", text)
                    }
                    Label { text: "Y" }
                    TextField {
                        objectName: "field_offsetY"
                        text: String(dualPlatAutoProcess.offsetY)
                        onTextEdited: root.edit("offsetY", text)
                    }
                    Label { text: qsTr("数量") }
                    Label { text: "X" }
                    TextField {
                        objectName: "field_numberX"
                        text: String(dualPlatAutoProcess.numberX)
                        onTextEdited: root.editWhole("numberX", text)
                    }
                    Label { text: "Y" }
                    TextField {
                        objectName: "field_numberY"
                        text: String(dualPlatAutoProcess.numberY)
                        onTextEdited: root.editWhole("numberY", text)
                    }
                }

                RowLayout {
                    objectName: "modeGroup"
                    enabled: root.editable
                    spacing: 12
                    // No production step reads the two-file switch yet: its stored value
                    // is shown and kept, but it cannot be changed here.
                    PendingControl {
                        CheckBox {
                            objectName: "check_useDoubleFiles"
                            text: qsTr("使用双文件")
                            checked: dualPlatAutoProcess.useDoubleFiles
                        }
                    }
                    Repeater {
                        model: [["testMode", qsTr("测试模式")], ["usePLC", qsTr("使用PLC")]]
                        CheckBox {
                            objectName: "check_" + modelData[0]
                            text: modelData[1]
                            checked: dualPlatAutoProcess[modelData[0]]
                            onToggled: dualPlatformParaManager[modelData[0]] = checked
                        }
                    }
                    // Choosing the two files here is still to come.
                    PendingControl {
                        Button {
                            objectName: "file1Button"
                            text: qsTr("文件1...")
                        }
                    }
                    PendingControl {
                        Button {
                            objectName: "file2Button"
                            text: qsTr("文件2...")
                        }
                    }
                }

                GridLayout {
                    objectName: "countGroup"
                    columns: 6
                    Label { text: qsTr("加工总数1:") }
                    TextField {
                        objectName: "field_plat1ProcessCount"
                        enabled: root.editable
                        text: String(dualPlatAutoProcess.plat1ProcessCount)
                        onTextChanged: root.editWhole("plat1ProcessCount", text)
                    }
                    Label { text: qsTr("加工总数2:") }
                    TextField {
                        objectName: "field_plat2ProcessCount"
                        enabled: root.editable
                        text: String(dualPlatAutoProcess.plat2ProcessCount)
                        onTextChanged: root.editWhole("plat2ProcessCount", text)
                    }
                    Label { text: qsTr("加工时间:") }
                    TextField {
                        objectName: "field_processTime"
                        readOnly: true
                        text: "00:00:00"
                    }
                }
            }
            DualPlatArraySelect {
                id: arraySelect
                Layout.preferredWidth: 300
                Layout.preferredHeight: 300
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "resetCountButton"
                text: qsTr("数量清零")
                enabled: root.editable
                onClicked: dualPlatAutoProcess.resetProcessCount()
            }
            Button {
                objectName: "passwordButton"
                text: qsTr("密码")
                onClicked: passwordWindow.open()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("保存")
                enabled: root.editable
                onClicked: root.save()
            }
            Button {
                objectName: "exitButton"
                text: qsTr("退出")
                onClicked: root.visible = false
            }
        }
    }
}
