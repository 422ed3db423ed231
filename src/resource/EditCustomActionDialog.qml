import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml 2.15
import "KBasicControls"
import "EditNumbers.js" as EditNumbers

// "PLC过程编辑": the process hook tree at the left, the steps of the selected
// hook at the right, the editing tools while the hook may be edited, and the
// run, the hook files and closing at the bottom. Every name reaches the model
// untranslated; only what is shown goes through the translation.
KWindow2 {
    id: root
    objectName: "editCustomActionDialog"
    title: qsTr("PLC过程编辑")
    width: 980
    height: 620

    // The tree's entries under their QML names, in row order: the entry of
    // row n is the n-th name.
    readonly property var processes: [
        group_cutPre, ctmpcs_onCut,
        group_cutProcess, ctmpcs_onFileStart, ctmpcs_onFileEnd, ctmpcs_onLayerStart, ctmpcs_onLayerEnd,
        ctmpcs_onProgStart, ctmpcs_onProgEnd, ctmpcs_onStop, ctmpcs_onPause, ctmpcs_onContinue,
        ctmpcs_onLoadMatrial, ctmpcs_onUnLoadMatrial,
        group_warning, ctmpcs_onLaserWarning, ctmpcs_onAirWarning, ctmpcs_onServerWarning, ctmpcs_onCrashStop,
        ctmpcs_onWaterWarning, ctmpcs_onDriverWarning, ctmpcs_onMccCardUnNetWarning,
        group_swapPlate, ctmpcs_onSwapPlateA, ctmpcs_onSwapPlateB,
        group_customProc, ctmpcs_customProc1, ctmpcs_customProc2, ctmpcs_customProc3, ctmpcs_customProc4,
        ctmpcs_customProc5, ctmpcs_customProc6, ctmpcs_customProc7, ctmpcs_customProc8, ctmpcs_customProc9,
        ctmpcs_customProc10, ctmpcs_customProc11, ctmpcs_customProc12, ctmpcs_customProc13,
        ctmpcs_customProc14, ctmpcs_customProc15
    ]

    // The add menu: object-name key, title, the registry names under it.
    readonly property var catalogue: [
        ["laser", QT_TR_NOOP("激光"), [QT_TR_NOOP("开激光"), QT_TR_NOOP("关激光"), QT_TR_NOOP("开光闸"),
                                      QT_TR_NOOP("关光闸"), QT_TR_NOOP("开红光"), QT_TR_NOOP("关红光")]],
        ["gas", QT_TR_NOOP("气体"), [QT_TR_NOOP("开吸附"), QT_TR_NOOP("关吸附"), QT_TR_NOOP("开破真空"),
                                    QT_TR_NOOP("关破真空"), QT_TR_NOOP("开吹气"), QT_TR_NOOP("关吹气")]],
        ["input", QT_TR_NOOP("数字输入"),
         [QT_TR_NOOP("等待输入口1，超时继续"), QT_TR_NOOP("等待输入口2，超时继续"), QT_TR_NOOP("等待输入口3，超时继续"),
          QT_TR_NOOP("等待输入口4，超时继续"), QT_TR_NOOP("等待输入口5，超时继续"), QT_TR_NOOP("等待输入口6，超时继续"),
          QT_TR_NOOP("等待输入口1，超时报警"), QT_TR_NOOP("等待输入口2，超时报警"), QT_TR_NOOP("等待输入口3，超时报警"),
          QT_TR_NOOP("等待输入口4，超时报警"), QT_TR_NOOP("等待输入口5，超时报警"), QT_TR_NOOP("等待输入口6，超时报警")]],
        ["output", QT_TR_NOOP("数字输出"),
         [QT_TR_NOOP("关闭所有输出口"), QT_TR_NOOP("打开1输出口"), QT_TR_NOOP("打开2输出口"), QT_TR_NOOP("打开3输出口"),
          QT_TR_NOOP("打开4输出口"), QT_TR_NOOP("打开5输出口"), QT_TR_NOOP("打开6输出口"), QT_TR_NOOP("关闭1输出口"),
          QT_TR_NOOP("关闭2输出口"), QT_TR_NOOP("关闭3输出口"), QT_TR_NOOP("关闭4输出口"), QT_TR_NOOP("关闭5输出口"),
          QT_TR_NOOP("关闭6输出口")]],
        ["delay", QT_TR_NOOP("延时"), [QT_TR_NOOP("上料延时"), QT_TR_NOOP("下料延时"), QT_TR_NOOP("开吸附延时"),
                                      QT_TR_NOOP("关吸附延时"), QT_TR_NOOP("开破真空延时"), QT_TR_NOOP("关破真空延时")]],
        ["power", QT_TR_NOOP("功率检查"), [QT_TR_NOOP("测量功率"), QT_TR_NOOP("功率自动补偿")]],
        ["mes", QT_TR_NOOP("mes"), [QT_TR_NOOP("扫码枪扫码"), QT_TR_NOOP("扫码内容上传"), QT_TR_NOOP("扫码内容存本地")]],
        ["mixed", QT_TR_NOOP("混合"), [QT_TR_NOOP("开光源"), QT_TR_NOOP("关光源"), QT_TR_NOOP("标刻二维码"),
                                      QT_TR_NOOP("开离子风机"), QT_TR_NOOP("关离子风机"), QT_TR_NOOP("有料检查")]],
        ["call", QT_TR_NOOP("调用过程"),
         [QT_TR_NOOP("1号自定义过程"), QT_TR_NOOP("2号自定义过程"), QT_TR_NOOP("3号自定义过程"), QT_TR_NOOP("4号自定义过程"),
          QT_TR_NOOP("5号自定义过程"), QT_TR_NOOP("6号自定义过程"), QT_TR_NOOP("7号自定义过程"), QT_TR_NOOP("8号自定义过程"),
          QT_TR_NOOP("9号自定义过程"), QT_TR_NOOP("10号自定义过程"), QT_TR_NOOP("11号自定义过程"),
          QT_TR_NOOP("12号自定义过程"), QT_TR_NOOP("13号自定义过程"), QT_TR_NOOP("14号自定义过程"),
          QT_TR_NOOP("15号自定义过程")]]
    ]

    // The tree's names, for the translation of what the rows show.
    readonly property var treeNames: [
        QT_TR_NOOP("预置标准切割"), QT_TR_NOOP("直接切割"), QT_TR_NOOP("加工流程"), QT_TR_NOOP("文件开始"),
        QT_TR_NOOP("文件结束"), QT_TR_NOOP("图层开始"), QT_TR_NOOP("图层结束"), QT_TR_NOOP("程序启动时"),
        QT_TR_NOOP("程序退出时"), QT_TR_NOOP("停止"), QT_TR_NOOP("暂停"), QT_TR_NOOP("继续"), QT_TR_NOOP("上料"),
        QT_TR_NOOP("下料"), QT_TR_NOOP("报警处理"), QT_TR_NOOP("激光报警"), QT_TR_NOOP("气压报警"),
        QT_TR_NOOP("伺服报警"), QT_TR_NOOP("急停报警"), QT_TR_NOOP("水箱报警"), QT_TR_NOOP("驱动器报警"),
        QT_TR_NOOP("板卡掉线报警"), QT_TR_NOOP("交换工作台"), QT_TR_NOOP("切换到工作台A"),
        QT_TR_NOOP("切换到工作台B"), QT_TR_NOOP("自定义过程")
    ]

    // The entry at the tree's selected row.
    readonly property var selected: plcManager.currentIndex >= 0 && plcManager.currentIndex < processes.length
                                    ? processes[plcManager.currentIndex] : null
    readonly property bool editable: selected !== null && selected.isAllowEdit
    // Hooks may be called from the custom processes and the platform changes only.
    readonly property bool callsAllowed: selected !== null && (selected.parentName === "自定义过程"
                                                               || selected.parentName === "交换工作台")
    property string heading: qsTr("预置标准切割_/直接切割")
    // Which tool opened the add menu.
    property bool addAfter: true

    onOpenWindow: processTree.positionViewAtIndex(plcManager.currentIndex, ListView.Contain)

    function selectHook(row) {
        plcManager.currentIndex = row
        var entry = processes[row]
        heading = qsTr(entry.parentName) + "/" + qsTr(entry.name)
    }

    function toggleGroup(row) {
        var entry = processes[row]
        plcManager.flatGroup(entry.name, !entry.visible)
    }

    function addStep(name) {
        if (!editable)
            return
        if (addAfter)
            selected.addBack(selected.currentIndex, name)
        else
            selected.addFront(selected.currentIndex, name)
    }

    function stepForward() {
        if (editable && selected.currentIndex < selected.rowCount() - 1)
            selected.currentIndex = selected.currentIndex + 1
    }

    function stepBackward() {
        if (editable && selected.currentIndex > 0)
            selected.currentIndex = selected.currentIndex - 1
    }

    // A typed value goes to its own row; text that is no number changes nothing.
    function editParam(row, text) {
        var value = EditNumbers.number(text)
        if (!isFinite(value) || selected === null)
            return
        selected.currentIndex = row
        selected.setValue(selected.currentIndex, value)
    }

    // A read replaces the steps without row notices: the list reads its hook anew.
    function rereadSteps() {
        stepList.model = null
        stepList.model = Qt.binding(function() { return root.selected })
    }

    component ToolButton: KBasicButton {
        isColumn: false
        hasIcon: false
        fontSize: 14
        topPadding: 7
        bottomPadding: 7
        leftPadding: 10
        rightPadding: 10
        width: Math.max(88, implicitWidth)
    }

    // The caption with the menu's triangle after it.
    component AddButton: KPopupButton {
        hasIcon: false
        fontSize: 14
        topPadding: 7
        bottomPadding: 7
        leftPadding: 10
        rightPadding: 10
        imgTextPadding: 6
        width: Math.max(104, implicitWidth)
        popupMenu: addMenu
    }

    Text {
        id: headingText
        objectName: "heading"
        x: 12
        y: 10
        text: root.heading
        font.pixelSize: 16
        font.bold: true
    }

    Text {
        objectName: "cautionNote"
        anchors.left: headingText.right
        anchors.leftMargin: 16
        anchors.verticalCenter: headingText.verticalCenter
        text: qsTr("请谨慎修改！")
        color: "red"
        font.pixelSize: 16
        font.bold: true
    }

    Rectangle {
        id: treeFrame
        objectName: "treeFrame"
        x: 12
        y: 40
        width: 300
        height: root.height - y - 60
        color: "white"
        border.color: "grey"

        ListView {
            id: processTree
            objectName: "processTree"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: plcManager
            ScrollBar.vertical: ScrollBar { objectName: "processTreeScrollBar" }

            delegate: Item {
                id: treeRow
                objectName: "treeRow_" + index
                readonly property var entry: root.processes[index]
                readonly property bool groupRow: entry.isGroup
                readonly property bool current: !groupRow && plcManager.currentIndex === index
                width: processTree.width
                height: groupRow || entry.visible ? 26 : 0
                visible: height > 0

                Rectangle {
                    objectName: "treeRowHighlight_" + index
                    anchors.fill: parent
                    color: treeRow.current ? "#CFB053" : "transparent"
                }

                MouseArea {
                    objectName: "treeRowArea_" + index
                    anchors.fill: parent
                    onPressed: if (!treeRow.groupRow) root.selectHook(index)
                    onDoubleClicked: if (treeRow.groupRow) root.toggleGroup(index)
                }

                Item {
                    objectName: "treeArrow_" + index
                    visible: treeRow.groupRow
                    x: 4
                    width: 18
                    height: parent.height
                    Image {
                        objectName: "treeArrowImage_" + index
                        anchors.centerIn: parent
                        source: "pic/trangle.bmp"
                        // Down while the group is expanded, right while collapsed.
                        rotation: treeRow.entry.visible ? 0 : -90
                    }
                    MouseArea {
                        objectName: "treeArrowArea_" + index
                        anchors.fill: parent
                        onClicked: root.toggleGroup(index)
                    }
                }

                Text {
                    objectName: "treeName_" + index
                    x: treeRow.groupRow ? 24 : 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(model.name)
                    font.pixelSize: 14
                    font.bold: treeRow.groupRow
                }
            }
        }
    }

    Rectangle {
        id: stepFrame
        objectName: "stepFrame"
        anchors.left: treeFrame.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: treeFrame.y
        height: treeFrame.height - (toolRow.visible ? toolRow.height + 8 : 0)
        color: "white"
        border.color: "grey"

        ListView {
            id: stepList
            objectName: "stepList"
            anchors.fill: parent
            anchors.margins: 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.selected
            ScrollBar.vertical: ScrollBar { objectName: "stepListScrollBar" }

            delegate: Rectangle {
                id: stepRow
                objectName: "stepRow_" + index
                readonly property bool current: root.selected !== null && root.selected.currentIndex === index
                width: stepList.width
                height: 32
                color: current ? "#CFB053" : (index % 2 ? "#F7F7F7" : "white")

                MouseArea {
                    objectName: "stepRowArea_" + index
                    anchors.fill: parent
                    onPressed: root.selected.currentIndex = index
                }

                Text {
                    objectName: "stepNumber_" + index
                    x: 8
                    width: 32
                    anchors.verticalCenter: parent.verticalCenter
                    text: index + 1
                    font.pixelSize: 14
                    color: "grey"
                }

                Text {
                    objectName: "stepName_" + index
                    x: 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr(model.name)
                    font.pixelSize: 14
                    font.bold: true
                }

                TextField {
                    id: paramField
                    objectName: "stepParam_" + index
                    visible: model.hasParam
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 120
                    height: 28
                    selectByMouse: true
                    font.pixelSize: 14
                    onTextEdited: root.editParam(index, text)
                }
                // The stored value, but not over what the operator is typing ("2." on the way to "2.5").
                Binding {
                    target: paramField
                    property: "text"
                    value: model.hasParam ? String(model.param) : ""
                    when: !paramField.activeFocus
                    restoreMode: Binding.RestoreNone
                }
            }
        }
    }

    Row {
        id: toolRow
        objectName: "toolRow"
        visible: root.editable
        anchors.left: stepFrame.left
        anchors.top: stepFrame.bottom
        anchors.topMargin: 8
        spacing: 6

        AddButton {
            objectName: "button_addBack"
            text: qsTr("之后添加")
            onPressed: root.addAfter = true
        }
        AddButton {
            objectName: "button_addFront"
            text: qsTr("之前添加")
            onPressed: root.addAfter = false
        }
        ToolButton {
            objectName: "button_forward"
            text: qsTr("向前")
            onClicked: root.stepForward()
        }
        ToolButton {
            objectName: "button_backward"
            text: qsTr("向后")
            onClicked: root.stepBackward()
        }
        ToolButton {
            objectName: "button_erease"
            text: qsTr("清除一步")
            onClicked: if (root.editable) root.selected.erease(root.selected.currentIndex)
        }
        ToolButton {
            objectName: "button_ereaseAll"
            text: qsTr("删除所有")
            onClicked: if (root.editable) root.selected.ereaseAll()
        }
    }

    Row {
        objectName: "bottomRow"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 6

        ToolButton {
            objectName: "button_testDo"
            text: qsTr("执行")
            onClicked: if (root.selected !== null) root.selected.testDo()
        }
        ToolButton {
            objectName: "button_save"
            text: qsTr("保存")
            onClicked: plcManager.save()
        }
        ToolButton {
            objectName: "button_load"
            text: qsTr("读取")
            onClicked: {
                plcManager.load()
                root.rereadSteps()
            }
        }
        ToolButton {
            objectName: "button_recover"
            text: qsTr("恢复默认配置")
            onClicked: {
                plcManager.recover()
                root.rereadSteps()
            }
        }
        ToolButton {
            objectName: "button_ok"
            text: qsTr("确定")
            onClicked: root.closeWindow()
        }
    }

    FontMetrics {
        id: entryMetrics
        font.bold: true
        font.pixelSize: 14
    }

    KMenu {
        id: addMenu
        objectName: "addMenu"
        delegate: KMenuItem {
            objectName: subMenu !== null ? subMenu.objectName + "_entry" : ""
            hasIcon: false
            implicitWidth: Math.max(200, contentItem.implicitWidth + 40)
        }

        Instantiator {
            objectName: "addMenuTitles"
            model: root.catalogue
            delegate: KMenu {
                id: titleMenu
                objectName: "addMenu_" + modelData[0]
                readonly property bool calls: modelData[0] === "call"
                title: qsTr(modelData[1])
                enabled: !calls || root.callsAllowed
                // As wide as its widest entry needs.
                width: {
                    var widest = 0
                    var names = modelData[2]
                    for (var i = 0; i < names.length; ++i)
                        widest = Math.max(widest, entryMetrics.advanceWidth(qsTr(names[i])))
                    return Math.max(200, Math.ceil(widest) + 48)
                }

                Instantiator {
                    objectName: "addMenuItems_" + titleMenu.objectName
                    model: modelData[2]
                    delegate: KMenuItem {
                        objectName: "addAction_" + modelData
                        hasIcon: false
                        width: titleMenu.width
                        text: qsTr(modelData)
                        // A hook never calls itself directly.
                        enabled: !titleMenu.calls || root.selected === null || modelData !== root.selected.name
                        onTriggered: root.addStep(modelData)
                    }
                    onObjectAdded: titleMenu.insertItem(index, object)
                    onObjectRemoved: titleMenu.removeItem(object)
                }
            }
            onObjectAdded: addMenu.insertMenu(index, object)
            onObjectRemoved: addMenu.removeMenu(object)
        }
    }
}
