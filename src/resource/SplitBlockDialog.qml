import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// The automatic split: block size, overlap, margins and orders. Edits go to
// userParaManager; "分块" checks and saves them, then splits the job. The two
// allowances follow from the galvo's largest block and are not typed.
Pane {
    id: root
    objectName: "splitBlockDialog"

    readonly property string title: qsTr("振镜分块")
    signal closeRequested()

    function round2(value) { return Math.round(value * 100) / 100 }
    function allowance(largest, size, overlap) {
        return Math.min(5, Math.max(0, round2((largest - size - overlap) / 2)))
    }
    // The allowances of the typed sizes, into the manager.
    function updateAllowances() {
        userParaManager.leftAndRightOffset = allowance(galvoParameter.maxBlockWidth, userParaManager.blockWidth,
                                                       userParaManager.blockOverlap)
        userParaManager.topAndBottomOffset = allowance(galvoParameter.maxBlockHeight, userParaManager.blockHeight,
                                                       userParaManager.blockOverlap)
    }
    function split() {
        if (!userParaConfig.dataCheck())
            return
        userParaConfig.saveSetup()
        splitBlock.splitBlock()
    }
    function undoSplit() {
        markLocatorAction.resetData()
        splitBlock.undoSplitBlock()
    }

    // [key, label, whether it changes the allowances]
    readonly property var sizes: [["blockWidth", qsTr("分块宽度:"), true], ["blockHeight", qsTr("分块高度:"), true],
        ["blockOverlap", qsTr("块与块重叠:"), true], ["topMargin", qsTr("顶端空白:"), false],
        ["bottomMargin", qsTr("底部空白:"), false], ["leftMargin", qsTr("左边空白:"), false],
        ["rightMargin", qsTr("右边空白:"), false]]

    onVisibleChanged: if (visible) updateAllowances()
    Component.onCompleted: updateAllowances()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        // Captions in one column, their fields lined up in the next.
        GridLayout {
            columns: 2
            columnSpacing: 8
            rowSpacing: 8

            Repeater {
                model: root.sizes
                Label {
                    Layout.row: index
                    Layout.column: 0
                    text: modelData[1]
                }
            }
            Repeater {
                model: root.sizes
                TextField {
                    objectName: "field_" + modelData[0]
                    Layout.row: index
                    Layout.column: 1
                    selectByMouse: true
                    text: String(userParaConfig[modelData[0]])
                    onTextEdited: {
                        userParaManager[modelData[0]] = EditNumbers.value(text)
                        if (modelData[2])
                            root.updateAllowances()
                    }
                }
            }
            Label {
                Layout.row: root.sizes.length
                Layout.column: 0
                text: qsTr("左右余量:")
            }
            TextField {
                objectName: "field_leftAndRightOffset"
                Layout.row: root.sizes.length
                Layout.column: 1
                readOnly: true
                text: userParaManager.leftAndRightOffset.toFixed(2)
            }
            Label {
                Layout.row: root.sizes.length + 1
                Layout.column: 0
                text: qsTr("上下余量:")
            }
            TextField {
                objectName: "field_topAndBottomOffset"
                Layout.row: root.sizes.length + 1
                Layout.column: 1
                readOnly: true
                text: userParaManager.topAndBottomOffset.toFixed(2)
            }
            CheckBox {
                objectName: "check_adjustData"
                Layout.row: root.sizes.length + 2
                Layout.column: 0
                Layout.columnSpan: 2
                text: qsTr("调整总外框使数据居中")
                checked: userParaConfig.adjustData
                onToggled: userParaManager.adjustData = checked
            }
            Label {
                Layout.row: root.sizes.length + 3
                Layout.column: 0
                text: qsTr("分块排序:")
            }
            CutOrderComboBox {
                Layout.row: root.sizes.length + 3
                Layout.column: 1
            }
            Label {
                Layout.row: root.sizes.length + 4
                Layout.column: 0
                text: qsTr("块内排序:")
            }
            FittedComboBox {
                id: holeOrder
                objectName: "combo_layerSortType"
                Layout.row: root.sizes.length + 4
                Layout.column: 1
                minimumWidth: 140
                model: [qsTr("邻近"), qsTr("左到右"), qsTr("右到左"), qsTr("上到下"), qsTr("下到上"), qsTr("内到外"),
                    qsTr("外到内"), qsTr("小到大"), qsTr("大到小")]
                currentIndex: userParaConfig.layerSortType
                onActivated: userParaManager.layerSortType = index
                Connections {
                    target: userParaConfig
                    function onLayerSortTypeChanged() { holeOrder.currentIndex = userParaConfig.layerSortType }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "splitBlockButton"
                text: qsTr("分块")
                enabled: !globalParameter.mixCut
                onClicked: root.split()
            }
            Button {
                objectName: "undoSplitBlockButton"
                text: qsTr("撤销分块")
                onClicked: root.undoSplit()
            }
            Button {
                objectName: "splitBlockClose"
                text: qsTr("关闭")
                onClicked: { root.visible = false; root.closeRequested() }
            }
        }
    }
}
