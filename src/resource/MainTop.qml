import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml 2.15

// The ribbon: the file button, the tab headers and the style menu on the
// first line, the current tab's groups below.
Rectangle {
    id: top
    objectName: "mainTop"
    color: uiStyle.windowColor

    // Title bars of the groups; the style menu sets it with the window colour.
    property color titleColor: "#B0E0E6"
    property int currentTab: 7
    readonly property bool compactSelect: mainWindow.width < 1128
    readonly property bool ready: mainWindow.idle && mainWindow.noStop
    readonly property int axisMode: hardwareConfig.axisCtrlMode

    readonly property var tabTitles: [qsTr("开始"), qsTr("编辑"), qsTr("绘制"), qsTr("数控"), qsTr("设备参数"),
                                      qsTr("工具"), qsTr("帮助"), qsTr("操作员")]

    readonly property var styles: [
        [qsTr("Office 2007(蓝色样式)(B)"), "#CFFFFF", "#B0E0E6"],
        [qsTr("Office 2007(黑色样式)(L)"), "#666666", "#758A99"],
        [qsTr("Office 2007(银色样式)(S)"), "lightgray", "#C0C0C0"],
        [qsTr("Office 2007(水绿色样式)(A)"), "#99FFCC", "#40E0D0"],
        [qsTr("Windows 7(D)"), "#C0EBD7", "#A4E2C6"]
    ]

    function chooseTab(index) {
        if (adminLogin.buttonEnable[index] === true)
            currentTab = index
    }

    function chooseStyle(index) {
        uiStyle.windowColor = styles[index][1]
        titleColor = styles[index][2]
    }

    function openFile(path) {
        if (mainWindow.markActionObject !== null) {
            if (path === undefined)
                mainWindow.markActionObject.openFile()
            else
                mainWindow.markActionObject.openFile(path)
        } else if (path === undefined) {
            actionDispatch.openFile()
        } else {
            actionDispatch.openFile(path, true)
        }
    }

    function newFile() {
        if (mainWindow.markActionObject !== null)
            mainWindow.markActionObject.newFile()
        else
            actionDispatch.newFile()
    }

    function saveFile(saveAs) {
        if (mainWindow.markActionObject !== null) {
            mainWindow.markActionObject.saveFile(saveAs)
        } else {
            var name = actionDispatch.currentfileName
            if (saveAs || name.length === 0)
                actionDispatch.saveFile()
            else
                actionDispatch.saveFile(name)
        }
    }

    function setLanguage(language, text) {
        userParaManager.language = language
        messageBox.qmlWarning(text)
        console.info(text)
        userParaConfig.isSave = false
        userParaConfig.saveSetup()
    }

    function editCall(member) {
        actionDispatch[member]()
        mainWindow.call(mainWindow.markActionObject, "updateList")
    }

    function blockSafeEditCall(member) {
        if (mainWindow.blockMode()) {
            mainWindow.warnBlockMode()
            return
        }
        editCall(member)
    }

    function showCentre() {
        drawingView.fitCutRange()
        mainWindow.call(mainWindow.markActionObject, "updateList")
        mainWindow.call(mainWindow.blockModelObject, "update")
    }

    function openPowerCheck() {
        var shown = axisMode === 2 ? "PowerCheckDialog2.qml" : "PowerCheckDialog.qml"
        var closed = axisMode === 2 ? "PowerCheckDialog.qml" : "PowerCheckDialog2.qml"
        mainWindow.openDialog(shown)
        mainWindow.closeDialog(closed)
    }

    function openVersion() {
        mainWindow.openDialog("VersionDialog.qml")
        cutter.getVersion()
    }

    Connections {
        target: adminLogin
        function onLogin() { top.currentTab = 0 }
    }

    // A ribbon button: a caption under an icon, as wide as its caption.
    component RibbonButton: KBasicButton {
        fontSize: 13
        implicitWidth: Math.max(56, text.length * 14 + 14)
        implicitHeight: 68
    }

    component RibbonGroup: KTopGroup {
        default property alias buttons: buttonRow.data
        titleBgColor: top.titleColor
        titlePixelSize: 13
        width: buttonRow.implicitWidth + 8
        height: groupRow.height
        visible: buttonRow.visibleChildren.length > 0

        Row {
            id: buttonRow
            x: 4
            y: 3
            spacing: 1
        }
    }

    component RibbonMenuItem: MenuItem {
        font.pixelSize: 13
    }

    // --- first line ---

    KPopupButton {
        id: fileButton
        objectName: "button_file"
        x: 2
        y: 2
        width: 64
        height: 28
        hasIcon: false
        text: qsTr("文件")
        fontSize: 14
        defaultColor: "#00A8F2"
        enabled: mainWindow.idle
        popupMenu: fileMenu
    }

    Row {
        id: tabRow
        objectName: "tabRow"
        x: fileButton.x + fileButton.width + 6
        y: 2
        spacing: 0

        Repeater {
            model: adminLogin.fristLogin ? 8 : 7
            delegate: Rectangle {
                objectName: "tab_" + index
                width: 80
                height: 28
                color: top.currentTab === index ? Qt.lighter(top.color, 1.15) : "transparent"
                border.width: top.currentTab === index ? 1 : 0
                border.color: "grey"
                Text {
                    anchors.centerIn: parent
                    text: top.tabTitles[index]
                    font.pixelSize: 14
                    font.bold: top.currentTab === index
                    color: adminLogin.buttonEnable[index] === true ? "black" : "grey"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: top.chooseTab(index)
                }
            }
        }
    }

    KPopupButton {
        id: styleButton
        objectName: "button_style"
        anchors.right: parent.right
        anchors.rightMargin: 2
        y: 2
        width: userParaConfig.language === 0 ? 70 : 60
        height: 28
        hasIcon: false
        text: qsTr("样式")
        fontSize: 14
        popupMenu: styleMenu
        popupMenuY: height
    }

    Menu {
        id: styleMenu
        objectName: "styleMenu"
        Instantiator {
            model: top.styles.length
            delegate: RibbonMenuItem {
                objectName: "style_" + index
                text: top.styles[index][0]
                onTriggered: top.chooseStyle(index)
            }
            onObjectAdded: styleMenu.insertItem(index, object)
            onObjectRemoved: styleMenu.removeItem(object)
        }
    }

    Menu {
        id: fileMenu
        objectName: "fileMenu"
        width: 420
        RibbonMenuItem {
            objectName: "menu_open"
            text: qsTr("打开文件...")
            onTriggered: top.openFile()
        }
        RibbonMenuItem {
            objectName: "menu_new"
            text: qsTr("新建文件")
            onTriggered: top.newFile()
        }
        RibbonMenuItem {
            objectName: "menu_save"
            text: qsTr("保存")
            onTriggered: top.saveFile(false)
        }
        RibbonMenuItem {
            objectName: "menu_saveAs"
            text: qsTr("另存为...")
            onTriggered: top.saveFile(true)
        }
        RibbonMenuItem {
            objectName: "menu_userSetting"
            text: qsTr("用户设置")
            onTriggered: mainWindow.openDialog("UserSettingDialog.qml")
        }
        RibbonMenuItem {
            objectName: "menu_exit"
            text: qsTr("退出")
            onTriggered: fileMenu.close()
        }
        MenuSeparator {}
        RibbonMenuItem {
            objectName: "menu_recentTitle"
            text: qsTr("最近打开的文件:")
            enabled: false
        }
        Instantiator {
            // Rows beyond the files there are would open nothing.
            model: Math.max(0, Math.min(userParaConfig.recentFileCount, userSetting.recentFile.length))
            delegate: RibbonMenuItem {
                objectName: "menu_recent_" + index
                readonly property string path: userSetting.recentFile[index] || ""
                text: path
                ToolTip.visible: hovered
                ToolTip.text: path
                onTriggered: top.openFile(path)
            }
            // After the six entries, the separator and the title.
            onObjectAdded: fileMenu.insertItem(8 + index, object)
            onObjectRemoved: fileMenu.removeItem(object)
        }
    }

    // --- groups of the current tab ---

    Item {
        id: groupRow
        objectName: "groupRow"
        x: 2
        y: 34
        width: top.width - 4
        height: top.height - y - 2
        clip: true

        // 开始
        Row {
            objectName: "page_0"
            visible: top.currentTab === 0
            height: parent.height
            spacing: 2

            RibbonGroup {
                objectName: "group_common"
                title: qsTr("常用功能")
                RibbonButton {
                    objectName: "button_overallOffset"
                    text: qsTr("整体补偿")
                    enabled: mainWindow.idle
                    onClicked: mainWindow.openDialog("OverallOffsetDialog.qml")
                }
                RibbonButton {
                    objectName: "button_dataCopy"
                    text: qsTr("数据复制平移")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("DataCopy.qml")
                }
                RibbonButton {
                    objectName: "button_arrayProcess"
                    text: qsTr("阵列加工")
                    enabled: top.ready || processAction.arrayProcessMode
                    onClicked: mainWindow.openDialog("ArrayProcess.qml")
                }
                RibbonButton {
                    objectName: "button_laserControl"
                    text: qsTr("激光器控制")
                    enabled: top.ready
                    onClicked: mainWindow.openDeviceParameter(3)
                }
                RibbonButton {
                    objectName: "button_splitBlock"
                    text: qsTr("分块")
                    enabled: top.ready
                    visible: globalParameter.mixCut
                    onClicked: mainWindow.openDialog("SplitBlockDialog.qml")
                }
                KPopupBasicButton {
                    objectName: "button_splitBlockMenu"
                    text: qsTr("分块")
                    width: 64
                    height: 68
                    enabled: top.ready
                    visible: !globalParameter.mixCut
                    popupMenu: splitMenu
                    onClicked: mainWindow.openDialog("SplitBlockDialog.qml")
                }
                RibbonButton {
                    objectName: "button_groupLocate"
                    text: qsTr("分组定位")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("GroupMarkLocate.qml")
                }
                RibbonButton {
                    objectName: "button_showCentre"
                    text: qsTr("显示中间")
                    onClicked: top.showCentre()
                }
                RibbonButton {
                    objectName: "button_showCamera"
                    text: qsTr("显示相机")
                    onClicked: mainWindow.openDialog("VisionDialog.qml")
                }
            }

            RibbonGroup {
                objectName: "group_select"
                title: qsTr("选择")
                visible: !top.compactSelect
                RibbonButton {
                    objectName: "button_selectAll"
                    text: qsTr("全选")
                    enabled: top.ready
                    onClicked: actionDispatch.selectAll()
                }
                RibbonButton {
                    objectName: "button_selectInverted"
                    text: qsTr("反选")
                    enabled: top.ready
                    onClicked: actionDispatch.selectInverted()
                }
                KPopupButton {
                    objectName: "button_selectLayer"
                    text: qsTr("选层")
                    fontSize: 13
                    width: 56
                    height: 68
                    enabled: top.ready
                    popupMenu: layerMenu
                }
                RibbonButton {
                    objectName: "button_selectBlock"
                    text: qsTr("选块")
                    enabled: top.ready
                    visible: !globalParameter.mixCut
                    onClicked: mainWindow.openDialog("BlockSelect.qml")
                }
                RibbonButton {
                    objectName: "button_selectSize"
                    text: qsTr("按面积选")
                    enabled: top.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "selectSize")
                }
                RibbonButton {
                    objectName: "button_selectClear"
                    text: qsTr("全清")
                    enabled: top.ready
                    onClicked: actionDispatch.reset()
                }
                RibbonButton {
                    objectName: "button_selectCut"
                    text: qsTr("选已切")
                    enabled: top.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "slectCutted")
                }
                RibbonButton {
                    objectName: "button_selectNotCut"
                    text: qsTr("选未切")
                    enabled: top.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "slectNoCutted")
                }
            }

            RibbonGroup {
                objectName: "group_selectCompact"
                title: qsTr("选择")
                visible: top.compactSelect
                KPopupButton {
                    id: compactSelectButton
                    objectName: "button_selectCompact"
                    text: qsTr("选择")
                    fontSize: 13
                    width: 56
                    height: 68
                    popupMenu: compactSelectMenu
                }
            }

            RibbonGroup {
                objectName: "group_process"
                title: qsTr("工艺参数")
                RibbonButton {
                    objectName: "button_doubleCut"
                    text: qsTr("双头切割")
                    visible: hardwareConfig.useDoubleHeadCut
                    onClicked: mainWindow.openDialog("DoubleCutParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_capPara"
                    text: qsTr("卷料参数")
                    visible: (top.axisMode === 2 || hardwareConfig.haveAxisW) && top.axisMode !== 1
                             && top.axisMode !== 4
                    onClicked: mainWindow.openDialog(top.axisMode === 2 ? "CapTaskmgrDialog.qml" : "CapParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_dualPlatform"
                    text: qsTr("双平台参数")
                    visible: top.axisMode === 1
                    onClicked: mainWindow.openDialog("DualPlatformParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_flyCut"
                    text: qsTr("飞行参数")
                    visible: hardwareConfig.supportFlyCut
                    onClicked: mainWindow.openDialog("FlyCutParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_layerSetting"
                    text: qsTr("工艺参数")
                    onClicked: mainWindow.openDialog("LayerSettingDialog.qml")
                }
            }
        }

        // 编辑
        Row {
            objectName: "page_1"
            visible: top.currentTab === 1
            height: parent.height

            RibbonGroup {
                objectName: "group_edit"
                title: qsTr("可用编辑")
                RibbonButton {
                    objectName: "button_undo"
                    text: qsTr("撤销")
                    enabled: top.ready
                    onClicked: top.editCall("undo")
                }
                RibbonButton {
                    objectName: "button_redo"
                    text: qsTr("恢复")
                    enabled: top.ready
                    onClicked: top.editCall("redo")
                }
                RibbonButton {
                    objectName: "button_mergePolyline"
                    text: qsTr("合并多段线")
                    enabled: top.ready
                    onClicked: top.blockSafeEditCall("mergePolyline")
                }
                RibbonButton {
                    objectName: "button_splitPolyline"
                    text: qsTr("拆散多段线")
                    enabled: top.ready
                    onClicked: top.blockSafeEditCall("splitPolyline")
                }
                RibbonButton {
                    objectName: "button_group"
                    text: qsTr("群组")
                    enabled: top.ready
                    onClicked: top.editCall("groupSelected")
                }
                RibbonButton {
                    objectName: "button_ungroup"
                    text: qsTr("分离群组")
                    enabled: top.ready
                    onClicked: top.editCall("breakupSelected")
                }
                RibbonButton {
                    objectName: "button_reduceExpand"
                    text: qsTr("内缩外扩")
                    enabled: mainWindow.idle
                    onClicked: mainWindow.openDialog("ReduceExpandDialog.qml")
                }
                RibbonButton {
                    objectName: "button_chamfer"
                    text: qsTr("倒圆角")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("ChamferDialog.qml")
                }
                RibbonButton {
                    objectName: "button_craftLead"
                    text: qsTr("引线")
                    visible: top.axisMode === 3
                    onClicked: mainWindow.openDialog("CraftLeadDialog.qml")
                }
                RibbonButton {
                    objectName: "button_drawData"
                    text: qsTr("参数作图")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("DrawDataDialog.qml")
                }
                RibbonButton {
                    objectName: "button_hatch"
                    text: qsTr("填充")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("DrawHatchDialog.qml")
                }
                Repeater {
                    model: [["array", qsTr("阵列")], ["translate", qsTr("平移")], ["scale", qsTr("缩放")],
                            ["rotate", qsTr("旋转")], ["mirror", qsTr("镜像")], ["shear", qsTr("倾斜")]]
                    delegate: RibbonButton {
                        objectName: "button_" + modelData[0]
                        text: modelData[1]
                        enabled: top.ready
                        onClicked: mainWindow.openEditData(index)
                    }
                }
            }
        }

        // 绘制
        Row {
            objectName: "page_2"
            visible: top.currentTab === 2
            height: parent.height

            RibbonGroup {
                objectName: "group_draw"
                title: qsTr("图形")
                Repeater {
                    model: [["circle", qsTr("圆")], ["line", qsTr("直线")], ["rect", qsTr("矩形")],
                            ["runway", qsTr("跑道")], ["arc", qsTr("圆弧")], ["polyline", qsTr("多段线")],
                            ["ellipse", qsTr("椭圆")], ["point", qsTr("点")], ["measure", qsTr("测量")]]
                    delegate: RibbonButton {
                        objectName: "button_draw_" + modelData[0]
                        text: modelData[1]
                        enabled: top.ready
                        onClicked: mainWindow.startOperation(modelData[0])
                    }
                }
                RibbonButton {
                    objectName: "button_drawText"
                    text: qsTr("文字")
                    enabled: top.ready
                    onClicked: mainWindow.openEntityDialog("DrawTextDialog.qml")
                }
                RibbonButton {
                    objectName: "button_drawCode"
                    text: qsTr("条码")
                    enabled: top.ready
                    onClicked: mainWindow.openEntityDialog("DrawCodeDialog.qml")
                }
            }
        }

        // 数控
        Row {
            objectName: "page_3"
            visible: top.currentTab === 3
            height: parent.height
            spacing: 2

            RibbonGroup {
                objectName: "group_calibration"
                title: qsTr("设备校正")
                RibbonButton {
                    objectName: "button_galvoCali"
                    text: qsTr("振镜校正")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("GalvoCaliDialog.qml")
                }
                RibbonButton {
                    objectName: "button_autoFocus"
                    text: qsTr("焦点测量")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("AutoFocus.qml")
                }
                RibbonButton {
                    objectName: "button_cutHeadHeight"
                    text: qsTr("切割头寻焦")
                    enabled: top.ready
                    visible: top.axisMode === 3
                    onClicked: mainWindow.openDialog("CutHeadHeightDialog.qml")
                }
                RibbonButton {
                    objectName: "button_sharpnessFocus"
                    text: qsTr("相机寻焦")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("SharpnessAutoFocus.qml")
                }
            }
            RibbonGroup {
                objectName: "group_deviceControl"
                title: qsTr("设备控制")
                RibbonButton {
                    // Raw card commands: privileged users only, never while a job runs.
                    objectName: "button_motionCtrlCmd"
                    text: qsTr("运动控制指令")
                    enabled: mainWindow.privileged && mainWindow.idle
                    onClicked: mainWindow.openDialog("MotionCtrlCmd.qml")
                }
                RibbonButton {
                    objectName: "button_motionCtrl"
                    text: qsTr("运动控制")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("MotionCtrlDialog.qml")
                }
            }
            RibbonGroup {
                objectName: "group_deviceCheck"
                title: qsTr("设备检测")
                RibbonButton {
                    objectName: "button_statusIO"
                    text: qsTr("IO状态")
                    onClicked: mainWindow.openDialog("StatusIODialog.qml")
                }
            }
        }

        // 设备参数
        Row {
            objectName: "page_4"
            visible: top.currentTab === 4
            height: parent.height
            spacing: 2

            RibbonGroup {
                objectName: "group_deviceParameter"
                title: qsTr("设备参数")
                Repeater {
                    model: [["galvo", qsTr("振镜")], ["camera", qsTr("相机")], ["platform", qsTr("平台")],
                            ["laser", qsTr("激光器")], ["motor", qsTr("电机")]]
                    delegate: RibbonButton {
                        objectName: "button_param_" + modelData[0]
                        text: modelData[1]
                        enabled: top.ready
                        onClicked: mainWindow.openDeviceParameter(index)
                    }
                }
            }
            RibbonGroup {
                objectName: "group_system"
                title: qsTr("系统配置")
                RibbonButton {
                    objectName: "button_hardwareConfig"
                    text: qsTr("系统配置")
                    enabled: !mainWindow.noStop || mainWindow.idle
                    onClicked: mainWindow.openDialog("HardwareConfigDialog.qml")
                }
            }
        }

        // 工具
        Row {
            objectName: "page_5"
            visible: top.currentTab === 5
            height: parent.height

            RibbonGroup {
                objectName: "group_tools"
                title: qsTr("工具")
                RibbonButton {
                    objectName: "button_mccLog"
                    text: qsTr("调试日志")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("MccLogDialog.qml")
                }
                RibbonButton {
                    objectName: "button_showRange"
                    text: qsTr("显示范围")
                    onClicked: mainWindow.openDialog("ShowRangeDialog.qml")
                }
                RibbonButton {
                    objectName: "button_cutTest"
                    text: qsTr("循环切割")
                    onClicked: mainWindow.openDialog("CutTestDialog.qml")
                }
                RibbonButton {
                    objectName: "button_powerCheck"
                    text: qsTr("功率检测")
                    enabled: top.ready
                    onClicked: top.openPowerCheck()
                }
                RibbonButton {
                    objectName: "button_logRecord"
                    text: qsTr("软件日志")
                    onClicked: mainWindow.openDialog("LogRecordDialog.qml")
                }
            }
        }

        // 帮助
        Row {
            objectName: "page_6"
            visible: top.currentTab === 6
            height: parent.height

            RibbonGroup {
                objectName: "group_help"
                title: qsTr("帮助")
                RibbonButton {
                    objectName: "button_help"
                    text: qsTr("帮助")
                }
                RibbonButton {
                    objectName: "button_admin"
                    text: qsTr("权限管理")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("AdminDialog.qml")
                }
                KPopupButton {
                    objectName: "button_language"
                    text: qsTr("语言")
                    fontSize: 13
                    width: 56
                    height: 68
                    popupMenu: languageMenu
                }
                RibbonButton {
                    objectName: "button_version"
                    text: qsTr("版本")
                    onClicked: top.openVersion()
                }
            }
        }

        // 操作员
        Row {
            objectName: "page_7"
            visible: top.currentTab === 7 && adminLogin.fristLogin
            height: parent.height

            RibbonGroup {
                objectName: "group_operator"
                title: qsTr("常用功能")
                RibbonButton {
                    objectName: "button_operator_admin"
                    text: qsTr("权限管理")
                    enabled: top.ready
                    onClicked: mainWindow.openDialog("AdminDialog.qml")
                }
                RibbonButton {
                    objectName: "button_operator_arrayProcess"
                    text: qsTr("阵列加工")
                    enabled: top.ready || processAction.arrayProcessMode
                    onClicked: mainWindow.openDialog("ArrayProcess.qml")
                }
                RibbonButton {
                    objectName: "button_operator_showCamera"
                    text: qsTr("显示相机")
                    onClicked: mainWindow.openDialog("VisionDialog.qml")
                }
            }
        }
    }

    // --- menus of the groups ---

    Menu {
        id: splitMenu
        objectName: "splitMenu"
        Instantiator {
            model: [["normal", qsTr("普通分块"), "SplitBlockDialog.qml"],
                    ["free", qsTr("独立分块"), "FreeSplitBlockDialog.qml"],
                    ["manual", qsTr("手动分块"), "ManualSplitBlockDialog.qml"],
                    ["custom", qsTr("自定义分块"), "SplitBlockCustomDialog.qml"]]
            delegate: RibbonMenuItem {
                objectName: "menu_split_" + modelData[0]
                text: modelData[1]
                onTriggered: mainWindow.openDialog(modelData[2])
            }
            onObjectAdded: splitMenu.insertItem(index, object)
            onObjectRemoved: splitMenu.removeItem(object)
        }
    }

    Menu {
        id: layerMenu
        objectName: "layerMenu"
        Instantiator {
            model: 13
            delegate: RibbonMenuItem {
                objectName: "menu_layer_" + index
                text: qsTr("图层%1").arg(index)
                onTriggered: actionDispatch.selectLayer(index)
            }
            onObjectAdded: layerMenu.insertItem(index, object)
            onObjectRemoved: layerMenu.removeItem(object)
        }
    }

    Menu {
        id: languageMenu
        objectName: "languageMenu"
        RibbonMenuItem {
            objectName: "menu_chinese"
            text: "简体中文"
            onTriggered: top.setLanguage(1, qsTr("切换语言到中文，请重启软件！"))
        }
        RibbonMenuItem {
            objectName: "menu_english"
            text: "English"
            onTriggered: top.setLanguage(0, "Switch language to English,please restart the software!")
        }
    }

    // The selection group in one drop-down, below 1128 px of window width.
    Menu {
        id: compactSelectMenu
        objectName: "compactSelectMenu"
        RibbonMenuItem {
            objectName: "menu_selectAll"
            text: qsTr("全选")
            enabled: top.ready
            onTriggered: actionDispatch.selectAll()
        }
        RibbonMenuItem {
            objectName: "menu_selectInverted"
            text: qsTr("反选")
            enabled: top.ready
            onTriggered: actionDispatch.selectInverted()
        }
        Menu {
            id: compactLayerMenu
            objectName: "menu_selectLayer"
            title: qsTr("选层")
            enabled: top.ready
            Instantiator {
                model: 13
                delegate: RibbonMenuItem {
                    objectName: "menu_compactLayer_" + index
                    text: qsTr("图层%1").arg(index)
                    onTriggered: actionDispatch.selectLayer(index)
                }
                onObjectAdded: compactLayerMenu.insertItem(index, object)
                onObjectRemoved: compactLayerMenu.removeItem(object)
            }
        }
        RibbonMenuItem {
            objectName: "menu_selectBlock"
            text: qsTr("选块")
            enabled: top.ready
            visible: !globalParameter.mixCut
            height: visible ? implicitHeight : 0
            onTriggered: mainWindow.openDialog("BlockSelect.qml")
        }
        RibbonMenuItem {
            objectName: "menu_selectSize"
            text: qsTr("按面积选")
            enabled: top.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "selectSize")
        }
        RibbonMenuItem {
            objectName: "menu_selectClear"
            text: qsTr("全清")
            enabled: top.ready
            onTriggered: actionDispatch.reset()
        }
        RibbonMenuItem {
            objectName: "menu_selectCut"
            text: qsTr("选已切")
            enabled: top.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "slectCutted")
        }
        RibbonMenuItem {
            objectName: "menu_selectNotCut"
            text: qsTr("选未切")
            enabled: top.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "slectNoCutted")
        }
    }

    onCompactSelectChanged: if (!compactSelect) compactSelectMenu.close()
}
