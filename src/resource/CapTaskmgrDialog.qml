import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls 1.4 as QQC1
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "卷料自动化" of the coil machine with the task manager: the queue of job
// files and the coil settings. Fields show capPara and write capParaManager,
// which capPara takes over only on "保存"; every showing or hiding reloads
// the stored group, dropping unsaved edits, and locks the settings until the
// password is given again.
Pane {
    id: root
    objectName: "capTaskmgrDialog"
    property string title: qsTr("卷料自动化")
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    font.pixelSize: 13
    font.bold: false

    readonly property bool editable: capPara.enableBtnCtrl
    readonly property bool idle: processAction.enableProcessBtnCtrl

    // Asks main.qml for another dialog by its file name.
    signal openDialog(string file)

    // A total typed into the queue: total and remaining of the current row,
    // even in the dual-head mode (both heads cut one piece each).
    function editTotal(row, text) {
        var value = EditNumbers.whole(text)
        if (!isFinite(value) || value < 0)
            return false
        if (capPara.workMode === 2 && value % 2 !== 0)
            value += 1
        capFileTableModel.currentIndex = row
        capFileTableModel.setTotal(row, value)
        capFileTableModel.setResidue(row, value)
        capFileTableModel.updateArea()
        capFileTableModel.updateAllCutArea()
        return true
    }

    function selectFile(row) {
        capFileTableModel.currentIndex = row
        capFileTableModel.updateFile()
        if (typeof drawingView !== "undefined")
            drawingView.notifyUpdate()
    }

    // "01_段式加工" to "11_段式加工": 0 to 10 section boundaries.
    function sectionNames() {
        var names = []
        for (var i = 1; i <= 11; ++i)
            names.push(qsTr("%1_段式加工").arg(i < 10 ? "0" + i : String(i)))
        return names
    }

    function save() {
        capPara.isSave = true
        capPara.saveSetup()
    }

    onVisibleChanged: {
        capPara.enableBtnCtrl = false
        preferences.capParaInit()
        if (visible)
            capPara.onInitDialog()
    }

    // The dialog belongs to the coil machine with the task manager only.
    Connections {
        target: hardwareConfig
        function onAxisCtrlModeChanged() {
            if (hardwareConfig.axisCtrlMode !== 2)
                root.visible = false
        }
    }

    PasswordWindow {
        id: passwordWindow
        // A width of its own: the window's field follows the window's width,
        // which at this dialog's text size would follow the field again.
        width: 320
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: capPara.enableBtnCtrl = true
    }

    RowLayout {
        spacing: 8

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6

            QQC1.TableView {
                id: table
                objectName: "capFileTable"
                Layout.preferredWidth: 560
                Layout.preferredHeight: 300
                model: capFileTableModel
                currentRow: capFileTableModel.currentIndex
                QQC1.TableViewColumn { role: "NoRole"; title: qsTr("序号"); width: 56 }
                QQC1.TableViewColumn { role: "FileRole"; title: qsTr("文件"); width: 170 }
                QQC1.TableViewColumn { role: "TotalRole"; title: qsTr("总数"); width: 60 }
                QQC1.TableViewColumn { role: "ResidueRole"; title: qsTr("剩余"); width: 60 }
                QQC1.TableViewColumn { role: "SizeRole"; title: qsTr("尺寸(mm)"); width: 104 }
                QQC1.TableViewColumn { role: "AreaRole"; title: qsTr("面积(m²)"); width: 100 }
                itemDelegate: Item {
                    id: cell
                    readonly property bool totalCell: styleData.column === 2
                    property bool editing: false
                    Text {
                        objectName: "cell_" + styleData.row + "_" + styleData.column
                        anchors.fill: parent
                        anchors.leftMargin: 4
                        visible: !cell.editing
                        verticalAlignment: Text.AlignVCenter
                        elide: styleData.column === 1 ? Text.ElideLeft : Text.ElideRight
                        text: styleData.value !== undefined ? styleData.value : ""
                        color: styleData.textColor
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (styleData.column === 1)
                                root.selectFile(styleData.row)
                            else
                                capFileTableModel.currentIndex = styleData.row
                        }
                        onDoubleClicked: {
                            if (!cell.totalCell || !root.idle)
                                return
                            capFileTableModel.currentIndex = styleData.row
                            cell.editing = true
                            totalEditor.text = styleData.value
                            totalEditor.forceActiveFocus()
                            totalEditor.selectAll()
                        }
                    }
                    TextField {
                        id: totalEditor
                        objectName: "totalEditor_" + styleData.row
                        anchors.fill: parent
                        visible: cell.editing
                        padding: 1
                        onAccepted: {
                            root.editTotal(styleData.row, text)
                            cell.editing = false
                        }
                        onActiveFocusChanged: if (!activeFocus) cell.editing = false
                    }
                }
            }

            GridLayout {
                objectName: "queueButtons"
                Layout.preferredWidth: 560
                columns: 4
                columnSpacing: 4
                rowSpacing: 4
                enabled: root.idle
                Repeater {
                    model: [["deleteFinishedButton", qsTr("删除已加工文件")], ["eraseButton", qsTr("删除")],
                            ["resetButton", qsTr("重置")], ["addButton", qsTr("添加")],
                            ["moveUpButton", qsTr("上移")], ["moveDownButton", qsTr("下移")],
                            ["topButton", qsTr("置顶")]]
                    Button {
                        objectName: modelData[0]
                        text: modelData[1]
                        Layout.fillWidth: true
                        onClicked: {
                            var row = capFileTableModel.currentIndex
                            switch (index) {
                            case 0: capFileTableModel.deleteFile(); break
                            case 1: capFileTableModel.erasure(row); break
                            case 2: capFileTableModel.reset(); break
                            case 3: capFileTableModel.addFile(); break
                            case 4: capFileTableModel.moveUp(row); break
                            case 5: capFileTableModel.moveDown(row); break
                            case 6: capFileTableModel.top(row); break
                            }
                        }
                    }
                }
            }

            GroupBox {
                objectName: "group_function"
                title: qsTr("功能")
                Layout.preferredWidth: 560
                GridLayout {
                    columns: 4
                    columnSpacing: 4
                    rowSpacing: 4
                    // Hand operations of the heads: not offered yet.
                    Repeater {
                        model: [["pull1Button", qsTr("拉料1")], ["knife1Button", qsTr("裁刀1")],
                                ["sucker1Button", qsTr("吸盘1")], ["roller1Button", qsTr("压棍1")],
                                ["pull2Button", qsTr("拉料2")], ["knife2Button", qsTr("裁刀2")],
                                ["sucker2Button", qsTr("吸盘2")], ["roller2Button", qsTr("压棍2")],
                                ["knifeDistanceButton", qsTr("裁切裁刀距")], ["powerCheckButton", qsTr("识别测能量")]]
                        PendingControl {
                            Layout.fillWidth: true
                            Button {
                                objectName: modelData[0]
                                text: modelData[1]
                            }
                        }
                    }
                    Button {
                        objectName: "flyCutParaButton"
                        text: qsTr("飞行参数")
                        Layout.fillWidth: true
                        onClicked: root.openDialog("FlyCutParaDialog.qml")
                    }
                    Button {
                        objectName: "platformButton"
                        text: qsTr("卷料参数设置")
                        Layout.fillWidth: true
                        onClicked: root.openDialog("CapPlatformDialog.qml")
                    }
                    Button {
                        objectName: "capLogButton"
                        text: qsTr("生产记录")
                        Layout.fillWidth: true
                        onClicked: root.openDialog("CapLogDialog.qml")
                    }
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            GroupBox {
                objectName: "group_length"
                title: qsTr("材料长度参数")
                Layout.fillWidth: true
                ColumnLayout {
                    CapParaField { key: "coilArea"; label: qsTr("卷轴材料面积"); readOnly: true }
                    CapParaField { key: "coilWidth"; label: qsTr("卷轴材料宽度"); enabled: root.editable }
                    CapParaField { key: "backMargin"; label: qsTr("单张材料前余量"); enabled: root.editable }
                    CapParaField { key: "frontMargin"; label: qsTr("单张材料后余量"); enabled: root.editable }
                }
            }
            GroupBox {
                objectName: "group_delay"
                title: qsTr("延时参数")
                Layout.fillWidth: true
                enabled: root.editable
                ColumnLayout {
                    CapParaField { key: "cylinderOnDelay"; label: qsTr("吸气打开延时") }
                    CapParaField { key: "cylinderOffDelay"; label: qsTr("吸气关闭延时") }
                    CapParaField { key: "knifeDownDelay"; label: qsTr("裁刀落下延时") }
                    CapParaField { key: "knifeUpDelay"; label: qsTr("裁刀抬起延时") }
                    CapParaField { key: "blowAirDelay"; label: qsTr("吹气延时") }
                }
            }
            GroupBox {
                objectName: "group_workMode"
                title: qsTr("工作模式")
                Layout.fillWidth: true
                enabled: root.editable
                ComboBox {
                    objectName: "combo_workMode"
                    model: [qsTr("单头切割-1"), qsTr("单头切割-2"), qsTr("双头同步切割")]
                    currentIndex: capPara.workMode
                    onActivated: capParaManager.workMode = index
                }
            }
            GroupBox {
                objectName: "group_pause"
                title: qsTr("加工暂停")
                Layout.fillWidth: true
                enabled: root.editable
                ColumnLayout {
                    spacing: 0
                    RowLayout {
                        CapParaCheck { key: "useFinishCountPause"; text: qsTr("加工指定数量暂停") }
                        CapParaField { key: "finishCountPause"; whole: true; fieldWidth: 60 }
                    }
                    CapParaCheck { key: "finishFilePause"; text: qsTr("加工完成一个文件暂停") }
                    CapParaCheck { key: "capCutOnePause"; text: qsTr("切完一张暂停") }
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 6
            GroupBox {
                objectName: "group_process"
                title: qsTr("加工参数")
                Layout.fillWidth: true
                enabled: root.editable
                ColumnLayout {
                    spacing: 0
                    Repeater {
                        model: [["rotate", qsTr("旋转90度")], ["pullOutMatrial", qsTr("没料检测")],
                                ["knifeLast", qsTr("裁切尾料")], ["knifeLastMatrialMode", qsTr("裁切尾料模式")],
                                ["coilToCoil", qsTr("启用卷对卷")], ["useOffset", qsTr("居中切割")],
                                ["detectKnife", qsTr("启用裁料检测")], ["useLayerPara", qsTr("使用层参数")],
                                ["useSplitCompositionLaserCheck", qsTr("合/分光检测")]]
                        CapParaCheck {
                            key: modelData[0]
                            text: modelData[1]
                            // "旋转90度" turns the queued sizes; a refused turn
                            // switches capPara back, and the box follows it.
                            onToggled: {
                                if (key !== "rotate")
                                    return
                                capParaManager.rotate = checked
                                capPara.rotate = checked
                                capPara.rotateFile()
                                checked = Qt.binding(function() { return capPara.rotate })
                            }
                        }
                    }
                    CapParaField { key: "markSpeed"; label: qsTr("刻画速度") }
                    CapParaField { key: "turnCnt"; label: qsTr("切割遍数"); whole: true }
                    CapParaField { key: "repeatCnt"; label: qsTr("重复次数"); whole: true }
                }
            }
            GroupBox {
                objectName: "group_scale"
                title: qsTr("缩放大小")
                Layout.fillWidth: true
                enabled: root.editable
                ColumnLayout {
                    spacing: 0
                    CapParaCheck { key: "reduceExpand"; text: qsTr("启用缩放") }
                    RowLayout {
                        CapParaField { key: "reduceExpandX"; label: qsTr("X:"); fieldWidth: 70 }
                        CapParaField { key: "reduceExpandY"; label: qsTr("Y:"); fieldWidth: 70 }
                    }
                }
            }
            GroupBox {
                objectName: "group_smallDrill"
                title: qsTr("小孔减重复次数")
                Layout.fillWidth: true
                enabled: root.editable
                RowLayout {
                    CapParaField { key: "smallDrillRepeatCountPlus"; label: qsTr("减次数"); whole: true; fieldWidth: 50 }
                    CapParaField { key: "smallDrillSize"; label: qsTr("尺寸"); fieldWidth: 60 }
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillHeight: true
            spacing: 6
            GroupBox {
                objectName: "group_section"
                title: qsTr("加工方式")
                Layout.fillWidth: true
                enabled: root.editable
                ColumnLayout {
                    spacing: 3
                    ComboBox {
                        objectName: "combo_multSectionCut"
                        Layout.fillWidth: true
                        model: root.sectionNames()
                        currentIndex: Math.max(0, Math.min(10, capPara.multSectionCut))
                        onActivated: capParaManager.multSectionCut = index
                    }
                    CapParaField { key: "sectionLen"; label: qsTr("分段长度") }
                    CapParaCheck { key: "useOrdinateCut"; text: qsTr("纵向切割") }
                    // Loading the job files in one go is still to come.
                    PendingControl {
                        Layout.fillWidth: true
                        Button {
                            objectName: "oneKeyLoadVkcButton"
                            text: qsTr("一键导入vks文件")
                        }
                    }
                    Button {
                        objectName: "oneKeyExportButton"
                        text: qsTr("一键生成分段数据")
                        Layout.fillWidth: true
                        onClicked: capPara.oneKeyExport()
                    }
                    ComboBox {
                        objectName: "combo_markCountType"
                        Layout.fillWidth: true
                        model: [qsTr("二个定位点"), qsTr("三个定位点"), qsTr("四个定位点")]
                        currentIndex: capPara.markCountType
                        onActivated: capParaManager.markCountType = index
                    }
                    ComboBox {
                        objectName: "combo_fillTypeLength"
                        Layout.fillWidth: true
                        model: [qsTr("交叉填充"), qsTr("单向填充"), qsTr("圆")]
                        currentIndex: capPara.fillTypeLength
                        onActivated: capParaManager.fillTypeLength = index
                    }
                    CapParaField { key: "markWidthOffset"; label: qsTr("定位点上/左偏移") }
                    CapParaField { key: "markWidthOffset2"; label: qsTr("定位点下/右偏移") }
                    CapParaField { key: "markCircleDistance"; label: qsTr("定位点直径") }
                    CapParaField { key: "markThreeOffset"; label: qsTr("定位点间距") }
                    RowLayout {
                        CapParaCheck { key: "markUseFill"; text: qsTr("使用填充和间距:") }
                        CapParaField { key: "fillDistance"; fieldWidth: 60 }
                    }
                    CapParaField { key: "createRepeatCount"; label: qsTr("生成重复次数") }
                }
            }
            // The job about to be cut: the wheel zooms about the middle, the
            // middle button pans, a right double click fits the whole job.
            Item {
                id: previewArea
                objectName: "filePreviewArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 190
                clip: true

                Rectangle {
                    anchors.fill: parent
                    z: -2
                    color: "black"
                }

                Component.onCompleted: {
                    filePreView.parent = previewArea
                    filePreView.anchors.fill = previewArea
                    filePreView.anchors.centerIn = previewArea
                    filePreView.z = -1
                }

                MouseArea {
                    objectName: "filePreviewMouse"
                    anchors.fill: parent
                    acceptedButtons: Qt.MiddleButton | Qt.RightButton
                    property point last
                    onPressed: last = Qt.point(mouse.x, mouse.y)
                    onPositionChanged: {
                        if (!(mouse.buttons & Qt.MiddleButton))
                            return
                        filePreView.move(Qt.point(mouse.x - last.x, mouse.y - last.y))
                        last = Qt.point(mouse.x, mouse.y)
                    }
                    onDoubleClicked: if (mouse.button === Qt.RightButton) filePreView.fitAll()
                    onWheel: {
                        var centre = Qt.point(previewArea.width / 2, previewArea.height / 2)
                        if (wheel.angleDelta.y < 0)
                            filePreView.zoomOut(centre)
                        else
                            filePreView.zoomIn(centre)
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 6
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
}
