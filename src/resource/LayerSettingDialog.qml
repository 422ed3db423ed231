import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "工艺参数": tab 0 the global page, tabs 1 to 12 one page per process layer.
// The fields show layerParameter's element of the page's layer; edits go to
// layerParaManager, which layerParameter takes over when the set is saved.
Pane {
    id: root
    objectName: "layerSettingDialog"
    readonly property string title: qsTr("工艺参数")
    // Thirteen tabs share the width: wide enough for the longest, "图层12"
    // or its translation; and for as many field pairs across a layer page
    // (up to three) as a 1366 px screen holds.
    implicitWidth: Math.max(1000, 13 * (layerTabText.advanceWidth + 14) + leftPadding + rightPadding,
                            pagesWidth(widestPairColumns()) + sideWidth + 5 + leftPadding + rightPadding)
    // Fits a 1366 x 768 screen with a taskbar; the pages scroll.
    implicitHeight: 660
    enabled: layerParameter.ctrlEnable

    // The chosen tab of the layer list: an opened file shows tab 0 again.
    property alias listIndex: tabs.currentIndex
    readonly property string defaultSet: qsTr("默认参数")
    // The dialog keeps its own lists in step with the files it adds and deletes.
    property var setNames: []
    property var layerFiles: []

    // key, label, kind: "int", "real", "kHz", "bool" or a list of choices
    readonly property var fields: [
        ["power", qsTr("功率(%)"), "int"],
        ["markSpeed", qsTr("打标速度(mm/s)"), "int"],
        ["freq", qsTr("频率(kHz)"), "kHz"],
        ["jumpSpeed", qsTr("跳转速度(mm/s)"), "real"],
        ["pulse", qsTr("脉宽"), "real"],
        ["jumpDelay", qsTr("跳转延时(µs)"), "int"],
        ["headHeight", qsTr("焦点高度(mm)"), "real"],
        ["markDelay", qsTr("打标延时(µs)"), "int"],
        ["repeatCnt", qsTr("重复切割次数"), "int"],
        ["polygonDelay", qsTr("拐角延时(µs)"), "int"],
        ["turnCnt", qsTr("轮流切割次数"), "int"],
        ["laserOnDelay", qsTr("开光延时(µs)"), "int"],
        ["laserOffDelay", qsTr("关光延时(µs)"), "int"],
        ["laserOnDelayMs", qsTr("轮廓开光延时(ms)"), "int"],
        ["laserOffDelayMs", qsTr("轮廓关光延时(ms)"), "int"],
        ["layerDelay", qsTr("图层间延时(ms)"), "int"],
        ["startLineLength", qsTr("开光补偿(µs)"), "int"],
        ["backLineLength", qsTr("关光补偿(µs)"), "int"],
        ["enablePlatformMove", qsTr("平台升降"), "bool"],
        ["countForPlatformMove", qsTr("升降间隔次数"), "int"],
        ["platformMovZDis", qsTr("平台升降距离(mm)"), "real"],
        ["noCutTheLayerDirll", qsTr("不加工本层"), "bool"],
        ["useLengthCompenstate", qsTr("启用开关光补偿"), "bool"],
        ["flyProcDesVel", qsTr("飞行加工速度(mm/s)"), "real"],
        ["flyJumpDesVel", qsTr("平台最大速度(mm/s)"), "real"],
        ["flyFillDist", qsTr("飞行填充间距(mm)"), "real"],
        ["processMode", qsTr("加工模式"), [qsTr("分块加工"), qsTr("单轴飞行"), qsTr("双轴飞行"), qsTr("轮廓切割")]],
        ["flyScanWorkMode", qsTr("飞行模式"),
         [qsTr("无限视野"), qsTr("无限视野2"), qsTr("智能填充"), qsTr("环形填充"), qsTr("交叉填充")]],
        ["lineSpeed", qsTr("轮廓加工速度(mm/s)"), "real"],
        ["cutHeadJumpSpeed", qsTr("切割头跳转速度(mm/s)"), "real"],
        ["lineAccelerate", qsTr("轮廓最大加速度(mm/s²)"), "real"],
        ["dutyCycle", qsTr("占空比(%)"), "real"],
        ["sortIndex", qsTr("钻孔顺序"),
         [qsTr("默认"), qsTr("最近"), qsTr("从左到右"), qsTr("从右到左"), qsTr("从上到下"), qsTr("从下到上"),
          qsTr("由内向外"), qsTr("由外向内"), qsTr("从小到大"), qsTr("从大到小")]],
        ["spwmFsInitPluseWide", qsTr("首脉冲初始脉宽(µs)"), "real"],
        ["spwmFsPluseWideStep", qsTr("首脉冲脉宽步长(µs)"), "real"],
        ["enableSpwmFps", qsTr("首脉冲抑制"), "bool"],
        ["cutOrder", qsTr("分块顺序"),
         [qsTr("左下向右"), qsTr("左下向上"), qsTr("左上向下"), qsTr("左上向右"), qsTr("右下向左"), qsTr("右下向上"),
          qsTr("右上向下"), qsTr("右上向左"), qsTr("默认")]],
        ["flyScanOrderX", qsTr("X优先顺序"),
         [qsTr("左下向右"), qsTr("左上向右"), qsTr("右下向左"), qsTr("右上向左"), qsTr("默认")]],
        ["flyScanOrderY", qsTr("Y优先顺序"), [qsTr("左下向上"), qsTr("左上向下"), qsTr("右下向上"), qsTr("右上向下")]],
        ["powerFactor", qsTr("功率系数(%)"), "real"],
        ["speedFactor", qsTr("速度系数(%)"), "real"],
        ["lowFreq", qsTr("最低频率(Hz)"), "real"],
        ["laserCtrlMode", qsTr("激光控制"), ["SPWM", "TPWM"]],
        ["flyPathType", qsTr("飞行路径"), [qsTr("环形"), qsTr("蛇形"), qsTr("单向"), qsTr("最近")]],
        ["pointSpacingFactor", qsTr("点距系数"), "real"],
        ["pulseWidthFactor", qsTr("脉宽系数"), "real"],
        ["galvoFollowSpeed", qsTr("振镜跟随时间(µs)"), "int"],
        ["enableGvPso", qsTr("振镜位置同步输出"), "bool"]
    ]

    // The keys of the layer page's fields in their order: the order list of
    // the one-axis flying direction only.
    readonly property var shownKeys: fields.map(function (f) { return f[0] }).filter(function (key) {
        return key !== (flyCutPara.blockMoveOrderXOrYPrior ? "flyScanOrderY" : "flyScanOrderX")
    })
    readonly property int fieldWidth: 90
    // Between a caption and its field, and between two pairs.
    readonly property int captionGap: 8
    readonly property int pairGap: 20

    FontMetrics {
        id: captionMetrics
        font: root.font
    }
    // The widest pair of the layer pages: the longest caption beside the
    // widest field (a list as wide as its longest entry, as FittedComboBox is).
    readonly property real widestPair: {
        var caption = 0
        var field = fieldWidth
        for (var i = 0; i < fields.length; ++i) {
            caption = Math.max(caption, captionMetrics.advanceWidth(fields[i][1]))
            var kind = fields[i][2]
            for (var j = 0; Array.isArray(kind) && j < kind.length; ++j)
                field = Math.max(field, captionMetrics.advanceWidth(kind[j]) + comboChrome)
        }
        return Math.ceil(caption + captionGap + field)
    }
    // A list's indicator and paddings beside its entry.
    readonly property int comboChrome: 40
    // How many pairs go across a page of the given width, 1 to 4.
    function pairColumns(width) {
        return Math.max(1, Math.min(4, Math.floor((width + pairGap) / (widestPair + pairGap))))
    }
    // Room on the right of a layer page for its scroll bar.
    readonly property int scrollBarRoom: 12
    readonly property int sideWidth: 170
    // A layer page's width for the given number of pairs across.
    function pagesWidth(pairs) { return pairs * widestPair + (pairs - 1) * pairGap + scrollBarRoom }
    // The most pairs (up to three) whose dialog fits a 1366 px screen.
    function widestPairColumns() {
        for (var pairs = 3; pairs > 1; --pairs)
            if (pagesWidth(pairs) + sideWidth + 5 + leftPadding + rightPadding <= 1346)
                return pairs
        return 1
    }

    // One element of one of the manager's lists.
    function edit(key, layer, value) {
        var list = layerParaManager[key]
        list[layer] = value
        layerParaManager[key] = list
        if ((key === "power" || key === "freq") && laserParameter.laserType !== 5)
            layerParameter.setDutyCycle()
    }

    // The shown layer's values, as layerParameter holds them, into the manager.
    function carryLayer(layer) {
        for (var i = 0; i < fields.length; ++i) {
            var key = fields[i][0]
            var list = layerParaManager[key]
            list[layer] = layerParameter[key][layer]
            layerParaManager[key] = list
        }
    }

    function refresh() {
        layerParameter.currentIndex = tabs.currentIndex
        layerParameter.updatePara()
    }

    function switchSet(name) {
        layerParameter.cutFileName = name
        layerParameter.cutConfigFile()
        layerParameter.addFileName = name
    }

    function save() {
        layerParameter.isSave = true
        layerParameter.saveSetup()
        // Mixed cutting plans with the flying group: store it without a box.
        if (globalParameter.mixCut) {
            fly2DCutPara.isSave = false
            fly2DCutPara.save()
        }
    }

    // "生成数据": the flying groups, the user configuration and the layers
    // are stored silently first; a layer set that fails its check prepares nothing.
    function prepareData() {
        if (actionDispatch.currentOperation === "manualSort") {
            messageBox.qmlWarning(qsTr("手动块排序模式下不能生成数据，请先结束排序！"))
            return
        }
        fly2DCutPara.isSave = false
        fly2DCutPara.save()
        userParaConfig.isSave = false
        userParaConfig.saveSetup()
        layerParameter.isSave = false
        if (layerParameter.saveSetup())
            dataModelManger.dataReadyProcessMode()
    }

    function undoData() {
        splitBlock.undoSplitBlock(true)
        dataModelManger.setDataReadySucceed(false)
    }

    Component.onCompleted: {
        layerParameter.getAllFile()
        layerParameter.getAllIndepLayerParaFile()
        setNames = layerParameter.configFileName
        layerFiles = layerParameter.indepLayerParaFileName
        refresh()
    }
    onVisibleChanged: if (visible) refresh()

    TextMetrics {
        id: layerTabText
        font: tabs.font
        text: qsTr("图层%1").arg(12)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("参数组") }
            ComboBox {
                id: setList
                objectName: "setList"
                Layout.preferredWidth: 180
                model: [root.defaultSet].concat(root.setNames)
                onActivated: {
                    if (messageBox.qmlWarning(qsTr("提示"), qsTr("是否切换到参数组%1？").arg(currentText)))
                        root.switchSet(currentText)
                    else
                        currentIndex = Math.max(0, model.indexOf(layerParameter.addFileName))
                }
            }
            TextField {
                id: setName
                objectName: "setName"
                Layout.preferredWidth: 140
                selectByMouse: true
                placeholderText: qsTr("参数组名称")
            }
            Button {
                objectName: "addSetButton"
                text: qsTr("添加")
                onClicked: {
                    if (setName.text.length === 0)
                        return
                    layerParameter.addFileName = setName.text
                    layerParameter.addConfigFile()
                    if (root.setNames.indexOf(setName.text) < 0 && setName.text !== root.defaultSet)
                        root.setNames = root.setNames.concat([setName.text])
                    setList.currentIndex = setList.model.indexOf(setName.text)
                }
            }
            Button {
                objectName: "deleteSetButton"
                text: qsTr("删除")
                enabled: setList.currentIndex > 0
                onClicked: {
                    var name = setList.currentText
                    layerParameter.delFileName = name
                    layerParameter.deleteConfigFile()
                    root.setNames = root.setNames.filter(function (n) { return n !== name })
                    setList.currentIndex = 0
                    root.switchSet(setList.currentText)
                }
            }
            Button {
                objectName: "copySetButton"
                text: qsTr("复制参数组")
                onClicked: layerParameter.copyConfigFile()
            }
            Button {
                objectName: "pasteSetButton"
                text: qsTr("粘贴参数组")
                onClicked: {
                    layerParameter.cutFileName = setList.currentText
                    layerParameter.pasteConfigFile()
                }
            }
            Button {
                objectName: "importButton"
                text: qsTr("导入")
                onClicked: layerParameter.importLayerParameter()
            }
            Button {
                objectName: "exportButton"
                text: qsTr("导出")
                onClicked: layerParameter.exportLayerParameter()
            }
            Item { Layout.fillWidth: true }
        }

        TabBar {
            id: tabs
            objectName: "layerTabs"
            Layout.fillWidth: true
            onCurrentIndexChanged: root.refresh()
            TabButton {
                objectName: "tab_0"
                text: qsTr("全局参数")
            }
            Repeater {
                model: 12
                TabButton {
                    objectName: "tab_" + (index + 1)
                    leftPadding: 6
                    rightPadding: 6
                    text: qsTr("图层%1").arg(index + 1)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true

            StackLayout {
                id: pages
                objectName: "layerPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                // A layer tab shows its parameters or, with "曲线", its curves.
                currentIndex: tabs.currentIndex > 0 && pageKind.currentIndex === 1 ? 13 : tabs.currentIndex

                PageScrollView {
                    id: globalPage
                    GlobalParameter { width: globalPage.availableWidth - globalPage.barRoom }
                }

                Repeater {
                    model: 12
                    PageScrollView {
                        id: page
                        objectName: "page_" + layerIndex
                        readonly property int layerIndex: index + 1
                        // Caption and field side by side, as many pairs across as
                        // the page holds; each column's captions and fields line up.
                        GridLayout {
                            id: layerGrid
                            width: page.availableWidth - root.scrollBarRoom
                            columns: 2 * root.pairColumns(width)
                            columnSpacing: root.captionGap
                            rowSpacing: 4
                            Repeater {
                                model: root.fields
                                Label {
                                    readonly property int at: root.shownKeys.indexOf(modelData[0])
                                    visible: at >= 0
                                    Layout.row: Math.floor(Math.max(0, at) / (layerGrid.columns / 2))
                                    Layout.column: 2 * (Math.max(0, at) % (layerGrid.columns / 2))
                                    Layout.leftMargin: Layout.column > 0 ? root.pairGap - root.captionGap : 0
                                    text: modelData[1]
                                }
                            }
                            Repeater {
                                model: root.fields
                                RowLayout {
                                    readonly property string key: modelData[0]
                                    readonly property var kind: modelData[2]
                                    readonly property int at: root.shownKeys.indexOf(key)
                                    visible: at >= 0
                                    Layout.row: Math.floor(Math.max(0, at) / (layerGrid.columns / 2))
                                    Layout.column: 2 * (Math.max(0, at) % (layerGrid.columns / 2)) + 1
                                    Layout.alignment: Qt.AlignLeft
                                    TextField {
                                        objectName: "field_" + page.layerIndex + "_" + key
                                        visible: kind === "int" || kind === "real" || kind === "kHz"
                                        Layout.preferredWidth: root.fieldWidth
                                        selectByMouse: true
                                        text: {
                                            var v = layerParameter[key][page.layerIndex]
                                            return kind === "kHz" ? v / 1000 : v
                                        }
                                        onTextEdited: {
                                            var value = kind === "int" ? parseInt(text) : parseFloat(text)
                                            if (isNaN(value))
                                                return
                                            root.edit(key, page.layerIndex, kind === "kHz" ? Math.round(value * 1000) : value)
                                        }
                                    }
                                    CheckBox {
                                        objectName: "check_" + page.layerIndex + "_" + key
                                        visible: kind === "bool"
                                        checked: kind === "bool" && layerParameter[key][page.layerIndex]
                                        onToggled: root.edit(key, page.layerIndex, checked)
                                    }
                                    FittedComboBox {
                                        objectName: "choice_" + page.layerIndex + "_" + key
                                        visible: Array.isArray(kind)
                                        minimumWidth: root.fieldWidth
                                        model: Array.isArray(kind) ? kind : []
                                        currentIndex: Array.isArray(kind) ? layerParameter[key][page.layerIndex] : -1
                                        onActivated: root.edit(key, page.layerIndex, index)
                                    }
                                }
                            }
                        }
                    }
                }

                // Page 13: the power and frequency curves of the tab's layer.
                Loader {
                    id: curseLoader
                    objectName: "curseLoader"
                    source: "LayerCurseEditor.qml"
                }
                Binding {
                    target: curseLoader.item
                    property: "layerIndex"
                    value: tabs.currentIndex
                    when: curseLoader.status === Loader.Ready
                }
            }

            ColumnLayout {
                Layout.preferredWidth: root.sideWidth
                Layout.maximumWidth: root.sideWidth
                Layout.fillHeight: true
                visible: tabs.currentIndex > 0
                TabBar {
                    id: pageKind
                    objectName: "layerPageKind"
                    Layout.fillWidth: true
                    TabButton {
                        objectName: "kind_parameters"
                        leftPadding: 4
                        rightPadding: 4
                        text: qsTr("参数")
                    }
                    TabButton {
                        objectName: "kind_curse"
                        leftPadding: 4
                        rightPadding: 4
                        text: qsTr("曲线")
                        enabled: curseLoader.status === Loader.Ready
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTr("独立图层参数")
                }
                ListView {
                    id: layerFileList
                    objectName: "layerFileList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: root.layerFiles
                    delegate: ItemDelegate {
                        objectName: "layerFile_" + modelData
                        width: layerFileList.width
                        text: modelData
                        highlighted: ListView.isCurrentItem
                        onClicked: {
                            layerFileList.currentIndex = index
                            layerParameter.cutIndepLayerParaFile(modelData)
                            root.carryLayer(layerParameter.currentIndex)
                            layerParameter.isSave = false
                            layerParameter.saveSetup()
                        }
                    }
                }
                TextField {
                    id: layerFileName
                    objectName: "layerFileName"
                    Layout.fillWidth: true
                    selectByMouse: true
                    placeholderText: qsTr("图层文件名称")
                }
                Button {
                    objectName: "addLayerFileButton"
                    Layout.fillWidth: true
                    text: qsTr("添加图层文件")
                    onClicked: {
                        if (layerFileName.text.length === 0)
                            return
                        layerParameter.addIndepLayerParaFile(layerFileName.text)
                        if (root.layerFiles.indexOf(layerFileName.text) < 0)
                            root.layerFiles = root.layerFiles.concat([layerFileName.text])
                    }
                }
                Button {
                    objectName: "deleteLayerFileButton"
                    Layout.fillWidth: true
                    text: qsTr("删除图层文件")
                    enabled: layerFileList.currentIndex >= 0
                    onClicked: {
                        var name = root.layerFiles[layerFileList.currentIndex]
                        if (layerParameter.deleteIndepLayerParaFile(name))
                            root.layerFiles = root.layerFiles.filter(function (n) { return n !== name })
                    }
                }
                Button {
                    objectName: "copyLayerButton"
                    Layout.fillWidth: true
                    text: qsTr("复制图层")
                    onClicked: layerParameter.copyLayerParameter(layerParameter.currentIndex)
                }
                Button {
                    objectName: "pasteLayerButton"
                    Layout.fillWidth: true
                    text: qsTr("粘贴图层")
                    onClicked: {
                        layerParameter.pasteLayerParameter(layerParameter.currentIndex)
                        root.carryLayer(layerParameter.currentIndex)
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            // Prepared data belong to mixed cutting only.
            Button {
                objectName: "prepareDataButton"
                text: qsTr("生成数据")
                visible: globalParameter.mixCut
                enabled: dataModelManger.dataReadyed
                onClicked: root.prepareData()
            }
            Button {
                objectName: "undoDataButton"
                text: qsTr("撤销数据")
                visible: globalParameter.mixCut
                onClicked: root.undoData()
            }
            Button {
                objectName: "layerSaveButton"
                text: qsTr("保存")
                onClicked: root.save()
            }
        }
    }
}
