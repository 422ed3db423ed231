import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The blocks of the split as a grid of cells, the top row first. A click
// toggles a cell between green and magenta and, while the job is split,
// marks its block; "应用" writes the marks onto the blocks' holes.
Pane {
    id: root
    objectName: "blockSelect"

    readonly property string title: qsTr("选择块")
    readonly property color freeColor: "#00ff00"
    readonly property color pickedColor: "#ff00ff"
    signal closeRequested()

    // One flag per cell, true for magenta.
    property var picked: []

    function clearCells() {
        var cells = []
        for (var i = 0; i < splitBlock.blockRow * splitBlock.blockCol; ++i)
            cells.push(false)
        picked = cells
    }
    function toggle(index) {
        var cells = picked.slice()
        cells[index] = !cells[index]
        picked = cells
        if (dataModelManger.splitBlockModel())
            selectBlock.selectBlock(index, cells[index])
    }

    Component.onCompleted: clearCells()
    Connections {
        target: selectBlock
        function onReset() { root.clearCells() }
    }
    Connections {
        target: splitBlock
        function onBlockRowChanged() { root.clearCells() }
        function onBlockColChanged() { root.clearCells() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Grid {
            objectName: "blockCells"
            rows: splitBlock.blockRow
            columns: splitBlock.blockCol
            spacing: 2
            Repeater {
                model: splitBlock.blockRow * splitBlock.blockCol
                Rectangle {
                    objectName: "cell_" + index
                    width: 40
                    height: 40
                    color: root.picked[index] ? root.pickedColor : root.freeColor
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.toggle(index)
                    }
                }
            }
        }
        RowLayout {
            Button {
                objectName: "blockSelectReset"
                text: qsTr("重置")
                onClicked: selectBlock.selectBlockReset()
            }
            Button {
                objectName: "blockSelectApply"
                text: qsTr("应用")
                onClicked: if (dataModelManger.splitBlockModel()) selectBlock.selectBlockApply()
            }
            Button {
                objectName: "blockSelectClose"
                text: qsTr("关闭")
                onClicked: { root.visible = false; root.closeRequested() }
            }
        }
    }
}
