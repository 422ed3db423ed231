import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "LocatorChecks.js" as LocatorChecks
import "WindowFit.js" as WindowFit

// "相机": the live image of the vision view with its mouse rules, the camera
// buttons and the moves of the process control below it, and three tabs: the
// recogniser with its image settings and light levels, the manual mark
// locating with the mark table, and the advanced camera options. Camera
// settings the dialog changes go to the settings and to their manager, so
// the settings' save, which copies from the manager, keeps them.
Window {
    id: dialog
    objectName: "visionDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 1025
    // As tall as the view with its buttons: nothing blank under them.
    height: viewColumn.y + viewColumn.implicitHeight + 5
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("相机")

    signal openWindow()
    signal closeWindow()
    signal openDialog(string file)

    readonly property int viewWidth: 692
    readonly property int viewHeight: 519
    readonly property bool templateMode: globalParameter.markPointBindMode

    // Where the operator left the dialog when it closed.
    property var leftAt: null
    readonly property rect screenArea: Qt.rect(Screen.virtualX, Screen.virtualY, Screen.desktopAvailableWidth,
                                               Screen.desktopAvailableHeight)

    // The first opening puts the dialog beside the machine panel, over the
    // message area and clear of the status bar (the main window's
    // besidePanelArea), so the panel's buttons stay in reach; a window wider
    // than that area keeps to its left edge. Later openings put it back where
    // the operator left it, on the screen still. An opening while it is shown
    // leaves it where it is.
    function place() {
        if (dialog.visible)
            return
        var at
        if (dialog.leftAt !== null) {
            at = WindowFit.inside(dialog.leftAt.x, dialog.leftAt.y, dialog.width, dialog.height, screenArea)
        } else {
            var owner = dialog.transientParent
            var free = !owner ? screenArea
                     : owner.besidePanelArea === undefined ? Qt.rect(owner.x, owner.y, owner.width, owner.height)
                     : Qt.rect(owner.x + owner.besidePanelArea.x, owner.y + owner.besidePanelArea.y,
                               owner.besidePanelArea.width, owner.besidePanelArea.height)
            at = WindowFit.inside(free.x + free.width - dialog.width, free.y + free.height - dialog.height,
                                  dialog.width, dialog.height, free)
        }
        dialog.x = at.x
        dialog.y = at.y
    }

    onOpenWindow: {
        dialog.place()
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
        visionView.loadSetup()
        cameraParameter.powerLightInit()
        dialog.syncSliders()
        dialog.attachView()
    }
    onCloseWindow: dialog.close()
    onClosing: dialog.leftAt = Qt.point(dialog.x, dialog.y)

    Component.onCompleted: {
        contourView.parent = modelPreview
        contourView.anchors.fill = modelPreview
        contourView.fillColor = "black"
    }

    // The view item lives in this dialog while it is open.
    function attachView() {
        visionView.parent = viewArea
        visionView.x = 0
        visionView.y = 0
        visionView.width = dialog.viewWidth
        visionView.height = dialog.viewHeight
        visionView.fillColor = "grey"
        visionView.fitAll()
        // The live task's latest frame at once, not after the first tick.
        visionView.update()
    }

    function syncSliders() {
        exposureRow.show(visionView.exposure * 100)
        gammaRow.show(visionView.gamma * 10)
        rangeWRow.show(visionView.rangeW * 100)
        rangeHRow.show(visionView.rangeH * 100)
        toleranceRow.show(visionView.tolerance)
        lightRow.show(cameraParameter.powerLight)
        light2Row.show(cameraParameter.powerLight2)
    }

    // A camera setting written to the settings and to their manager.
    function setCamera(key, value) {
        if (cameraParameter[key] !== value)
            cameraParameter[key] = value
        if (cameraParaManager[key] !== value)
            cameraParaManager[key] = value
    }

    // The locator fields the saved set-up must hold: each failing field is
    // reset and named, and nothing is saved.
    function fieldsValid() { return LocatorChecks.fieldsValid(visionView, uiStyle) }

    function save() {
        if (!dialog.fieldsValid())
            return
        visionView.saveSetup()
        galvoParameter.isSave = false
        cameraParameter.saveSetup()
    }

    function chooseType(type) {
        if (visionView.typeIndex !== type)
            visionView.typeIndex = type
        var threePoints = type === 5
        if (visionView.enableThreePoinToCircle !== threePoints)
            visionView.enableThreePoinToCircle = threePoints
        if (threePoints)
            clickMoveItem.checked = false
    }

    // The stage moves by the clicked point's offset from the image centre.
    function clickMove(screenPoint) {
        if (galvoCalib.isExecute || visionView.pixelsPerMM <= 0)
            return
        var p = visionView.screenToWorld(screenPoint)
        var x = (p.x - visionView.imgWidth / 2) / visionView.pixelsPerMM
        var y = (p.y + visionView.imgHeight / 2) / visionView.pixelsPerMM
        motionControlManager.onLeftClickedMoveTo(x, y)
    }

    Connections {
        target: cameraParameter
        function onSave() { visionView.saveSetup() }
    }
    Connections {
        target: typeof cutPreView !== "undefined" ? cutPreView : null
        ignoreUnknownSignals: true
        function onShowCamera() { dialog.openWindow() }
    }

    Timer {
        objectName: "repaintTimer"
        interval: 100
        repeat: true
        running: dialog.visible
        onTriggered: visionView.update()
    }

    // The live image and the buttons under it.
    ColumnLayout {
        id: viewColumn
        x: 5
        y: 5
        width: dialog.viewWidth
        spacing: 6

        Rectangle {
            id: viewArea
            objectName: "viewArea"
            Layout.preferredWidth: dialog.viewWidth
            Layout.preferredHeight: dialog.viewHeight
            color: "grey"
            clip: true

            MouseArea {
                id: viewMouse
                objectName: "viewMouse"
                anchors.fill: parent
                // Above the view item, which is put in after it.
                z: 1
                acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
                hoverEnabled: true
                property point last: Qt.point(0, 0)
                property bool dragged: false

                onWheel: {
                    var at = Qt.point(wheel.x, wheel.y)
                    if (wheel.angleDelta.y < 0)
                        visionView.zoomOut(at)
                    else
                        visionView.zoomIn(at)
                }
                onPressed: {
                    last = Qt.point(mouse.x, mouse.y)
                    dragged = false
                }
                onPositionChanged: {
                    if (visionView.enableEditCircle) {
                        var p = visionView.screenToWorld(Qt.point(mouse.x, mouse.y))
                        var c = visionView.cirCenter
                        visionView.adjustRadius = Math.sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y))
                    }
                    if (!pressed || (pressedButtons & Qt.RightButton) || visionView.typeIndex === 5)
                        return
                    var dx = mouse.x - last.x
                    var dy = mouse.y - last.y
                    if (!dragged && Math.abs(dx) < 3 && Math.abs(dy) < 3)
                        return
                    dragged = true
                    visionView.pan(Qt.point(dx, dy))
                    last = Qt.point(mouse.x, mouse.y)
                }
                onClicked: {
                    if (mouse.button === Qt.RightButton) {
                        viewMenu.popup()
                        return
                    }
                    if (dragged)
                        return
                    var at = Qt.point(mouse.x, mouse.y)
                    if (visionView.typeIndex === 5) {
                        visionView.detectStatus(visionView.listenState, visionView.screenToWorld(at))
                        visionView.listenState = visionView.listenState + 1
                    } else if (mouse.button === Qt.LeftButton && clickMoveItem.checked) {
                        dialog.clickMove(at)
                    }
                }
            }

            Menu {
                id: viewMenu
                objectName: "viewMenu"
                MenuItem {
                    id: clickMoveItem
                    objectName: "menu_clickMove"
                    text: qsTr("点击图像移动平台")
                    checkable: true
                }
                MenuItem {
                    objectName: "menu_ruler"
                    text: qsTr("显示刻度尺")
                    checkable: true
                    checked: visionView.hasRuler
                    onToggled: visionView.hasRuler = checked
                }
                MenuItem {
                    objectName: "menu_visionInfo"
                    text: qsTr("显示定位结果参数")
                    checkable: true
                    checked: visionView.showVisionInfo
                    onToggled: visionView.showVisionInfo = checked
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 4
            columnSpacing: 6
            rowSpacing: 4
            Button {
                objectName: "button_reconnect"
                Layout.fillWidth: true
                text: qsTr("相机重连")
                onClicked: {
                    visionView.reconnect()
                    visionView.setExposure(visionView.exposure)
                }
            }
            Button {
                objectName: "button_fitAll"
                Layout.fillWidth: true
                text: qsTr("默认视图")
                onClicked: visionView.fitAll()
            }
            Button {
                objectName: "button_openImage"
                Layout.fillWidth: true
                text: qsTr("打开图片")
                onClicked: visionView.openTestFile()
            }
            Button {
                objectName: "button_saveVision"
                Layout.fillWidth: true
                text: qsTr("保存")
                onClicked: dialog.save()
            }
            Button {
                objectName: "button_toFocus"
                Layout.fillWidth: true
                text: qsTr("到焦点位")
                onClicked: processAction.moveToHeadHeight()
            }
            Button {
                objectName: "button_toSharp"
                Layout.fillWidth: true
                text: qsTr("到清晰位")
                onClicked: processAction.moveToZFCC()
            }
            Button {
                objectName: "button_scannerToCamera"
                Layout.fillWidth: true
                text: qsTr("振镜到相机")
                onClicked: processAction.scannerMoveToCamera()
            }
            Button {
                objectName: "button_cameraToScanner"
                Layout.fillWidth: true
                text: qsTr("相机到振镜")
                onClicked: processAction.cameraMoveToScanner()
            }
        }
    }

    // A slider with its value field; position is what the slider shows.
    component SliderRow: RowLayout {
        id: row
        property string key
        property alias caption: label.text
        property real from: 0
        property real to: 100
        property real stepSize: 1
        property int decimals: 0
        signal moved(real position)
        function show(position) {
            slider.value = position
            field.text = Number(slider.value).toFixed(decimals)
        }
        spacing: 4
        Label { id: label; Layout.preferredWidth: 66 }
        Slider {
            id: slider
            objectName: "slider_" + row.key
            Layout.fillWidth: true
            from: row.from
            to: row.to
            stepSize: row.stepSize
            onMoved: {
                field.text = Number(value).toFixed(row.decimals)
                row.moved(value)
            }
        }
        TextField {
            id: field
            objectName: "field_" + row.key
            Layout.preferredWidth: 66
            selectByMouse: true
            onEditingFinished: {
                var v = Number(text)
                if (text.length === 0 || !isFinite(v))
                    return
                v = Math.max(row.from, Math.min(row.to, v))
                row.show(v)
                row.moved(slider.value)
            }
        }
    }

    // A number field of the vision view.
    component ViewField: TextField {
        property string key
        property real scale: 1
        objectName: "field_" + key
        Layout.preferredWidth: 80
        selectByMouse: true
        text: String(Math.round(visionView[key] * scale * 1000) / 1000)
        onEditingFinished: {
            var v = Number(text)
            if (text.length > 0 && isFinite(v) && visionView[key] !== v / scale)
                visionView[key] = v / scale
        }
    }

    // A number field of the camera settings, written to the manager too.
    component CameraField: TextField {
        property string key
        objectName: "field_" + key
        Layout.preferredWidth: 80
        selectByMouse: true
        text: String(cameraParameter[key])
        onEditingFinished: {
            var v = Number(text)
            if (text.length === 0 || !isFinite(v))
                return
            if (cameraParameter[key] !== v)
                cameraParameter[key] = v
            if (cameraParaManager[key] !== v)
                cameraParaManager[key] = v
        }
    }

    ColumnLayout {
        x: dialog.viewWidth + 13
        y: 5
        width: dialog.width - x - 5
        height: dialog.height - 10
        spacing: 0

        TabBar {
            id: tabs
            objectName: "visionTabs"
            Layout.fillWidth: true
            TabButton { objectName: "tab_image"; text: qsTr("图像参数") }
            TabButton { objectName: "tab_locate"; text: qsTr("视觉定位") }
            TabButton { objectName: "tab_advanced"; text: qsTr("高级参数") }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex

            // The recogniser, its fields and the image settings.
            PageScrollView {
                id: imageScroll
                objectName: "page_image"
                contentHeight: imagePage.implicitHeight + 10
                ColumnLayout {
                    id: imagePage
                    x: 4
                    y: 6
                    width: imageScroll.availableWidth - 8 - imageScroll.barRoom
                    spacing: 4

                    GroupBox {
                        objectName: "group_recognizer"
                        title: qsTr("识别类型")
                        Layout.fillWidth: true
                        GridLayout {
                            columns: 3
                            columnSpacing: 2
                            rowSpacing: 0
                            Repeater {
                                model: [["type_circle", qsTr("圆")], ["type_cross", qsTr("十字")],
                                        ["type_model", qsTr("模型")], ["type_imageCentre", qsTr("图像中心")],
                                        ["type_lShape", qsTr("L型")], ["type_threePoints", qsTr("三点定圆")]]
                                RadioButton {
                                    objectName: modelData[0]
                                    text: modelData[1]
                                    checked: visionView.typeIndex === index
                                    onClicked: dialog.chooseType(index)
                                }
                            }
                        }
                    }

                    GroupBox {
                        objectName: "group_typeFields"
                        title: qsTr("形状参数")
                        Layout.fillWidth: true
                        GridLayout {
                            columns: 2
                            columnSpacing: 6
                            rowSpacing: 4
                            Label { visible: visionView.typeIndex === 0; text: qsTr("直径(mm)") }
                            ViewField { visible: visionView.typeIndex === 0; key: "cmRadius"; scale: 2
                                        objectName: "field_circleDiameter" }
                            Label { visible: visionView.typeIndex === 1; text: qsTr("长度(mm)") }
                            ViewField { visible: visionView.typeIndex === 1; key: "crossSize" }
                            Label { visible: visionView.typeIndex === 1; text: qsTr("列宽(mm)") }
                            ViewField { visible: visionView.typeIndex === 1; key: "crossColWidth" }
                            Label { visible: visionView.typeIndex === 1; text: qsTr("行宽(mm)") }
                            ViewField { visible: visionView.typeIndex === 1; key: "crossRowWidth" }
                            Label { visible: visionView.typeIndex === 2; text: qsTr("模型") }
                            ComboBox {
                                objectName: "combo_model"
                                visible: visionView.typeIndex === 2
                                Layout.preferredWidth: 160
                                model: contourView.contourNames
                                currentIndex: model.indexOf(contourView.currentName)
                                onActivated: {
                                    contourView.currentName = currentText
                                    contourView.update()
                                }
                            }
                            Button {
                                objectName: "button_removeModel"
                                visible: visionView.typeIndex === 2
                                Layout.alignment: Qt.AlignTop
                                text: qsTr("删除")
                                enabled: contourView.currentName.length > 0
                                onClicked: contourView.removeModel(contourView.currentName)
                            }
                            // The selected model drawn by the contour view, which the
                            // dialog puts in here at its start.
                            Rectangle {
                                id: modelPreview
                                objectName: "modelPreview"
                                visible: visionView.typeIndex === 2
                                Layout.preferredWidth: 150
                                Layout.preferredHeight: 150
                                color: "black"
                            }
                            Button {
                                objectName: "button_locatorAttribute"
                                // Below the model's preview: beside it the English caption
                                // would push the preview out of the group.
                                Layout.columnSpan: 2
                                Layout.alignment: Qt.AlignTop
                                text: qsTr("识别参数")
                                onClicked: dialog.openDialog("LocatorAttributeDialog.qml")
                            }
                            Button {
                                objectName: "button_saveImage"
                                visible: visionView.typeIndex === 3
                                Layout.columnSpan: 2
                                text: qsTr("保存图像")
                                onClicked: visionView.saveImage()
                            }
                            Label { visible: visionView.typeIndex === 4; text: qsTr("宽度(像素)") }
                            ViewField { visible: visionView.typeIndex === 4; key: "roiWidth" }
                            Label { visible: visionView.typeIndex === 4; text: qsTr("高度(像素)") }
                            ViewField { visible: visionView.typeIndex === 4; key: "roiHeight" }
                            Label { visible: visionView.typeIndex === 4; text: qsTr("拐角") }
                            FittedComboBox {
                                objectName: "combo_directionL"
                                visible: visionView.typeIndex === 4
                                minimumWidth: 110
                                model: [qsTr("左下"), qsTr("左上"), qsTr("右上"), qsTr("右下")]
                                currentIndex: visionView.directionL
                                onActivated: visionView.directionL = index
                            }
                            CheckBox {
                                objectName: "check_editCircle"
                                visible: visionView.typeIndex === 5
                                text: qsTr("调整半径")
                                checked: visionView.enableEditCircle
                                onToggled: visionView.enableEditCircle = checked
                            }
                            Button {
                                objectName: "button_drawBack"
                                visible: visionView.typeIndex === 5
                                text: qsTr("重新选点")
                                onClicked: visionView.drawBackAll()
                            }
                        }
                    }

                    Row {
                        spacing: 6
                        Button {
                            objectName: "button_createModel"
                            text: qsTr("创建模型")
                            onClicked: visionView.createModel()
                        }
                        Button {
                            objectName: "button_openVTK"
                            text: qsTr("视觉工具集")
                            onClicked: visionView.openVTK()
                        }
                    }

                    SliderRow {
                        id: toleranceRow
                        key: "tolerance"
                        caption: qsTr("容差")
                        from: 1
                        to: 100
                        onMoved: visionView.tolerance = position
                    }
                    SliderRow {
                        id: exposureRow
                        key: "exposure"
                        caption: qsTr("曝光")
                        from: 0
                        to: 100
                        onMoved: {
                            visionView.exposure = position / 100
                            visionView.setExposure(visionView.exposure)
                        }
                    }
                    SliderRow {
                        id: gammaRow
                        key: "gamma"
                        caption: qsTr("伽马")
                        from: 0
                        to: 40
                        onMoved: visionView.gamma = position / 10
                    }
                    SliderRow {
                        id: rangeWRow
                        key: "rangeW"
                        caption: qsTr("横")
                        from: 0.01
                        to: 100
                        stepSize: 0.01
                        decimals: 2
                        onMoved: visionView.rangeW = position / 100
                    }
                    SliderRow {
                        id: rangeHRow
                        key: "rangeH"
                        caption: qsTr("竖")
                        from: 0.01
                        to: 100
                        stepSize: 0.01
                        decimals: 2
                        onMoved: visionView.rangeH = position / 100
                    }
                    SliderRow {
                        id: lightRow
                        key: "powerLight"
                        caption: qsTr("光源")
                        from: 0
                        to: 255
                        onMoved: {
                            dialog.setCamera("powerLight", Math.round(position))
                            cameraParameter.setPowerLight()
                        }
                    }
                    SliderRow {
                        id: light2Row
                        key: "powerLight2"
                        caption: qsTr("光源2")
                        from: 0
                        to: 255
                        onMoved: {
                            dialog.setCamera("powerLight2", Math.round(position))
                            cameraParameter.setPowerLight2()
                        }
                    }
                }
            }

            // Manual mark locating and the mark table.
            Item {
                id: locatePage
                objectName: "page_locate"

                GridLayout {
                    id: locateButtons
                    x: 4
                    y: 6
                    width: parent.width - 8
                    columns: 2
                    columnSpacing: 4
                    rowSpacing: 4
                    Button {
                        objectName: "button_markAdd"
                        Layout.fillWidth: true
                        text: qsTr("   添   加")
                        onClicked: {
                            markLocatorAction.clearTableData()
                            markLocatorAction.markLocatorAdd(0)
                        }
                    }
                    Button {
                        objectName: "button_markRecognize"
                        Layout.fillWidth: true
                        text: qsTr("   识   别")
                        onClicked: markLocatorAction.markLocatorManualRecognition()
                    }
                    Button {
                        objectName: "button_markApply"
                        Layout.fillWidth: true
                        text: qsTr("   应   用")
                        onClicked: markLocatorAction.markLocatorApply()
                    }
                    Button {
                        objectName: "button_markReset"
                        Layout.fillWidth: true
                        text: qsTr("   重   置")
                        onClicked: markLocatorAction.resetData()
                    }
                    Button {
                        objectName: "button_markFirst"
                        Layout.fillWidth: true
                        text: qsTr("   第一个")
                        onClicked: markLocatorAction.markLocatorFirst()
                    }
                    Button {
                        objectName: "button_markPre"
                        Layout.fillWidth: true
                        text: qsTr("   前一个")
                        onClicked: {
                            markLocatorAction.currentIndex = markLocatorAction.selectIndex
                            markLocatorAction.markLocatorPre()
                        }
                    }
                    Button {
                        objectName: "button_markNext"
                        Layout.fillWidth: true
                        text: qsTr("   后一个")
                        onClicked: {
                            markLocatorAction.currentIndex = markLocatorAction.selectIndex
                            markLocatorAction.markLocatorNext()
                        }
                    }
                    Button {
                        objectName: "button_markLast"
                        Layout.fillWidth: true
                        text: qsTr("   最后一个")
                        onClicked: markLocatorAction.markLocatorLast()
                    }
                }

                // Column widths of the table: No, theory, actual, module, template.
                readonly property var columnWidths: [28, 76, 76, 44, width - 8 - 28 - 76 - 76 - 44 - 8]

                Row {
                    id: tableHeader
                    x: 4
                    y: locateButtons.y + locateButtons.height + 8
                    spacing: 2
                    Repeater {
                        model: [qsTr("序号"), qsTr("理论值"), qsTr("实际值"), qsTr("模块"), qsTr("模板")]
                        Label {
                            width: locatePage.columnWidths[index]
                            text: modelData
                            font.bold: true
                            font.pixelSize: 12
                            elide: Text.ElideNone
                        }
                    }
                }

                ListView {
                    id: markTable
                    objectName: "markTable"
                    x: 4
                    y: tableHeader.y + tableHeader.height + 2
                    width: parent.width - 8
                    height: parent.height - y - 4
                    clip: true
                    model: autoLocationModel
                    currentIndex: typeof markLocatorAction.currentIndex === "number" ? markLocatorAction.currentIndex : -1
                    highlightFollowsCurrentItem: true
                    highlight: Rectangle { color: "#cde" }
                    ScrollBar.vertical: ScrollBar {}
                    Component.onCompleted: {
                        if (typeof markLocatorAction.initTableData === "function")
                            markLocatorAction.initTableData()
                    }
                    readonly property var columnWidths: locatePage.columnWidths

                    delegate: Item {
                        id: rowItem
                        objectName: "markRow" + index
                        width: markTable.width
                        height: 24
                        readonly property int rowIndex: index
                        readonly property bool selected: markLocatorAction.selectIndex === index
                        Rectangle {
                            anchors.fill: parent
                            color: rowItem.selected ? "#9bd" : "transparent"
                            border.color: "#d0d0d0"
                        }
                        MouseArea {
                            objectName: "markRowMouse" + index
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: {
                                markLocatorAction.selectIndex = index
                                if (mouse.button === Qt.RightButton)
                                    tableMenu.popup()
                            }
                            onDoubleClicked: {
                                markLocatorAction.selectIndex = index
                                markLocatorAction.markLocatorCurrent()
                            }
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Repeater {
                                model: [No, theory, actual, moduleNo]
                                Label {
                                    width: markTable.columnWidths[index]
                                    text: modelData
                                    font.pixelSize: 11
                                    clip: true
                                }
                            }
                            Label {
                                objectName: "markFormwork" + rowItem.rowIndex
                                visible: !dialog.templateMode || No === ""
                                width: markTable.columnWidths[4]
                                text: formwork
                                font.pixelSize: 11
                                clip: true
                            }
                            ComboBox {
                                objectName: "markTemplate" + rowItem.rowIndex
                                visible: dialog.templateMode && No !== ""
                                width: markTable.columnWidths[4]
                                height: 22
                                font.pixelSize: 11
                                model: contourView.contourNames
                                displayText: formwork
                                onActivated: {
                                    markLocatorAction.setFormwork(rowItem.rowIndex, currentText)
                                    markLocatorAction.addTemplate(rowItem.rowIndex, currentText)
                                }
                            }
                        }
                    }
                }

                Menu {
                    id: tableMenu
                    objectName: "tableMenu"
                    // Only a row that names a mark can be deleted.
                    property bool deleteShown: false
                    onAboutToShow: deleteShown = markLocatorAction.isMarkListData(markLocatorAction.selectIndex)
                    MenuItem {
                        objectName: "menu_markDelete"
                        text: qsTr("删除")
                        visible: tableMenu.deleteShown
                        height: visible ? implicitHeight : 0
                        onTriggered: markLocatorAction.markListDelete()
                    }
                    MenuItem {
                        objectName: "menu_markResetResults"
                        text: qsTr("重置识别结果")
                        onTriggered: markLocatorAction.resetMarkRecognitionData()
                    }
                }
            }

            // Image orientation and the mark-locating options of the camera settings.
            PageScrollView {
                id: advancedScroll
                objectName: "page_advanced"
                contentHeight: advancedPage.implicitHeight + 10
                ColumnLayout {
                    id: advancedPage
                    x: 4
                    y: 6
                    width: advancedScroll.availableWidth - 8 - advancedScroll.barRoom
                    spacing: 4

                    GroupBox {
                        objectName: "group_image"
                        title: qsTr("图像")
                        Layout.fillWidth: true
                        GridLayout {
                            columns: 2
                            columnSpacing: 6
                            CheckBox {
                                objectName: "check_mirrorX"
                                Layout.columnSpan: 2
                                text: qsTr("水平镜像")
                                checked: visionView.mirrorX
                                onToggled: visionView.mirrorX = checked
                            }
                            CheckBox {
                                objectName: "check_mirrorY"
                                Layout.columnSpan: 2
                                text: qsTr("垂直镜像")
                                checked: visionView.mirrorY
                                onToggled: visionView.mirrorY = checked
                            }
                            Label { text: qsTr("相机旋转角度") }
                            ViewField { key: "angle" }
                        }
                    }

                    GroupBox {
                        objectName: "group_markLocating"
                        title: qsTr("Mark点定位")
                        Layout.fillWidth: true
                        GridLayout {
                            columns: 2
                            columnSpacing: 6
                            CheckBox {
                                objectName: "check_searchAround"
                                Layout.columnSpan: 2
                                text: qsTr("周边搜索")
                                checked: cameraParameter.searchAround
                                onToggled: dialog.setCamera("searchAround", checked)
                            }
                            Label { text: qsTr("搜索半径(mm)") }
                            CameraField { key: "searchRadius" }
                            CheckBox {
                                objectName: "check_accurateMarkLocMode"
                                Layout.columnSpan: 2
                                text: qsTr("精准定位")
                                checked: cameraParameter.accurateMarkLocMode
                                onToggled: dialog.setCamera("accurateMarkLocMode", checked)
                            }
                            Label { text: qsTr("精准定位允差(mm)") }
                            CameraField { key: "markLocAllowance" }
                            CheckBox {
                                objectName: "check_moreModelRecognise"
                                Layout.columnSpan: 2
                                text: qsTr("识别失败换模型识别")
                                checked: cameraParameter.markLocatorFaileMoreModeRecognise
                                onToggled: dialog.setCamera("markLocatorFaileMoreModeRecognise", checked)
                            }
                            Label { text: qsTr("识别延时(ms)") }
                            CameraField { key: "recognizeDelay" }
                            Label { text: qsTr("最长识别时间(ms)") }
                            CameraField { key: "maxRecognizeDelay" }
                        }
                    }
                }
            }
        }
    }
}
