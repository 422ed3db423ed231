import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQml 2.15

// The ribbon: the file button, the tab headers and the style menu on the
// first line, the current tab's groups below.
Rectangle {
    id: ribbon
    objectName: "mainTop"
    color: uiStyle.windowColor

    // Title bars of the groups; the style menu sets it with the window colour.
    property color titleColor: "#B0E0E6"
    property int currentTab: 7
    // The selection group folds into its drop-down below 1128 px of window
    // width, and wherever the start tab's groups would not fit in full (an
    // English ribbon, or a machine with more process groups).
    readonly property bool compactSelect: mainWindow.width < 1128 || startTabFullWidth > groupRow.width
    readonly property int buttonSpacing: 1
    // The selection group's width with every button it offers, shown or not.
    readonly property real selectFullWidth: {
        var buttons = [selectAllButton, selectInvertedButton, selectLayerButton, selectSizeButton,
                       selectClearButton, selectCutButton, selectNotCutButton]
        if (!globalParameter.mixCut)
            buttons.push(selectBlockButton)
        var total = (buttons.length - 1) * buttonSpacing
        for (var i = 0; i < buttons.length; ++i)
            total += buttons[i].width
        return Math.max(total + 8, Math.ceil(selectGroup.titleImplicitWidth) + 16)
    }
    readonly property real startTabFullWidth: commonGroup.width + selectFullWidth + processGroup.width
                                              + 2 * page0.spacing
    // Where the tab row ends: the window's file name stays right of it.
    readonly property real tabsEnd: tabRow.x + tabRow.width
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
        var layers = mainWindow.dialogLoader("LayerSettingDialog.qml")
        if (layers !== null && layers.item !== null)
            layers.item.listIndex = 0
    }

    // A modal file dialog opened while the menu is still on screen would keep
    // the menu drawn behind it; the action waits for the menu to close and for
    // a few frames without it.
    property var afterFileMenu: null

    function runAfterFileMenu(action) {
        afterFileMenu = action
        if (!fileMenu.visible)
            fileMenuGone()
    }

    function fileMenuGone() {
        if (afterFileMenu !== null)
            afterFileMenuTimer.restart()
    }

    Timer {
        id: afterFileMenuTimer
        interval: 100
        onTriggered: {
            var action = ribbon.afterFileMenu
            ribbon.afterFileMenu = null
            if (action !== null)
                action()
        }
    }

    function newFile() {
        if (mainWindow.markActionObject !== null)
            mainWindow.markActionObject.newFile()
        else
            actionDispatch.newFile()
    }

    // A plain save of a drawing from another format asks for a job file:
    // the source is never written over.
    function saveFile(saveAs) {
        var current = actionDispatch.currentfileName
        var name = ""
        if (!saveAs && current.length > 0) {
            // A job with blocks is kept as ".vks": the dialog asks for that file.
            name = actionDispatch.plainSaveName(mainWindow.blockMode())
            if (name.length === 0)
                return
        }
        if (mainWindow.markActionObject !== null) {
            if (name.length > 0 && name !== current) {
                actionDispatch.currentfileName = name
                if (!mainWindow.markActionObject.saveFile(false))
                    actionDispatch.currentfileName = current
            } else {
                mainWindow.markActionObject.saveFile(saveAs)
            }
        } else if (name.length === 0) {
            actionDispatch.saveFile()
        } else {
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
        function onLogin() { ribbon.currentTab = 0 }
    }

    // A ribbon button: a caption under an icon, as wide as its caption (a
    // Chinese character is 13 px wide; a Latin caption takes what it needs).
    component RibbonButton: KBasicButton {
        fontSize: 13
        implicitWidth: Math.max(44, Math.min(text.length * 13, Math.ceil(textImplicitWidth)) + 10)
        implicitHeight: 68
    }

    // An entry whose screen is still to come: off, its tooltip says why.
    component PendingButton: PendingControl {
        id: pendingRoot
        property string buttonName: ""
        property alias text: pendingButton.text
        property alias imgSrc: pendingButton.imgSrc
        RibbonButton {
            id: pendingButton
            objectName: pendingRoot.buttonName
        }
    }

    component RibbonGroup: KTopGroup {
        default property alias buttons: buttonRow.data
        titlePixelSize: 13
        width: Math.max(buttonRow.implicitWidth + 8, Math.ceil(titleImplicitWidth) + 16)
        height: groupRow.height

        Row {
            id: buttonRow
            x: 4
            y: 3
            spacing: ribbon.buttonSpacing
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
                objectName: "ribbonTab_" + index
                // 80, or what a longer (English) title needs.
                width: Math.max(80, Math.ceil(tabMetrics.width) + 16)
                height: 28
                // Measured bold, so the current tab keeps its width.
                TextMetrics {
                    id: tabMetrics
                    font.pixelSize: 14
                    font.bold: true
                    text: ribbon.tabTitles[index]
                }
                color: ribbon.currentTab === index ? Qt.lighter(ribbon.color, 1.15) : "transparent"
                border.width: ribbon.currentTab === index ? 1 : 0
                border.color: "grey"
                Text {
                    anchors.centerIn: parent
                    text: ribbon.tabTitles[index]
                    font.pixelSize: 14
                    font.bold: ribbon.currentTab === index
                    color: adminLogin.buttonEnable[index] === true ? "black" : "grey"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: ribbon.chooseTab(index)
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
            model: ribbon.styles.length
            delegate: RibbonMenuItem {
                objectName: "style_" + index
                text: ribbon.styles[index][0]
                onTriggered: ribbon.chooseStyle(index)
            }
            onObjectAdded: styleMenu.insertItem(index, object)
            onObjectRemoved: styleMenu.removeItem(object)
        }
    }

    Menu {
        id: fileMenu
        objectName: "fileMenu"
        width: 420
        onClosed: ribbon.fileMenuGone()
        RibbonMenuItem {
            objectName: "menu_open"
            text: qsTr("打开文件...")
            onTriggered: ribbon.runAfterFileMenu(function() { ribbon.openFile() })
        }
        RibbonMenuItem {
            objectName: "menu_new"
            text: qsTr("新建文件")
            onTriggered: ribbon.newFile()
        }
        RibbonMenuItem {
            objectName: "menu_save"
            text: qsTr("保存")
            onTriggered: ribbon.runAfterFileMenu(function() { ribbon.saveFile(false) })
        }
        RibbonMenuItem {
            objectName: "menu_saveAs"
            text: qsTr("另存为...")
            onTriggered: ribbon.runAfterFileMenu(function() { ribbon.saveFile(true) })
        }
        RibbonMenuItem {
            objectName: "menu_userSetting"
            text: qsTr("用户设置")
            onTriggered: mainWindow.openDialog("UserSettingDialog.qml")
        }
        RibbonMenuItem {
            objectName: "menu_exit"
            text: qsTr("退出")
            // Ends the program as the window's close does, behind its question.
            onTriggered: {
                fileMenu.close()
                mainWindow.close()
            }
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
                onTriggered: ribbon.openFile(path)
            }
            // After the six entries, the separator and the title.
            onObjectAdded: fileMenu.insertItem(8 + index, object)
            onObjectRemoved: fileMenu.removeItem(object)
        }
    }

    // --- groups of the current tab ---

    // The groups of the current tab. A tab wider than the window scrolls
    // sideways, by drag, wheel or the arrows at either end.
    Flickable {
        id: groupRow
        objectName: "groupRow"
        x: 2
        y: 34
        width: ribbon.width - 4
        height: ribbon.height - y - 2
        clip: true
        readonly property var pages: [page0, page1, page2, page3, page4, page5, page6, page7]
        readonly property Item currentPage: ribbon.currentTab >= 0 && ribbon.currentTab < pages.length
                                            ? pages[ribbon.currentTab] : null
        readonly property bool overflows: contentWidth > width + 0.5
        contentWidth: currentPage !== null && currentPage.visible ? currentPage.width : width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: overflows
        // Room for the arrows at either end, so that they cover no button.
        leftMargin: overflows ? arrowWidth : 0
        rightMargin: overflows ? arrowWidth : 0
        readonly property real arrowWidth: 18
        readonly property real firstX: -leftMargin
        readonly property real lastX: Math.max(firstX, contentWidth - width + rightMargin)
        // Another tab, or a wider window, starts at the left end again
        // (the left margin may not have followed overflows yet).
        // Run after the bindings that follow the change have settled.
        function toLeftEnd() { contentX = overflows ? -arrowWidth : 0 }
        onCurrentPageChanged: Qt.callLater(toLeftEnd)
        onOverflowsChanged: Qt.callLater(toLeftEnd)

        function scrollBy(dx) {
            contentX = Math.max(firstX, Math.min(lastX, contentX + dx))
        }

        // 开始
        Row {
            id: page0
            objectName: "page_0"
            visible: ribbon.currentTab === 0
            height: parent.height
            spacing: 2

            RibbonGroup {
                id: commonGroup
                objectName: "group_common"

                titleBgColor: ribbon.titleColor
                title: qsTr("常用功能")
                RibbonButton {
                    objectName: "button_overallOffset"
                    imgSrc: "pic/ribbon/overallOffset.svg"
                    text: qsTr("整体补偿")
                    enabled: mainWindow.idle
                    onClicked: mainWindow.openDialog("OverallOffsetDialog.qml")
                }
                RibbonButton {
                    objectName: "button_dataCopy"
                    imgSrc: "pic/ribbon/dataCopy.svg"
                    text: qsTr("数据复制平移")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("DataCopy.qml")
                }
                RibbonButton {
                    objectName: "button_arrayProcess"
                    imgSrc: "pic/ribbon/arrayProcess.svg"
                    text: qsTr("阵列加工")
                    enabled: ribbon.ready || processAction.arrayProcessMode
                    onClicked: mainWindow.openDialog("ArrayProcess.qml")
                }
                RibbonButton {
                    objectName: "button_laserControl"
                    imgSrc: "pic/ribbon/laserControl.svg"
                    text: qsTr("激光器控制")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDeviceParameter(3)
                }
                RibbonButton {
                    objectName: "button_splitBlock"
                    imgSrc: "pic/ribbon/splitBlock.svg"
                    text: qsTr("分块")
                    enabled: ribbon.ready
                    visible: globalParameter.mixCut
                    onClicked: mainWindow.openDialog("SplitBlockDialog.qml")
                }
                KPopupBasicButton {
                    objectName: "button_splitBlockMenu"
                    imgSrc: "pic/ribbon/splitBlock.svg"
                    text: qsTr("分块")
                    fontSize: 13
                    width: Math.max(56, fittingWidth)
                    height: 68
                    enabled: ribbon.ready
                    visible: !globalParameter.mixCut
                    popupMenu: splitMenu
                    onClicked: mainWindow.openDialog("SplitBlockDialog.qml")
                }
                RibbonButton {
                    objectName: "button_groupLocate"
                    imgSrc: "pic/ribbon/groupLocate.svg"
                    text: qsTr("分组定位")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("GroupMarkLocate.qml")
                }
                RibbonButton {
                    objectName: "button_showCentre"
                    imgSrc: "pic/ribbon/showCentre.svg"
                    text: qsTr("显示中间")
                    onClicked: ribbon.showCentre()
                }
                RibbonButton {
                    objectName: "button_showCamera"
                    imgSrc: "pic/ribbon/camera.svg"
                    text: qsTr("显示相机")
                    onClicked: mainWindow.openDialog("VisionDialog.qml")
                }
            }

            RibbonGroup {
                id: selectGroup
                objectName: "group_select"

                titleBgColor: ribbon.titleColor
                title: qsTr("选择")
                visible: !ribbon.compactSelect
                RibbonButton {
                    id: selectAllButton
                    objectName: "button_selectAll"
                    imgSrc: "pic/ribbon/selectAll.svg"
                    text: qsTr("全选")
                    enabled: ribbon.ready
                    onClicked: actionDispatch.selectAll()
                }
                RibbonButton {
                    id: selectInvertedButton
                    objectName: "button_selectInverted"
                    imgSrc: "pic/ribbon/selectInverted.svg"
                    text: qsTr("反选")
                    enabled: ribbon.ready
                    onClicked: actionDispatch.selectInverted()
                }
                KPopupButton {
                    id: selectLayerButton
                    objectName: "button_selectLayer"
                    imgSrc: "pic/ribbon/selectLayer.svg"
                    text: qsTr("选层")
                    fontSize: 13
                    width: 48
                    height: 68
                    enabled: ribbon.ready
                    popupMenu: layerMenu
                }
                RibbonButton {
                    id: selectBlockButton
                    objectName: "button_selectBlock"
                    imgSrc: "pic/ribbon/selectBlock.svg"
                    text: qsTr("选块")
                    enabled: ribbon.ready
                    visible: !globalParameter.mixCut
                    onClicked: mainWindow.openDialog("BlockSelect.qml")
                }
                RibbonButton {
                    id: selectSizeButton
                    objectName: "button_selectSize"
                    imgSrc: "pic/ribbon/selectSize.svg"
                    text: qsTr("按面积选")
                    enabled: ribbon.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "selectSize")
                }
                RibbonButton {
                    id: selectClearButton
                    objectName: "button_selectClear"
                    imgSrc: "pic/ribbon/selectClear.svg"
                    text: qsTr("全清")
                    enabled: ribbon.ready
                    onClicked: actionDispatch.reset()
                }
                RibbonButton {
                    id: selectCutButton
                    objectName: "button_selectCut"
                    imgSrc: "pic/ribbon/selectCut.svg"
                    text: qsTr("选已切")
                    enabled: ribbon.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "slectCutted")
                }
                RibbonButton {
                    id: selectNotCutButton
                    objectName: "button_selectNotCut"
                    imgSrc: "pic/ribbon/selectNotCut.svg"
                    text: qsTr("选未切")
                    enabled: ribbon.ready
                    onClicked: mainWindow.call(mainWindow.dataModelObject, "slectNoCutted")
                }
            }

            RibbonGroup {
                objectName: "group_selectCompact"

                titleBgColor: ribbon.titleColor
                title: qsTr("选择")
                visible: ribbon.compactSelect
                KPopupButton {
                    id: compactSelectButton
                    objectName: "button_selectCompact"
                    imgSrc: "pic/ribbon/select.svg"
                    text: qsTr("选择")
                    fontSize: 13
                    width: 48
                    height: 68
                    popupMenu: compactSelectMenu
                }
            }

            RibbonGroup {
                id: processGroup
                objectName: "group_process"

                titleBgColor: ribbon.titleColor
                title: qsTr("工艺参数")
                RibbonButton {
                    objectName: "button_doubleCut"
                    imgSrc: "pic/ribbon/doubleCut.svg"
                    text: qsTr("双头切割")
                    visible: hardwareConfig.useDoubleHeadCut
                    onClicked: mainWindow.openDialog("DoubleCutParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_capPara"
                    imgSrc: "pic/ribbon/capPara.svg"
                    text: qsTr("卷料参数")
                    visible: (ribbon.axisMode === 2 || hardwareConfig.haveAxisW) && ribbon.axisMode !== 1
                             && ribbon.axisMode !== 4
                    onClicked: mainWindow.openDialog(ribbon.axisMode === 2 ? "CapTaskmgrDialog.qml"
                                                                           : "CapParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_dualPlatform"
                    imgSrc: "pic/ribbon/dualPlatform.svg"
                    text: qsTr("双平台参数")
                    visible: ribbon.axisMode === 1
                    onClicked: mainWindow.openDialog("DualPlatformParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_flyCut"
                    imgSrc: "pic/ribbon/flyCut.svg"
                    text: qsTr("飞行参数")
                    visible: hardwareConfig.supportFlyCut
                    onClicked: mainWindow.openDialog("FlyCutParaDialog.qml")
                }
                RibbonButton {
                    objectName: "button_layerSetting"
                    imgSrc: "pic/ribbon/layerSetting.svg"
                    text: qsTr("工艺参数")
                    onClicked: mainWindow.openDialog("LayerSettingDialog.qml")
                }
            }
        }

        // 编辑
        Row {
            id: page1
            objectName: "page_1"
            visible: ribbon.currentTab === 1
            height: parent.height

            RibbonGroup {
                objectName: "group_edit"

                titleBgColor: ribbon.titleColor
                title: qsTr("可用编辑")
                RibbonButton {
                    objectName: "button_undo"
                    imgSrc: "pic/ribbon/undo.svg"
                    text: qsTr("撤销")
                    enabled: ribbon.ready
                    onClicked: ribbon.editCall("undo")
                }
                RibbonButton {
                    objectName: "button_redo"
                    imgSrc: "pic/ribbon/redo.svg"
                    text: qsTr("恢复")
                    enabled: ribbon.ready
                    onClicked: ribbon.editCall("redo")
                }
                RibbonButton {
                    objectName: "button_mergePolyline"
                    imgSrc: "pic/ribbon/mergePolyline.svg"
                    text: qsTr("合并多段线")
                    enabled: ribbon.ready
                    onClicked: ribbon.blockSafeEditCall("mergePolyline")
                }
                RibbonButton {
                    objectName: "button_splitPolyline"
                    imgSrc: "pic/ribbon/splitPolyline.svg"
                    text: qsTr("拆散多段线")
                    enabled: ribbon.ready
                    onClicked: ribbon.blockSafeEditCall("splitPolyline")
                }
                RibbonButton {
                    objectName: "button_group"
                    imgSrc: "pic/ribbon/group.svg"
                    text: qsTr("群组")
                    enabled: ribbon.ready
                    onClicked: ribbon.editCall("groupSelected")
                }
                RibbonButton {
                    objectName: "button_ungroup"
                    imgSrc: "pic/ribbon/ungroup.svg"
                    text: qsTr("分离群组")
                    enabled: ribbon.ready
                    onClicked: ribbon.editCall("breakupSelected")
                }
                RibbonButton {
                    objectName: "button_reduceExpand"
                    imgSrc: "pic/ribbon/reduceExpand.svg"
                    text: qsTr("内缩外扩")
                    enabled: mainWindow.idle
                    onClicked: mainWindow.openDialog("ReduceExpandDialog.qml")
                }
                RibbonButton {
                    objectName: "button_chamfer"
                    imgSrc: "pic/ribbon/chamfer.svg"
                    text: qsTr("倒圆角")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("ChamferDialog.qml")
                }
                RibbonButton {
                    objectName: "button_craftLead"
                    imgSrc: "pic/ribbon/craftLead.svg"
                    text: qsTr("引线")
                    visible: ribbon.axisMode === 3
                    onClicked: mainWindow.openDialog("CraftLeadDialog.qml")
                }
                RibbonButton {
                    objectName: "button_drawData"
                    imgSrc: "pic/ribbon/drawData.svg"
                    text: qsTr("参数作图")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("DrawDataDialog.qml")
                }
                RibbonButton {
                    objectName: "button_hatch"
                    imgSrc: "pic/ribbon/hatch.svg"
                    text: qsTr("填充")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("DrawHatchDialog.qml")
                }
                Repeater {
                    model: [["array", qsTr("阵列")], ["translate", qsTr("平移")], ["scale", qsTr("缩放")],
                            ["rotate", qsTr("旋转")], ["mirror", qsTr("镜像")], ["shear", qsTr("倾斜")]]
                    delegate: RibbonButton {
                        objectName: "button_" + modelData[0]
                        imgSrc: "pic/ribbon/" + modelData[0] + ".svg"
                        text: modelData[1]
                        enabled: mainWindow.idle && mainWindow.noStop
                        onClicked: mainWindow.openEditData(index)
                    }
                }
            }
        }

        // 绘制
        Row {
            id: page2
            objectName: "page_2"
            visible: ribbon.currentTab === 2
            height: parent.height

            RibbonGroup {
                objectName: "group_draw"

                titleBgColor: ribbon.titleColor
                title: qsTr("图形")
                Repeater {
                    model: [["circle", qsTr("圆")], ["line", qsTr("直线")], ["rect", qsTr("矩形")],
                            ["runway", qsTr("跑道")], ["arc", qsTr("圆弧")], ["polyline", qsTr("多段线")],
                            ["ellipse", qsTr("椭圆")], ["point", qsTr("点")], ["measure", qsTr("测量")]]
                    delegate: RibbonButton {
                        objectName: "button_draw_" + modelData[0]
                        imgSrc: "pic/ribbon/draw_" + modelData[0] + ".svg"
                        text: modelData[1]
                        enabled: mainWindow.idle && mainWindow.noStop
                        onClicked: mainWindow.startOperation(modelData[0])
                    }
                }
                RibbonButton {
                    objectName: "button_drawText"
                    imgSrc: "pic/ribbon/text.svg"
                    text: qsTr("文字")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openEntityDialog("DrawTextDialog.qml")
                }
                RibbonButton {
                    objectName: "button_drawCode"
                    imgSrc: "pic/ribbon/code.svg"
                    text: qsTr("条码")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openEntityDialog("DrawCodeDialog.qml")
                }
            }
        }

        // 数控
        Row {
            id: page3
            objectName: "page_3"
            visible: ribbon.currentTab === 3
            height: parent.height
            spacing: 2

            RibbonGroup {
                objectName: "group_calibration"

                titleBgColor: ribbon.titleColor
                title: qsTr("设备校正")
                RibbonButton {
                    objectName: "button_platformCali"
                    imgSrc: "pic/ribbon/platformCali.svg"
                    text: qsTr("2D校正")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("PlatformCaliDialog.qml")
                }
                RibbonButton {
                    objectName: "button_galvoCali"
                    imgSrc: "pic/ribbon/galvoCali.svg"
                    text: qsTr("振镜校正")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("GalvoCaliDialog.qml")
                }
                RibbonButton {
                    objectName: "button_autoFocus"
                    imgSrc: "pic/ribbon/autoFocus.svg"
                    text: qsTr("焦点测量")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("AutoFocus.qml")
                }
                RibbonButton {
                    objectName: "button_cutHeadHeight"
                    imgSrc: "pic/ribbon/cutHeadHeight.svg"
                    text: qsTr("切割头寻焦")
                    enabled: ribbon.ready
                    visible: ribbon.axisMode === 3
                    onClicked: mainWindow.openDialog("CutHeadHeightDialog.qml")
                }
                RibbonButton {
                    objectName: "button_sharpnessFocus"
                    imgSrc: "pic/ribbon/sharpnessFocus.svg"
                    text: qsTr("相机寻焦")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("SharpnessAutoFocus.qml")
                }
            }
            RibbonGroup {
                objectName: "group_deviceControl"
                titleBgColor: ribbon.titleColor
                title: qsTr("设备控制")
                RibbonButton {
                    // Raw card commands: privileged users only, never while a job runs.
                    objectName: "button_motionCtrlCmd"
                    imgSrc: "pic/ribbon/motionCtrlCmd.svg"
                    text: qsTr("运动控制指令")
                    enabled: mainWindow.privileged && mainWindow.idle
                    onClicked: mainWindow.openDialog("MotionCtrlCmd.qml")
                }
                RibbonButton {
                    objectName: "button_motionCtrl"
                    imgSrc: "pic/ribbon/motionCtrl.svg"
                    text: qsTr("运动控制")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("MotionCtrlDialog.qml")
                }
            }
            RibbonGroup {
                objectName: "group_deviceCheck"
                titleBgColor: ribbon.titleColor
                title: qsTr("设备检测")
                RibbonButton {
                    objectName: "button_statusIO"
                    imgSrc: "pic/ribbon/statusIO.svg"
                    text: qsTr("IO状态")
                    onClicked: mainWindow.openDialog("StatusIODialog.qml")
                }
            }
        }

        // 设备参数
        Row {
            id: page4
            objectName: "page_4"
            visible: ribbon.currentTab === 4
            height: parent.height
            spacing: 2

            RibbonGroup {
                objectName: "group_deviceParameter"

                titleBgColor: ribbon.titleColor
                title: qsTr("设备参数")
                Repeater {
                    model: [["galvo", qsTr("振镜")], ["camera", qsTr("相机")], ["platform", qsTr("平台")],
                            ["laser", qsTr("激光器")], ["motor", qsTr("电机")]]
                    delegate: RibbonButton {
                        objectName: "button_param_" + modelData[0]
                        imgSrc: "pic/ribbon/param_" + modelData[0] + ".svg"
                        text: modelData[1]
                        enabled: mainWindow.idle && mainWindow.noStop
                        onClicked: mainWindow.openDeviceParameter(index)
                    }
                }
            }
            RibbonGroup {
                objectName: "group_system"
                titleBgColor: ribbon.titleColor
                title: qsTr("系统配置")
                RibbonButton {
                    objectName: "button_hardwareConfig"
                    imgSrc: "pic/ribbon/hardwareConfig.svg"
                    text: qsTr("系统配置")
                    enabled: !mainWindow.noStop || mainWindow.idle
                    onClicked: mainWindow.openDialog("HardwareConfigDialog.qml")
                }
            }
        }

        // 工具
        Row {
            id: page5
            objectName: "page_5"
            visible: ribbon.currentTab === 5
            height: parent.height

            RibbonGroup {
                objectName: "group_tools"

                titleBgColor: ribbon.titleColor
                title: qsTr("工具")
                RibbonButton {
                    objectName: "button_mccLog"
                    imgSrc: "pic/ribbon/mccLog.svg"
                    text: qsTr("调试日志")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("MccLogDialog.qml")
                }
                PendingButton {
                    buttonName: "button_showRange"
                    imgSrc: "pic/ribbon/showRange.svg"
                    text: qsTr("显示范围")
                }
                RibbonButton {
                    objectName: "button_cutTest"
                    imgSrc: "pic/ribbon/cutTest.svg"
                    text: qsTr("循环切割")
                    onClicked: mainWindow.openDialog("CutTestDialog.qml")
                }
                RibbonButton {
                    objectName: "button_powerCheck"
                    imgSrc: "pic/ribbon/powerCheck.svg"
                    text: qsTr("功率检测")
                    enabled: ribbon.ready
                    onClicked: ribbon.openPowerCheck()
                }
                RibbonButton {
                    objectName: "button_logRecord"
                    imgSrc: "pic/ribbon/logRecord.svg"
                    text: qsTr("软件日志")
                    onClicked: mainWindow.openDialog("LogRecordDialog.qml")
                }
                RibbonButton {
                    // Not offered: nothing in a run fires a process hook yet.
                    objectName: "button_plcProcess"
                    imgSrc: "pic/ribbon/plcProcess.svg"
                    text: qsTr("PLC过程")
                    visible: false
                    onClicked: mainWindow.openDialog("EditCustomActionDialog.qml")
                }
            }
        }

        // 帮助
        Row {
            id: page6
            objectName: "page_6"
            visible: ribbon.currentTab === 6
            height: parent.height

            RibbonGroup {
                objectName: "group_help"

                titleBgColor: ribbon.titleColor
                title: qsTr("帮助")
                PendingButton {
                    buttonName: "button_help"
                    imgSrc: "pic/ribbon/help.svg"
                    text: qsTr("帮助")
                }
                RibbonButton {
                    objectName: "button_admin"
                    imgSrc: "pic/ribbon/admin.svg"
                    text: qsTr("权限管理")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("AdminDialog.qml")
                }
                KPopupButton {
                    objectName: "button_language"
                    imgSrc: "pic/ribbon/language.svg"
                    text: qsTr("语言")
                    fontSize: 13
                    width: Math.max(48, Math.ceil(textImplicitWidth) + 10)
                    height: 68
                    popupMenu: languageMenu
                }
                RibbonButton {
                    objectName: "button_version"
                    imgSrc: "pic/ribbon/version.svg"
                    text: qsTr("版本")
                    onClicked: ribbon.openVersion()
                }
            }
        }

        // 操作员
        Row {
            id: page7
            objectName: "page_7"
            visible: ribbon.currentTab === 7 && adminLogin.fristLogin
            height: parent.height

            RibbonGroup {
                objectName: "group_operator"

                titleBgColor: ribbon.titleColor
                title: qsTr("常用功能")
                RibbonButton {
                    objectName: "button_operator_admin"
                    imgSrc: "pic/ribbon/admin.svg"
                    text: qsTr("权限管理")
                    enabled: ribbon.ready
                    onClicked: mainWindow.openDialog("AdminDialog.qml")
                }
                RibbonButton {
                    objectName: "button_operator_arrayProcess"
                    imgSrc: "pic/ribbon/arrayProcess.svg"
                    text: qsTr("阵列加工")
                    enabled: ribbon.ready || processAction.arrayProcessMode
                    onClicked: mainWindow.openDialog("ArrayProcess.qml")
                }
                RibbonButton {
                    objectName: "button_operator_showCamera"
                    imgSrc: "pic/ribbon/camera.svg"
                    text: qsTr("显示相机")
                    onClicked: mainWindow.openDialog("VisionDialog.qml")
                }
            }
        }
    }

    // The ends of a tab that scrolls: each arrow shows while there is more
    // of the tab on its side.
    component ScrollArrow: Rectangle {
        id: arrow
        property int direction: 1
        property alias text: arrowText.text
        width: groupRow.arrowWidth
        y: groupRow.y
        height: groupRow.height
        visible: groupRow.overflows
        enabled: direction < 0 ? groupRow.contentX > groupRow.firstX + 0.5 : groupRow.contentX < groupRow.lastX - 0.5
        color: arrowArea.pressed ? "#CFB053" : (arrowArea.containsMouse ? "#F2EA0C" : Qt.lighter(ribbon.color, 1.1))
        opacity: enabled ? 0.95 : 0.5
        border.width: 1
        border.color: "grey"
        Text {
            id: arrowText
            anchors.centerIn: parent
            font.pixelSize: 14
            font.bold: true
            color: arrow.enabled ? "black" : "grey"
        }
        MouseArea {
            id: arrowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: groupRow.scrollBy(arrow.direction * Math.max(80, groupRow.width * 0.6))
        }
    }

    ScrollArrow {
        objectName: "ribbonScrollLeft"
        direction: -1
        text: "◀"
        x: groupRow.x
    }

    ScrollArrow {
        objectName: "ribbonScrollRight"
        direction: 1
        text: "▶"
        x: groupRow.x + groupRow.width - width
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
            onTriggered: ribbon.setLanguage(1, "切换语言到中文，请重启软件！")
        }
        RibbonMenuItem {
            objectName: "menu_english"
            text: "English"
            onTriggered: ribbon.setLanguage(0, "Switch language to English,please restart the software!")
        }
    }

    // The selection group in one drop-down, below 1128 px of window width.
    Menu {
        id: compactSelectMenu
        objectName: "compactSelectMenu"
        RibbonMenuItem {
            objectName: "menu_selectAll"
            text: qsTr("全选")
            enabled: ribbon.ready
            onTriggered: actionDispatch.selectAll()
        }
        RibbonMenuItem {
            objectName: "menu_selectInverted"
            text: qsTr("反选")
            enabled: ribbon.ready
            onTriggered: actionDispatch.selectInverted()
        }
        Menu {
            id: compactLayerMenu
            objectName: "menu_selectLayer"
            title: qsTr("选层")
            enabled: ribbon.ready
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
            enabled: ribbon.ready
            visible: !globalParameter.mixCut
            height: visible ? implicitHeight : 0
            onTriggered: mainWindow.openDialog("BlockSelect.qml")
        }
        RibbonMenuItem {
            objectName: "menu_selectSize"
            text: qsTr("按面积选")
            enabled: ribbon.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "selectSize")
        }
        RibbonMenuItem {
            objectName: "menu_selectClear"
            text: qsTr("全清")
            enabled: ribbon.ready
            onTriggered: actionDispatch.reset()
        }
        RibbonMenuItem {
            objectName: "menu_selectCut"
            text: qsTr("选已切")
            enabled: ribbon.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "slectCutted")
        }
        RibbonMenuItem {
            objectName: "menu_selectNotCut"
            text: qsTr("选未切")
            enabled: ribbon.ready
            onTriggered: mainWindow.call(mainWindow.dataModelObject, "slectNoCutted")
        }
    }

    onCompactSelectChanged: if (!compactSelect) compactSelectMenu.close()
}
