import QtQuick 2.15
import QtQuick.Controls 2.15

// The right machine panel: the layer strip beside a scrolling column of the
// jog panel, the step choice, the machine buttons, the cut count, the
// processing options and the cut-head and platform choices.
Item {
    id: root
    objectName: "mainRight"
    implicitWidth: 349

    // The window opens its dialog of this file name.
    signal openDialog(string file)

    readonly property bool idle: processAction.enableProcessBtnCtrl
    readonly property bool noStop: processAction.emergencyStopCtrl
    readonly property bool locate: processAction.enableMarkLocateBtnCtrl
    readonly property bool privileged: adminLogin.user[0] === true || adminLogin.user[1] === true
    readonly property bool mainCtrl: arrayProcess.enableMainBtnCtrl
    readonly property bool locateCtrl: locate && noStop && privileged
    readonly property bool idleCtrl: idle && noStop && privileged

    // The data model of split jobs may be absent: block mode and ready data
    // read false then, and its calls are skipped.
    function haveDataModel() { return typeof dataModelManger !== "undefined" && dataModelManger !== null }
    function blockMode() { return haveDataModel() && dataModelManger.splitBlockModel() }

    function chooseLayer(index) {
        if (haveDataModel() && dataModelManger.dataReady() && blockMode()) {
            messageBox.qmlWarning(qsTr("混合加工模式下生成数据后不支持该操作！\n请撤销数据后再进行修改！"))
            return
        }
        actionDispatch.setLayerIndex(index)
        if (blockMode() && typeof dataModelManger.updateBlockModel === "function")
            dataModelManger.updateBlockModel()
        drawingView.update()
    }

    function homeClicked() {
        if (motionControlManager.strReturnHome === qsTranslate("CMotionControlManager", "   回    零")) {
            if (motionControlManager.returnHome())
                root.openDialog("AxisReturnHomeDialog.qml")
        } else {
            motionControlManager.stopReturnHome()
        }
    }

    function setZeroClicked() {
        processAction.setZero()
        drawingView.fitCutRange()
        if (typeof markAction !== "undefined" && markAction !== null)
            markAction.updateList()
    }

    function autoLocateClicked() {
        if (typeof markLocatorAction.markLocatorStartauto === "function")
            markLocatorAction.markLocatorStartauto()
    }

    component MachineButton: KBasicButton {
        width: 136
        height: 40
        isColumn: true
    }

    // ---- layer strip -------------------------------------------------------
    Column {
        id: layerStrip
        objectName: "layerStrip"
        x: 2
        y: 4
        width: 36
        spacing: 4

        Rectangle {
            objectName: "layerSettingButton"
            width: 34
            height: 34
            radius: 4
            border.color: layerSettingArea.containsMouse ? "#CFB053" : "#a0a0a0"
            gradient: Gradient {
                GradientStop { position: 0.0; color: "red" }
                GradientStop { position: 0.5; color: "yellow" }
                GradientStop { position: 1.0; color: "blue" }
            }
            signal clicked()
            onClicked: root.openDialog("LayerSettingDialog.qml")
            MouseArea {
                id: layerSettingArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: parent.clicked()
            }
            ToolTip.visible: layerSettingArea.containsMouse
            ToolTip.text: qsTr("工艺参数")
        }

        Repeater {
            model: 13
            delegate: Rectangle {
                id: layerButton
                objectName: "layerButton" + index
                width: 34
                height: 28
                radius: 3
                enabled: root.idle && root.privileged
                opacity: enabled ? 1 : 0.5
                readonly property string toolTipText: index === 0 ? qsTr("Mark层") : qsTr("图层") + index
                color: {
                    var colors = actionDispatch.layerColor
                    return colors && index < colors.length ? colors[index] : "#d0d0d0"
                }
                border.width: layerArea.containsMouse ? 2 : 1
                border.color: layerArea.pressed ? "#CFB053" : "#606060"
                signal clicked()
                onClicked: root.chooseLayer(index)

                Text {
                    anchors.centerIn: parent
                    text: index === 0 ? "M" : index
                    font.bold: true
                    font.pixelSize: 13
                }
                MouseArea {
                    id: layerArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: layerButton.clicked()
                }
                ToolTip.visible: layerArea.containsMouse
                ToolTip.text: toolTipText
            }
        }
    }

    // ---- machine panel -----------------------------------------------------
    Flickable {
        id: panel
        objectName: "machinePanel"
        anchors.left: layerStrip.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: panelColumn.implicitHeight + 10
        boundsBehavior: Flickable.StopAtBounds
        // Shown for as long as the panel is taller than the window leaves it
        // (1366 x 768): the entries below the fold are not hidden unseen. Never
        // shown otherwise: a bar that fades in and out over nothing to scroll.
        ScrollBar.vertical: ScrollBar {
            objectName: "machinePanelScrollBar"
            policy: panel.contentHeight > panel.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: panelColumn
            x: 4
            y: 6
            width: panel.width - 12
            spacing: 8

            Loader {
                id: axisCtrl
                objectName: "axisCtrlLoader"
                enabled: root.locateCtrl
                source: hardwareConfig.axisCtrlMode === 1 && hardwareConfig.haveCCDAxis
                        ? "AxisCtrlDialog2.qml" : "AxisCtrlDialog.qml"
            }

            Row {
                spacing: 8
                KCheckBox {
                    id: continueMove
                    objectName: "continueMoveCheck"
                    text: qsTr("连续移动")
                    checked: capPara.continueMove
                    onToggled: capPara.continueMove = checked
                }
            }

            Row {
                spacing: 6
                height: 28
                Text {
                    height: 28
                    text: qsTr("步长:")
                    font.bold: true
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                }
                ComboBox {
                    id: stepList
                    objectName: "stepList"
                    width: 120
                    height: 28
                    editable: true
                    font.bold: true
                    font.pixelSize: 15
                    enabled: !capPara.continueMove
                    opacity: enabled ? 1 : 0.7
                    model: ["0.001", "0.01", "0.05", "0.10", "0.2", "1", "2", "5", "10", "20", "50", "100"]
                    currentIndex: 5
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*\.?[0-9]*/ }
                    onEditTextChanged: {
                        // A text that is no positive number would jog backwards or not at all.
                        var step = Number(editText)
                        if (editText !== "" && isFinite(step) && step > 0)
                            capPara.pullOutStep = step
                    }

                    // The wheel steps through the list: down to the next larger
                    // entry, up to the next smaller one, held at both ends.
                    MouseArea {
                        objectName: "stepWheelArea"
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        onWheel: {
                            if (!stepList.enabled || wheel.angleDelta.y === 0)
                                return
                            var next = stepList.currentIndex + (wheel.angleDelta.y < 0 ? 1 : -1)
                            if (stepList.currentIndex < 0)
                                next = 5
                            stepList.currentIndex = Math.max(0, Math.min(stepList.count - 1, next))
                        }
                    }
                }
                Text {
                    height: 28
                    text: "mm"
                    font.bold: true
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Grid {
                id: machineButtons
                objectName: "machineButtons"
                columns: 2
                spacing: 6

                MachineButton {
                    objectName: "startButton"
                    imgSrc: "pic/ribbon/start.svg"
                    text: qsTr("   开    始")
                    enabled: processAction.startBtn && root.noStop && root.mainCtrl && root.privileged
                    onClicked: processAction.startProcess()
                }
                MachineButton {
                    objectName: "pauseButton"
                    imgSrc: "pic/ribbon/pause.svg"
                    text: qsTr("   暂    停")
                    enabled: processAction.pauseBtn && root.noStop && root.mainCtrl
                    onClicked: processAction.pauseProcess()
                }
                MachineButton {
                    objectName: "markLocatePosButton"
                    imgSrc: "pic/ribbon/markLocatePos.svg"
                    text: qsTr("   到定位点")
                    enabled: root.locateCtrl
                    onClicked: processAction.moveToMarkLocatePos()
                }
                MachineButton {
                    objectName: "stopButton"
                    imgSrc: "pic/ribbon/stop.svg"
                    text: qsTr("   停    止")
                    enabled: processAction.stopBtn && root.noStop && root.mainCtrl
                    onClicked: processAction.stopProcess()
                }
                MachineButton {
                    objectName: "resumeButton"
                    imgSrc: "pic/ribbon/resume.svg"
                    text: qsTr("   继    续")
                    enabled: processAction.continueBtn && root.noStop && root.mainCtrl
                    onClicked: processAction.resumeProcess()
                }
                MachineButton {
                    objectName: "moveToZeroButton"
                    imgSrc: "pic/ribbon/moveToZero.svg"
                    text: qsTr("   移到零点")
                    enabled: root.locateCtrl
                    onClicked: motionControlManager.moveTo(0, 0)
                }
                MachineButton {
                    objectName: "unloadButton"
                    imgSrc: "pic/ribbon/unload.svg"
                    text: qsTr("   下    料")
                    enabled: root.idleCtrl
                    onClicked: motionControlManager.moveToAbs(platformParameter.fetchPosAbsX,
                                                              platformParameter.fetchPosAbsY)
                }
                MachineButton {
                    objectName: "homeButton"
                    imgSrc: "pic/ribbon/home.svg"
                    text: motionControlManager.strReturnHome
                    enabled: root.idleCtrl
                    onClicked: root.homeClicked()
                }
                MachineButton {
                    objectName: "setZeroButton"
                    imgSrc: "pic/ribbon/setZero.svg"
                    text: qsTr("   设置零点")
                    enabled: root.idleCtrl
                    onClicked: root.setZeroClicked()
                }
                MachineButton {
                    objectName: "autoLocateButton"
                    imgSrc: "pic/ribbon/autoLocate.svg"
                    // The locator's caption is its own untranslated text.
                    text: qsTranslate("CMarkLocatorAction", markLocatorAction.autoStart)
                    enabled: root.locateCtrl
                    onClicked: root.autoLocateClicked()
                }
                MachineButton {
                    objectName: "cameraButton"
                    imgSrc: "pic/ribbon/camera.svg"
                    text: qsTr("  相    机")
                    onClicked: root.openDialog("VisionDialog.qml")
                }
                MachineButton {
                    objectName: "resetCountButton"
                    imgSrc: "pic/ribbon/resetCount.svg"
                    text: qsTr("   数量清零")
                    enabled: root.idleCtrl
                    onClicked: userParaConfig.cutCount = 0
                }
            }

            // A pause asked for while a block is marked holds at its end;
            // the laser is on until then.
            Text {
                objectName: "pausePendingLabel"
                visible: processAction.pausePending
                text: qsTr("本块结束后暂停")
                color: "#c05000"
                font.bold: true
                font.pixelSize: 15
            }

            Text {
                id: cutCountLabel
                objectName: "cutCountLabel"
                text: qsTr("加工数量:   ") + userParaConfig.cutCount
                font.bold: true
                font.pixelSize: 15
                // The shown count is stored at once, so a restart goes on counting.
                // The store copies the manager back into the configuration: a
                // count that came from there, or one changing inside that copy,
                // is not stored again.
                property bool storing: false
                Connections {
                    target: userParaConfig
                    function onCutCountChanged() {
                        if (cutCountLabel.storing || userParaManager.cutCount === userParaConfig.cutCount)
                            return
                        cutCountLabel.storing = true
                        userParaManager.cutCount = userParaConfig.cutCount
                        userParaConfig.isSave = false
                        userParaConfig.saveSetup()
                        cutCountLabel.storing = false
                    }
                }
            }

            Column {
                spacing: 2
                enabled: root.idleCtrl

                KCheckBox {
                    id: noAutoLocate
                    objectName: "noAutoLocateCheck"
                    text: qsTr("切割时不自动定位")
                    checked: globalParameter.noAutoLocAsRepeatCut
                    onClicked: {
                        var wanted = checked
                        // The setting changes only when the operator confirms it.
                        checked = Qt.binding(function() { return globalParameter.noAutoLocAsRepeatCut })
                        if (typeof userParaConfig.isNotAutoLocAsRepeatCut === "function")
                            userParaConfig.isNotAutoLocAsRepeatCut(wanted)
                    }
                }
                KCheckBox {
                    id: processAll
                    objectName: "processAllCheck"
                    text: qsTr("全部加工")
                    checked: globalParameter.noAllProcess
                    onClicked: {
                        var wanted = checked
                        var differs = globalParaManager.noAllProcess !== wanted
                        globalParaManager.noAllProcess = wanted
                        globalParameter.isSave = false
                        if (differs && root.haveDataModel())
                            dataModelManger.setDataReadySucceed(false)
                        globalParameter.saveSetup()
                        if (wanted)
                            console.info(qsTr("全部加工"))
                        checked = Qt.binding(function() { return globalParameter.noAllProcess })
                    }
                }
                KCheckBox {
                    objectName: "ccdZeroCheck"
                    text: qsTr("以相机参照设置零点")
                    checked: processAction.useCcdZero
                    onToggled: processAction.useCcdZero = checked
                }
                KCheckBox {
                    objectName: "autoProcessCheck"
                    text: qsTr("启用自动化")
                    checked: userParaConfig.useAutoProcess
                    onToggled: {
                        userParaManager.useAutoProcess = checked
                        userParaConfig.isSave = false
                        userParaConfig.saveSetup()
                    }
                }
            }

            Row {
                spacing: 6
                enabled: root.locateCtrl
                visible: cutHeadChoice.shown

                Text {
                    height: 28
                    text: qsTr("切割头:")
                    font.bold: true
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                }
                ComboBox {
                    id: cutHeadChoice
                    objectName: "cutHeadChoice"
                    readonly property bool shown: hardwareConfig.axisCtrlMode === 2 || hardwareConfig.useDoubleHeadCut
                    width: 120
                    height: 28
                    font.bold: true
                    font.pixelSize: 15
                    model: [qsTr("切割头1"), qsTr("切割头2")]
                    onActivated: {
                        cutter.switchCutHead(index + 1)
                        cutter.switchPlatform(index + 1)
                    }
                    // Hidden, it goes back to head 1: the cutter with it, or a
                    // machine type without a second head cuts on head 2's axes.
                    onShownChanged: {
                        if (shown)
                            return
                        currentIndex = 0
                        cutter.switchCutHead(1)
                        cutter.switchPlatform(1)
                    }
                }
            }

            Row {
                spacing: 6
                enabled: root.locateCtrl
                visible: platformChoice.shown

                Text {
                    height: 28
                    text: qsTr("平台:")
                    font.bold: true
                    font.pixelSize: 15
                    verticalAlignment: Text.AlignVCenter
                }
                ComboBox {
                    id: platformChoice
                    objectName: "platformChoice"
                    readonly property bool shown: hardwareConfig.axisCtrlMode === 1
                    width: 120
                    height: 28
                    font.bold: true
                    font.pixelSize: 15
                    model: [qsTr("平台1"), qsTr("平台2")]
                    onActivated: {
                        cutter.switchPlatform(index + 1)
                        platformParameter.updateProceArange = false
                        platformParameter.updateProcArange()
                    }
                    // Hidden, it goes back to platform 1: the cutter with it, or a
                    // machine type with one platform moves platform 2's axes.
                    onShownChanged: {
                        if (shown)
                            return
                        currentIndex = 0
                        cutter.switchPlatform(1)
                    }

                    Connections {
                        target: cutter
                        function onSwitchPlat(nCurNo) { platformChoice.currentIndex = nCurNo === 2 ? 1 : 0 }
                    }
                }
            }
        }
    }
}
