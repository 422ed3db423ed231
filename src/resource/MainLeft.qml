import QtQuick 2.15
import QtQuick.Controls 2.15

// The left toolbar: a column of canvas tools, for administrators and
// technicians only. The tools wait for idle; the three views never do.
Rectangle {
    id: left
    objectName: "mainLeft"
    color: uiStyle.windowColor
    enabled: mainWindow.privileged

    function manualSort() {
        actionDispatch.reset()
        if (!mainWindow.blockMode())
            return
        var sort = mainWindow.manualSortObject
        var blocks = mainWindow.blockModelObject
        if (blocks !== null)
            blocks.showBlockIndex = true
        mainWindow.call(blocks, "update")
        mainWindow.call(sort, "beforeSort")
        actionDispatch.currentOperation = "manualSort"
        if (sort !== null) {
            sort.manualSortMode = true
            sort.count = 0
        }
        console.info(qsTr("进入手动排序模式"))
    }

    function alignCentre() {
        actionDispatch.alignToVertical()
        actionDispatch.alignToHorizontal()
        actionDispatch.reset()
    }

    function fitView(all) {
        if (all)
            drawingView.fitAll()
        else
            drawingView.fitSelected()
        mainWindow.call(mainWindow.markActionObject, "updateList")
        mainWindow.call(mainWindow.blockModelObject, "update")
    }

    // A 32 x 32 tool showing its picture; the tool tip names it.
    component ToolButton: KBasicButton {
        property string tip: ""
        width: 32
        height: 32
        hasText: false
        text: tip.charAt(0)
        fontSize: 14
        ToolTip.visible: hovered
        ToolTip.text: tip
        ToolTip.delay: 400
    }

    Column {
        objectName: "toolColumn"
        width: parent.width
        spacing: 1

        ToolButton {
            objectName: "tool_select"
            imgSrc: "pic/ribbon/select.svg"
            tip: qsTr("选择")
            visible: !globalParameter.mixCut
            enabled: mainWindow.idle
            onClicked: actionDispatch.currentOperation = "select"
        }
        ToolButton {
            objectName: "tool_manualSort"
            imgSrc: "pic/ribbon/manualSort.svg"
            tip: qsTr("手动排序")
            visible: !globalParameter.mixCut || !globalParameter.useBlockCutByLayer
            enabled: mainWindow.idle
            onClicked: left.manualSort()
        }
        ToolButton {
            objectName: "tool_startPoint"
            imgSrc: "pic/ribbon/startPoint.svg"
            tip: qsTr("修改起点")
            text: qsTr("起")
            enabled: mainWindow.idle
            onClicked: mainWindow.startOperation("startPoint")
        }
        Repeater {
            model: [["circle", qsTr("圆")], ["line", qsTr("直线")], ["rect", qsTr("矩形")], ["runway", qsTr("跑道")],
                    ["arc", qsTr("圆弧")], ["polyline", qsTr("多段线")], ["ellipse", qsTr("椭圆")],
                    ["point", qsTr("点")], ["measure", qsTr("测量")]]
            delegate: ToolButton {
                objectName: "tool_" + modelData[0]
                imgSrc: "pic/ribbon/draw_" + modelData[0] + ".svg"
                tip: modelData[1]
                enabled: mainWindow.idle
                onClicked: mainWindow.startOperation(modelData[0])
            }
        }
        ToolButton {
            objectName: "tool_text"
            imgSrc: "pic/ribbon/text.svg"
            tip: qsTr("文字")
            enabled: mainWindow.idle
            onClicked: mainWindow.openEntityDialog("DrawTextDialog.qml")
        }
        ToolButton {
            objectName: "tool_code"
            imgSrc: "pic/ribbon/code.svg"
            tip: qsTr("条码")
            enabled: mainWindow.idle
            onClicked: mainWindow.openEntityDialog("DrawCodeDialog.qml")
        }
        ToolButton {
            objectName: "tool_alignCentre"
            imgSrc: "pic/ribbon/alignCentre.svg"
            tip: qsTr("居中对齐")
            text: qsTr("中")
            onClicked: left.alignCentre()
        }
        ToolButton {
            objectName: "tool_fitAll"
            imgSrc: "pic/ribbon/fitAll.svg"
            tip: qsTr("全部观察")
            onClicked: left.fitView(true)
        }
        ToolButton {
            objectName: "tool_fitSelected"
            imgSrc: "pic/ribbon/fitSelected.svg"
            tip: qsTr("选取观察")
            text: qsTr("取")
            onClicked: left.fitView(false)
        }
    }
}
