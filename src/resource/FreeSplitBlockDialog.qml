import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "独立分块": a block of the typed size around every hole. The rows and
// columns are how the holes stand, for the cut order. "分块" takes back the
// split, saves the cut order and splits again.
Pane {
    id: root
    objectName: "freeSplitBlockDialog"

    readonly property string title: qsTr("独立分块")
    signal closeRequested()

    // The number a field's text reads as, or undefined.
    function number(text) {
        var t = String(text).trim()
        var v = Number(t)
        return t === "" || !isFinite(v) ? undefined : v
    }
    function split() {
        markLocatorAction.resetData()
        splitBlock.undoSplitBlock()
        userParaConfig.saveSetup()
        userParaConfig.isSave = false
        freeSplitBlock.executeSplitBlock()
    }
    function undoSplit() {
        markLocatorAction.resetData()
        splitBlock.undoSplitBlock()
    }

    // [property, label, whole numbers only]
    readonly property var sizes: [["freeSplitlockWidth", qsTr("分块宽度:"), false], ["row", qsTr("行:"), true],
        ["freeSplitBlockHeight", qsTr("分块高度:"), false], ["col", qsTr("列:"), true]]

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GroupBox {
            title: qsTr("分块参数")
            Layout.fillWidth: true
            // Two pairs of caption and field across, lined up by column.
            GridLayout {
                columns: 4
                columnSpacing: 8
                Repeater {
                    model: root.sizes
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
                        implicitWidth: 100
                        text: String(freeSplitBlock[modelData[0]])
                        onTextEdited: {
                            var v = root.number(text)
                            if (v !== undefined && (!modelData[2] || Number.isInteger(v)))
                                freeSplitBlock[modelData[0]] = v
                        }
                    }
                }
            }
        }
        RowLayout {
            Label { text: qsTr("切割顺序:") }
            CutOrderComboBox {}
        }
        Label {
            objectName: "freeSplitNote"
            text: qsTr("注: 适用孔少,切割次数多,对品质要求高的情况")
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "freeSplitButton"
                text: qsTr("分块")
                onClicked: root.split()
            }
            Button {
                objectName: "freeUndoSplitButton"
                text: qsTr("撤销分块")
                onClicked: root.undoSplit()
            }
            Button {
                objectName: "freeSplitClose"
                text: qsTr("关闭")
                onClicked: { root.visible = false; root.closeRequested() }
            }
        }
    }
}
