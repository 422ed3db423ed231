import QtQuick 2.15
import QtQuick.Controls 2.15

// The two-platform array grid: numberY rows of numberX cells, row by row
// from the top left (cell k = entry k of arrayState outside a run), +X to the
// right and +Y upward, with the block coordinates at the four corners. A
// block to cut shows magenta, a skipped one green, one cut in this pass
// blue. During a run arrayState is in visit order, so the cells keep their
// own colours and follow processFinish and the hand-over at a platform's
// end.
Item {
    id: root
    objectName: "dualPlatArraySelect"

    readonly property int columns: Math.max(dualPlatAutoProcess.numberX, 0)
    readonly property int rows: Math.max(dualPlatAutoProcess.numberY, 0)
    // Picture of each cell, in display order.
    property var cells: []
    readonly property string arrayPic: "./pic/MagentaBlock.bmp"
    readonly property string notArrayPic: "./pic/GreenBlock.bmp"
    readonly property string processedPic: "./pic/BlueBlock.bmp"
    readonly property int labelHeight: 18
    readonly property int legendHeight: 22

    implicitWidth: 300
    implicitHeight: 300
    width: 300
    height: 300

    // A new grid: every block "array", every cell magenta.
    function rebuild() {
        dualPlatAutoProcess.resetArrayList()
        var pics = []
        for (var k = 0; k < columns * rows; ++k)
            pics.push(arrayPic)
        cells = pics
    }

    function setCell(index, pic) {
        if (index < 0 || index >= cells.length)
            return
        var pics = cells.slice()
        pics[index] = pic
        cells = pics
    }

    // Every "processArray" entry back to "array"; its cell is cellOf(i).
    function resetProcessed(cellOf) {
        var states = dualPlatAutoProcess.arrayState.slice()
        var pics = cells.slice()
        var changed = false
        for (var i = 0; i < states.length; ++i) {
            if (states[i] !== "processArray")
                continue
            states[i] = "array"
            var cell = cellOf(i)
            if (cell >= 0 && cell < pics.length)
                pics[cell] = arrayPic
            changed = true
        }
        if (changed)
            dualPlatAutoProcess.arrayState = states
        cells = pics
    }

    function toggle(index) {
        if (!processAction.enableProcessBtnCtrl)
            return
        var states = dualPlatAutoProcess.arrayState.slice()
        if (index < 0 || index >= states.length || index >= cells.length)
            return
        if (states[index] === "notArray") {
            states[index] = "array"
            setCell(index, arrayPic)
        } else {
            states[index] = "notArray"
            setCell(index, notArrayPic)
        }
        dualPlatAutoProcess.arrayState = states
        resetProcessed(function (i) { return i })
    }

    Component.onCompleted: rebuild()
    onColumnsChanged: rebuild()
    onRowsChanged: rebuild()

    Connections {
        target: dualPlatAutoProcess
        function onProcessFinish(index) { root.setCell(index, root.processedPic) }
        function onResetCutBlockContent() {
            var order = dualPlatAutoProcess.arryListIndex
            root.resetProcessed(function (i) { return i < order.length ? order[i] : -1 })
            // The entries are back before the cutter goes to the other platform.
            dualPlatAutoProcess.resetCutBlockState = true
        }
        function onStartProcess() { root.resetProcessed(function (i) { return i }) }
    }

    Label {
        objectName: "cornerTopLeft"
        anchors { left: parent.left; top: parent.top }
        height: root.labelHeight
        text: "(1," + root.rows + ")"
    }
    Label {
        objectName: "cornerTopRight"
        anchors { right: parent.right; top: parent.top }
        height: root.labelHeight
        text: "(" + root.columns + "," + root.rows + ")"
    }
    Label {
        objectName: "cornerBottomLeft"
        anchors { left: parent.left; bottom: legend.top }
        height: root.labelHeight
        text: "(1,1)"
    }
    Label {
        objectName: "cornerBottomRight"
        anchors { right: parent.right; bottom: legend.top }
        height: root.labelHeight
        text: "(" + root.columns + ",1)"
    }

    Item {
        id: area
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: legend.top }
        anchors.topMargin: root.labelHeight
        anchors.bottomMargin: root.labelHeight

        Grid {
            id: grid
            anchors.centerIn: parent
            columns: Math.max(root.columns, 1)
            readonly property real cellSize: Math.max(2, Math.min(area.width / Math.max(root.columns, 1),
                                                                  area.height / Math.max(root.rows, 1)))
            Repeater {
                model: root.columns * root.rows
                Item {
                    objectName: "cell_" + index
                    width: grid.cellSize
                    height: grid.cellSize
                    Image {
                        anchors.fill: parent
                        source: root.cells[index] !== undefined ? root.cells[index] : root.arrayPic
                        fillMode: Image.Stretch
                        smooth: false
                    }
                    // The grid lines, over the cells.
                    Rectangle {
                        anchors.fill: parent
                        color: "transparent"
                        border.color: "grey"
                        border.width: 1
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.toggle(index)
                    }
                }
            }
        }
    }

    Row {
        id: legend
        objectName: "legend"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: root.legendHeight
        spacing: 8
        Repeater {
            model: [[root.arrayPic, qsTr("阵列块")], [root.notArrayPic, qsTr("非阵列块")],
                    [root.processedPic, qsTr("已阵列块")]]
            Row {
                spacing: 4
                Image {
                    width: 16
                    height: 16
                    anchors.verticalCenter: parent.verticalCenter
                    source: modelData[0]
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData[1]
                }
            }
        }
    }
}
