import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "复制平移": the selection moved, copied or turned by the typed values of
// dataOffset; every button refreshes the marking list afterwards.
Pane {
    id: root
    objectName: "dataCopyDialog"

    readonly property string title: qsTr("复制平移")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    // Runs one operation of dataOffset, then refreshes the marking list.
    function run(operation) {
        operation()
        markAction.updateList()
    }

    Connections {
        target: typeof processAction !== "undefined" ? processAction : null
        function onProcess() { root.close() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        GridLayout {
            columns: 3
            Label { text: qsTr("平移量X:") }
            TextField {
                objectName: "field_offsetX"
                selectByMouse: true
                text: String(dataOffset.offsetX)
                onTextEdited: dataOffset.offsetX = EditNumbers.value(text)
            }
            Label { text: "mm" }
            Label { text: qsTr("平移量Y:") }
            TextField {
                objectName: "field_offsetY"
                selectByMouse: true
                text: String(dataOffset.offsetY)
                onTextEdited: dataOffset.offsetY = EditNumbers.value(text)
            }
            Label { text: "mm" }
            Label { text: qsTr("旋转角度:") }
            TextField {
                objectName: "field_rotationValue"
                selectByMouse: true
                text: String(dataOffset.rotationValue)
                onTextEdited: dataOffset.rotationValue = EditNumbers.value(text)
            }
            Label { text: "°" }
        }

        RowLayout {
            CheckBox {
                objectName: "check_update"
                text: qsTr("平移后刷新")
                checked: dataOffset.update
                onToggled: dataOffset.update = checked
            }
            CheckBox {
                objectName: "check_useNewLayerType"
                text: qsTr("使用新的层类型")
                checked: dataOffset.useNewLayerType
                onToggled: dataOffset.useNewLayerType = checked
            }
        }

        RowLayout {
            Label { text: qsTr("新的层类型:") }
            ComboBox {
                objectName: "combo_newLayerType"
                model: ["Mark", "Layer1", "Layer2", "Layer3", "Layer4", "Layer5", "Layer6", "Layer7", "Layer8",
                    "Layer9", "Layer10", "Layer11", "Layer12", "Other"]
                currentIndex: dataOffset.newLayerType
                onActivated: dataOffset.newLayerType = index
            }
        }

        RowLayout {
            Button {
                objectName: "button_xPlus"
                text: "X+"
                onClicked: root.run(function () { dataOffset.dataOffset(0) })
            }
            Button {
                objectName: "button_xMinus"
                text: "X-"
                onClicked: root.run(function () { dataOffset.dataOffset(1) })
            }
            Button {
                objectName: "button_yPlus"
                text: "Y+"
                onClicked: root.run(function () { dataOffset.dataOffset(2) })
            }
            Button {
                objectName: "button_yMinus"
                text: "Y-"
                onClicked: root.run(function () { dataOffset.dataOffset(3) })
            }
        }

        RowLayout {
            Button {
                objectName: "button_xy"
                text: qsTr("XY同时平移")
                onClicked: root.run(function () { dataOffset.dataOffset(4) })
            }
            Button {
                objectName: "button_copy"
                text: qsTr("复制平移")
                onClicked: root.run(function () { dataOffset.dataOffsetCopy() })
            }
            Button {
                objectName: "button_rotate"
                text: qsTr("旋转")
                onClicked: root.run(function () { dataOffset.rotate() })
            }
        }
    }
}
