import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import "WindowFit.js" as WindowFit

// The main window: its frame, the seven regions, every dialog (created once,
// hidden), the window's shortcuts and the guarded close.
Window {
    id: mainWindow
    objectName: "mainWindow"
    title: hardwareConfig.titel + " " + actionDispatch.currentfileName
    width: 960
    height: 720
    minimumWidth: 640
    minimumHeight: 480
    color: "#f0f0f0"

    // Region documents in their load order.
    readonly property var regionFiles: ["MainTop.qml", "MainStatusBar.qml", "MainLeft.qml", "MainRight.qml",
                                        "MainBottom.qml", "MainView.qml", "PropertyBarListDialog.qml"]

    // Every dialog, created at start in this order.
    readonly property var dialogFiles: [
        "EditDataDialog.qml", "CraftLeadDialog.qml", "StatusIODialog.qml", "VisionDialog.qml",
        "LayerSettingDialog.qml", "GalvoCaliDialog.qml", "DrawTextDialog.qml", "DrawCodeDialog.qml",
        "DrawHatchDialog.qml", "AutoFocus.qml", "SharpnessAutoFocus.qml", "AreaCali.qml", "MotionCtrlCmd.qml",
        "MotionCtrlDialog.qml", "DeviceParamerter.qml", "DataCopy.qml", "SplitBlockDialog.qml", "ArrayProcess.qml",
        "BlockSelect.qml", "UserSettingDialog.qml", "HardwareConfigDialog.qml", "EditCustomActionDialog.qml",
        "MccLogDialog.qml", "SplitBlockCustomDialog.qml", "FreeSplitBlockDialog.qml", "ManualSplitBlockDialog.qml",
        "ShowRangeDialog.qml", "VersionDialog.qml", "GroupMarkLocate.qml", "AdminDialog.qml",
        "PowerCheckDialog.qml", "PowerCheckDialog2.qml", "LogRecordDialog.qml", "Fly2DCutDialog.qml",
        "CapTaskmgrDialog.qml", "CapPlatformDialog.qml", "FlyCutParaDialog.qml", "CapLogDialog.qml",
        "CapParaDialog.qml", "ReduceExpandDialog.qml", "Fly2DPreviewDialog.qml", "DatumSettingDialog.qml",
        "AxisReturnHomeDialog.qml", "CutHeadHeightDialog.qml", "LocatorAttributeDialog.qml", "ChamferDialog.qml",
        "DualPlatformParaDialog.qml", "DualPlatStartBlockDialog.qml", "OffsetDialog.qml", "CutTestDialog.qml",
        "OverallOffsetDialog.qml", "PlatformCaliDialog.qml", "DoubleCutParaDialog.qml", "DrawDataDialog.qml"]

    // Dialogs that stay open when the window closes.
    readonly property var keptOpenOnClose: ["AdminDialog.qml", "Fly2DCutDialog.qml", "AxisReturnHomeDialog.qml",
                                            "DualPlatStartBlockDialog.qml"]

    // The conditions the regions share.
    readonly property bool idle: processAction.enableProcessBtnCtrl
    readonly property bool noStop: processAction.emergencyStopCtrl
    readonly property bool locate: processAction.enableMarkLocateBtnCtrl
    readonly property bool privileged: adminLogin.user[0] === true || adminLogin.user[1] === true

    // The window's part left of the machine panel and above the status bar
    // (window coordinates): where a large tool window ("相机") opens, clear
    // of the panel's buttons and of the positions in the status bar.
    readonly property rect besidePanelArea: Qt.rect(0, 0, rightLoader.x, statusLoader.y)

    // Back-ends of later subsystems: null until they are published.
    readonly property var markActionObject: typeof markAction !== "undefined" ? markAction : null
    readonly property var manualSortObject: typeof manualSort !== "undefined" ? manualSort : null
    readonly property var editingViewObject: typeof editingView !== "undefined" ? editingView : null
    readonly property var dataModelObject: typeof dataModelManger !== "undefined" ? dataModelManger : null
    readonly property var cutPreViewObject: typeof cutPreView !== "undefined" ? cutPreView : null
    readonly property var blockModelObject: typeof blockModelView !== "undefined" ? blockModelView : null
    readonly property var markLocatorObject: typeof markLocatorAction !== "undefined" ? markLocatorAction : null

    // Calls object.member(args...) when the object is published and has the
    // member; returns the result, or undefined when the call was skipped.
    function call(object, member) {
        if (object === null || object === undefined || typeof object[member] !== "function")
            return undefined
        return object[member].apply(object, Array.prototype.slice.call(arguments, 2))
    }

    function blockMode() { return call(dataModelObject, "splitBlockModel") === true }
    function haveMark() { return call(markLocatorObject, "haveMark") === true }
    function manualSortMode() { return manualSortObject !== null && manualSortObject.manualSortMode === true }

    // Three decimals for every displayed coordinate.
    function round(d) { return Math.round(d * 1000) / 1000 }

    // The region loader of a document, or null.
    function region(file) {
        var index = regionFiles.indexOf(file)
        return index < 0 ? null : [topLoader, statusLoader, leftLoader, rightLoader, bottomLoader, viewLoader,
                                   propertyLoader][index]
    }

    // The loader of a dialog document, or null for a name not in the list.
    function dialogLoader(file) {
        var index = dialogFiles.indexOf(file)
        return index < 0 ? null : dialogRepeater.itemAt(index)
    }

    // What openWindow and closeWindow go to: the dialog's own window, or the
    // window a page-rooted dialog is shown in. Null while not loaded.
    function dialog(file) {
        var loader = dialogLoader(file)
        return loader === null ? null : loader.dialogWindow
    }

    function openDialog(file) {
        var window = dialog(file)
        if (window !== null)
            window.openWindow()
        return window !== null
    }

    function closeDialog(file) {
        var window = dialog(file)
        if (window !== null)
            window.closeWindow()
    }

    // 0 array, 1 translate, 2 scale, 3 rotate, 4 mirror, 5 shear.
    function openEditData(page) {
        var window = dialog("EditDataDialog.qml")
        if (window === null)
            return
        window.aliasIndex = page
        window.openWindow()
    }

    // 0 galvo, 1 camera, 2 platform, 3 laser, 4 motor. The pages start locked.
    function openDeviceParameter(page) {
        motorParameter.ctrlEnable = false
        galvoParameter.ctrlEnable = false
        cameraParameter.ctrlEnable = false
        platformParameter.ctrlEnable = false
        laserParameter.ctrlEnable = false
        var window = dialog("DeviceParamerter.qml")
        if (window === null)
            return
        window.aliasIndex = page
        window.openWindow()
    }

    function warnBlockMode() { messageBox.qmlWarning(qsTr("块模式下不可编辑！")) }

    // The drawing operations of the ribbon's draw tab and the left toolbar:
    // operation name and first prompt.
    readonly property var drawOperations: ({
        "circle": ["drawCircle", qsTr("画圆：请指定圆心，右键可以更多设置")],
        "line": ["drawLine", qsTr("画直线：请指定起点")],
        "rect": ["drawRect", qsTr("画矩形：请指定起点")],
        "runway": ["drawRunway", qsTr("画跑道：请指定起点")],
        "arc": ["drawArc", qsTr("画圆弧：请指定圆心，右键可以更多设置")],
        "polyline": ["drawPolyline", qsTr("画多段线：请指定起点，右键可以更多设置")],
        "ellipse": ["drawEllipse", qsTr("画椭圆：请指定中心，右键可以更多设置")],
        "point": ["drawPoint", qsTr("画点：请指定点")],
        "measure": ["measure", qsTr("测量：请指定起点")],
        "startPoint": ["setStartPoint_noLead", qsTr("修改图形起点，请指定起始点位置")]
    })

    // Starts a canvas operation; editing ones are refused in block mode,
    // measuring never is.
    function startOperation(key) {
        var operation = drawOperations[key]
        if (key !== "measure" && blockMode()) {
            warnBlockMode()
            return
        }
        actionDispatch.reset()
        drawingView.notifyDrawInfo(operation[1])
        actionDispatch.currentOperation = operation[0]
    }

    // The text and barcode buttons: back to selecting, then their dialog.
    function openEntityDialog(file) {
        if (blockMode()) {
            warnBlockMode()
            return
        }
        actionDispatch.currentOperation = "select"
        openDialog(file)
    }

    // Shortcut actions; each runs only while idle.
    function selectAllShortcut() {
        if (!idle)
            return
        actionDispatch.selectAll()
        call(blockModelObject, "update")
    }

    function cancelShortcut() {
        if (!idle)
            return
        call(editingViewObject, "clearView")
        actionDispatch.reset()
        call(blockModelObject, "update")
    }

    function deleteShortcut() {
        if (!idle || blockMode())
            return
        if (haveMark()) {
            actionDispatch.currentOperation = "deleteMark"
            actionDispatch.eraseSelected()
            call(markLocatorObject, "resetData")
        } else {
            actionDispatch.eraseSelected()
        }
        call(cutPreViewObject, "update")
        call(dataModelObject, "updateBlockModel")
        call(blockModelObject, "update")
    }

    function undoShortcut() {
        if (!idle || manualSortMode())
            return
        actionDispatch.undo()
        if (actionDispatch.currentOperation === "deleteMark") {
            call(markLocatorObject, "redoMarkEnt")
            actionDispatch.currentOperation = "select"
        }
        if (haveMark())
            call(markLocatorObject, "resetData")
        call(markActionObject, "updateList")
        call(blockModelObject, "update")
        actionDispatch.reset()
        call(cutPreViewObject, "update")
        drawingView.fitAll()
        drawingView.notifyUpdate()
    }

    function redoShortcut() {
        if (!idle || manualSortMode())
            return
        actionDispatch.redo()
        if (haveMark())
            call(markLocatorObject, "resetData")
        call(markActionObject, "updateList")
        call(blockModelObject, "update")
        call(cutPreViewObject, "update")
        actionDispatch.reset()
        drawingView.fitAll()
        drawingView.notifyUpdate()
    }

    Shortcut {
        objectName: "shortcut_selectAll"
        sequences: [StandardKey.SelectAll]
        enabled: mainWindow.idle
        onActivated: mainWindow.selectAllShortcut()
    }
    Shortcut {
        objectName: "shortcut_cancel"
        sequences: [StandardKey.Cancel]
        enabled: mainWindow.idle
        onActivated: mainWindow.cancelShortcut()
    }
    Shortcut {
        objectName: "shortcut_delete"
        sequences: [StandardKey.Delete]
        enabled: mainWindow.idle
        onActivated: mainWindow.deleteShortcut()
    }
    Shortcut {
        objectName: "shortcut_undo"
        sequences: [StandardKey.Undo]
        enabled: mainWindow.idle
        onActivated: mainWindow.undoShortcut()
    }
    Shortcut {
        objectName: "shortcut_redo"
        sequences: [StandardKey.Redo]
        enabled: mainWindow.idle
        onActivated: mainWindow.redoShortcut()
    }

    Component.onCompleted: {
        for (var i = 0; i < regionFiles.length; ++i)
            region(regionFiles[i]).source = "qrc:/" + regionFiles[i]
        dialogRepeater.model = dialogFiles
        mainWindow.showMaximized()
    }

    onClosing: {
        close.accepted = uiStyle.isClosedSoftware()
        if (!close.accepted)
            return
        laserParameter.stoped = true
        for (var i = 0; i < dialogFiles.length; ++i) {
            if (keptOpenOnClose.indexOf(dialogFiles[i]) < 0)
                closeDialog(dialogFiles[i])
        }
    }

    Item {
        id: content
        anchors.fill: parent
        scale: 0
        opacity: 0

        Loader {
            id: topLoader
            objectName: "region_MainTop"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 136
        }

        Loader {
            id: statusLoader
            objectName: "region_MainStatusBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 30
        }

        Loader {
            id: propertyLoader
            objectName: "region_PropertyBarListDialog"
            anchors.left: parent.left
            anchors.top: topLoader.bottom
            anchors.bottom: statusLoader.top
            visible: userParaConfig.visiblePropertyList
            width: userParaConfig.visiblePropertyList ? (userParaConfig.language === 0 ? 285 : 261) : 0
        }

        Loader {
            id: leftLoader
            objectName: "region_MainLeft"
            anchors.left: propertyLoader.right
            anchors.top: topLoader.bottom
            anchors.bottom: statusLoader.top
            width: 32
        }

        Loader {
            id: rightLoader
            objectName: "region_MainRight"
            anchors.right: parent.right
            anchors.top: topLoader.bottom
            anchors.bottom: statusLoader.top
            width: 349
        }

        // The machine panel asks for its dialogs by file name.
        Connections {
            target: rightLoader.item
            ignoreUnknownSignals: true
            function onOpenDialog(file) { mainWindow.openDialog(file) }
        }

        SplitView {
            id: centreSplit
            objectName: "centreSplit"
            anchors.left: leftLoader.right
            anchors.right: rightLoader.left
            anchors.top: topLoader.bottom
            anchors.bottom: statusLoader.top
            orientation: Qt.Vertical
            handle: Rectangle {
                implicitHeight: 3
                color: SplitHandle.pressed ? "#CFB053" : (SplitHandle.hovered ? "#B0E0E6" : "#d8d8d8")
            }

            Loader {
                id: viewLoader
                objectName: "region_MainView"
                SplitView.fillWidth: true
                SplitView.preferredHeight: leftLoader.height - 150
            }

            Loader {
                id: bottomLoader
                objectName: "region_MainBottom"
                SplitView.fillWidth: true
                SplitView.fillHeight: true
            }
        }

        Text {
            id: fileNameLabel
            objectName: "fileNameLabel"
            // Centred, but never over the ribbon's tab row (eight tabs of 80
            // after the file button end at 712; English titles widen them) nor its style button at the
            // right end: a narrow window cuts a long name in the middle.
            readonly property real leftBound: topLoader.item && topLoader.item.tabsEnd !== undefined
                                              ? Math.max(720, topLoader.item.tabsEnd + 8) : 720
            x: Math.max(leftBound, (parent.width - width) / 2)
            width: Math.min(implicitWidth, Math.max(0, parent.width - leftBound - 80))
            elide: Text.ElideMiddle
            anchors.top: parent.top
            anchors.topMargin: 8
            z: 1
            text: actionDispatch.currentfileName
        }

        // One loader per dialog document; a document not in the resources
        // leaves its loader empty and the rest of the window works.
        Repeater {
            id: dialogRepeater
            delegate: Loader {
                id: dialogLoader
                objectName: "dialogLoader_" + modelData
                property string file: modelData
                property var dialogWindow: null
                visible: false
                source: "qrc:/" + modelData
                onLoaded: {
                    // A page-rooted document gets a dialog window of its own.
                    if (typeof item.requestActivate === "function")
                        dialogWindow = item
                    else
                        dialogWindow = pageHost.createObject(mainWindow, {page: item})
                }
                // A dialog asks for another one by its file name.
                Connections {
                    target: dialogLoader.item
                    ignoreUnknownSignals: true
                    function onOpenDialog(file) { mainWindow.openDialog(file) }
                }
            }
        }

        ParallelAnimation {
            running: true
            NumberAnimation { target: content; property: "scale"; from: 0; to: 1; duration: 500 }
            NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 500 }
        }
    }

    // The editor's progress dialog, for every long step that reports through
    // actionDispatch.
    ProcessProgressDialog {}

    // The dialog window of a page-rooted document: the page's visibility and
    // the window's follow each other, so the page's own open() and close()
    // show and hide it too.
    Component {
        id: pageHost
        Window {
            id: host
            property Item page: null
            objectName: page !== null ? page.objectName + "Window" : ""
            flags: Qt.Dialog
            visible: false
            title: page !== null && page.title !== undefined ? page.title : ""
            // Of the page's size, fixed: a window manager then draws no resize
            // handle along the bottom edge of a dialog. A page whose texts
            // arrive after it opens ("版本") takes the window along.
            width: 200
            height: 100
            minimumWidth: 200
            maximumWidth: 200
            minimumHeight: 100
            maximumHeight: 100

            signal openWindow()
            signal closeWindow()

            // Set once the page is in place: its moving in is no request to show.
            property bool placed: false

            function fitPage() {
                if (page === null)
                    return
                var w = Math.max(Math.ceil(page.implicitWidth), 200)
                var h = Math.max(Math.ceil(page.implicitHeight), 100)
                if (w === host.width && h === host.height)
                    return
                // A shown window grows about its middle and stays on the screen.
                var at = WindowFit.inside(host.x - Math.round((w - host.width) / 2),
                                          host.y - Math.round((h - host.height) / 2), w, h,
                                          Qt.rect(Screen.virtualX, Screen.virtualY,
                                                  Screen.desktopAvailableWidth, Screen.desktopAvailableHeight))
                WindowFit.fixSize(host, w, h)
                if (host.visible) {
                    host.x = at.x
                    host.y = at.y
                }
            }

            Component.onCompleted: {
                page.visible = false
                page.parent = host.contentItem
                page.anchors.fill = host.contentItem
                fitPage()
                placed = true
            }

            onOpenWindow: {
                page.visible = true
                fitPage()
                host.show()
                host.raise()
                host.requestActivate()
            }
            onCloseWindow: host.close()
            onVisibleChanged: if (!visible) page.visible = false

            Connections {
                target: host.page
                function onImplicitWidthChanged() { host.fitPage() }
                function onImplicitHeightChanged() { host.fitPage() }
            }

            Connections {
                target: host.page
                enabled: host.placed
                function onVisibleChanged() {
                    if (host.page.visible && !host.visible) {
                        host.fitPage()
                        host.show()
                        host.raise()
                        host.requestActivate()
                    } else if (!host.page.visible && host.visible) {
                        host.close()
                    }
                }
            }
        }
    }
}
