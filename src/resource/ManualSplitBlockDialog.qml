import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "手动分块": frames added one selection at a time, or one base frame repeated
// at a measured pitch. The mark locator's data is reset before every edit of
// the blocks; the maxima show the last base selection or the scanner limits.
Pane {
    id: root
    objectName: "manualSplitBlockDialog"

    readonly property string title: qsTr("手动分块")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    // Resets the mark data, then runs the back-end's slot.
    function edit(slot) {
        markLocatorAction.resetData()
        manualSplitBlock[slot]()
    }

    // A canvas change with nothing selected brings back the scanner limits.
    Connections {
        target: drawingView
        function onNotifyUpdate() {
            var box = actionDispatch.getSelectedBox()
            if (box.width === 0 && box.height === 0) {
                manualSplitBlock.maxBlockWidth = galvoParameter.maxBlockWidth
                manualSplitBlock.maxBlockHeight = galvoParameter.maxBlockHeight
            }
        }
    }

    // [property, label, whole number]
    readonly property var sizes: [["baseX", qsTr("基准X:"), false], ["baseY", qsTr("基准Y:"), false],
        ["offsetX", qsTr("间距X:"), false], ["offsetY", qsTr("间距Y:"), false],
        ["row", qsTr("行数:"), true], ["col", qsTr("列数:"), true],
        ["blockSizeOffset", qsTr("块尺寸偏移:"), false]]
    readonly property var maxima: [["maxBlockWidth", qsTr("最大宽度:")], ["maxBlockHeight", qsTr("最大高度:")]]

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GroupBox {
            objectName: "singleBlockGroup"
            title: qsTr("单个添加块")
            Layout.fillWidth: true
            RowLayout {
                Button {
                    objectName: "addDataBlockButton"
                    text: qsTr("添加数据到块")
                    onClicked: root.edit("addDataBlock")
                }
                Button {
                    objectName: "undoLatestBlockButton"
                    text: qsTr("撤销最近分块")
                    onClicked: root.edit("undoLatestBlock")
                }
                Button {
                    objectName: "undoAllBlockButton"
                    text: qsTr("撤销所有分块")
                    onClicked: root.edit("undoAllBlock")
                }
            }
        }

        GroupBox {
            objectName: "oneKeyGroup"
            title: qsTr("一键分块")
            Layout.fillWidth: true
            // Two pairs of caption and field across, lined up by column;
            // the two maxima come last and are read only.
            GridLayout {
                columns: 4
                columnSpacing: 8
                Repeater {
                    model: root.sizes.concat(root.maxima)
                    Label {
                        Layout.row: Math.floor(index / 2)
                        Layout.column: 2 * (index % 2)
                        Layout.leftMargin: index % 2 ? 12 : 0
                        text: modelData[1]
                    }
                }
                Repeater {
                    model: root.sizes
                    TextField {
                        objectName: "field_" + modelData[0]
                        Layout.row: Math.floor(index / 2)
                        Layout.column: 2 * (index % 2) + 1
                        selectByMouse: true
                        text: String(manualSplitBlock[modelData[0]])
                        onTextEdited: {
                            var v = EditNumbers.value(text)
                            manualSplitBlock[modelData[0]] = modelData[2] ? Math.round(v) : v
                        }
                    }
                }
                Repeater {
                    model: root.maxima
                    TextField {
                        readonly property int at: root.sizes.length + index
                        objectName: "field_" + modelData[0]
                        Layout.row: Math.floor(at / 2)
                        Layout.column: 2 * (at % 2) + 1
                        readOnly: true
                        text: String(manualSplitBlock[modelData[0]])
                    }
                }
                RowLayout {
                    Layout.row: Math.ceil((root.sizes.length + root.maxima.length) / 2)
                    Layout.column: 0
                    Layout.columnSpan: 4
                    Button {
                        objectName: "getBaseDataButton"
                        text: qsTr("获取数据")
                        onClicked: manualSplitBlock.getBaseData()
                    }
                    Button {
                        objectName: "getDistanceButton"
                        text: qsTr("获取间距")
                        onClicked: manualSplitBlock.getDistance()
                    }
                    Button {
                        objectName: "oneKeySplitBlockButton"
                        text: qsTr("一键分块")
                        onClicked: {
                            root.edit("oneKeySplitBlock")
                            root.close()
                        }
                    }
                    Button {
                        objectName: "manualSplitBlockClose"
                        text: qsTr("关闭")
                        onClicked: root.close()
                    }
                }
            }
        }
    }
}
