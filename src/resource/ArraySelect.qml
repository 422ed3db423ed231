import QtQuick 2.15
import QtQuick.Controls 2.15

// The array's cells, row by row from the top left (cell index = row x
// columns + column), with the cell coordinates at the four corners: (1,1)
// bottom left. A cell shows "array" magenta, "notArray" green and a processed
// one blue; a click toggles between "array" and "notArray" while no run is
// going. During a run arrayProcess holds the states in its processing order,
// so the grid keeps the states it showed at the start and marks each
// processed cell from processFinish.
Item {
    id: root
    objectName: "arraySelect"

    property int columns: Math.max(arrayProcess.numberX, 0)
    property int rows: Math.max(arrayProcess.numberY, 0)
    // The states shown, in grid order.
    property var shown: []
    readonly property int labelHeight: 18
    readonly property color arrayColor: "#ff00ff"
    readonly property color notArrayColor: "#00c000"
    readonly property color processedColor: "#0000ff"

    implicitWidth: 420
    implicitHeight: 420

    function refresh() {
        shown = arrayProcess.arrayState.slice()
    }

    function cellColor(state) {
        if (state === "notArray")
            return notArrayColor
        if (state === "processArray")
            return processedColor
        return arrayColor
    }

    function toggle(index) {
        if (!arrayProcess.startBtn)
            return
        var states = arrayProcess.arrayState.slice()
        if (index < 0 || index >= states.length)
            return
        states[index] = states[index] === "notArray" ? "array" : "notArray"
        arrayProcess.arrayState = states
        refresh()
    }

    Component.onCompleted: refresh()

    Connections {
        target: arrayProcess
        function onArrayStateChanged() { if (arrayProcess.startBtn) root.refresh() }
        function onStartBtnChanged() { if (arrayProcess.startBtn) root.refresh() }
        function onProcessFinish(index) {
            var states = root.shown.slice()
            if (index >= 0 && index < states.length) {
                states[index] = "processArray"
                root.shown = states
            }
        }
    }

    Label {
        objectName: "cornerTopLeft"
        anchors { left: parent.left; top: parent.top }
        text: "(1," + root.rows + ")"
    }
    Label {
        objectName: "cornerTopRight"
        anchors { right: parent.right; top: parent.top }
        text: "(" + root.columns + "," + root.rows + ")"
    }
    Label {
        objectName: "cornerBottomLeft"
        anchors { left: parent.left; bottom: parent.bottom }
        text: "(1,1)"
    }
    Label {
        objectName: "cornerBottomRight"
        anchors { right: parent.right; bottom: parent.bottom }
        text: "(" + root.columns + ",1)"
    }

    Grid {
        id: grid
        anchors.centerIn: parent
        columns: Math.max(root.columns, 1)
        spacing: 2
        readonly property real cellSize: {
            var w = (root.width - (root.columns - 1) * spacing) / Math.max(root.columns, 1)
            var h = (root.height - 2 * root.labelHeight - (root.rows - 1) * spacing) / Math.max(root.rows, 1)
            return Math.max(2, Math.min(w, h))
        }

        Repeater {
            model: root.columns * root.rows
            Rectangle {
                objectName: "cell_" + index
                width: grid.cellSize
                height: grid.cellSize
                color: root.cellColor(root.shown[index])
                border.color: "#404040"
                border.width: 1
                MouseArea {
                    anchors.fill: parent
                    enabled: arrayProcess.startBtn
                    onClicked: root.toggle(index)
                }
            }
        }
    }
}
