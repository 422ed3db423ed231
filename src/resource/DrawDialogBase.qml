import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The frame of the drawing dialogs: the fields a dialog declares, the layer
// box (layer 1 first), the direction when the shape has one, and "确定",
// which emits confirmed and closes. Opening emits reload for the fields.
Window {
    id: dialog
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 320
    height: frame.implicitHeight + 20
    color: "#f0f0f0"

    signal openWindow()
    signal closeWindow()
    signal reload()
    signal confirmed()

    property bool hasDirection: true
    property alias clockwise: clockwiseButton.checked
    readonly property int layerIndex: layerBox.currentIndex
    default property alias fields: grid.data

    onOpenWindow: {
        reload()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: 10

        GridLayout {
            id: grid
            Layout.fillWidth: true
            columns: 2
        }
        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("图层:") }
            KComboBoxImage {
                id: layerBox
                objectName: "drawLayer"
                Layout.fillWidth: true
                model: {
                    var names = []
                    for (var i = 0; i <= 12; ++i)
                        names.push(qsTr("图层") + i)
                    return names
                }
                currentIndex: 1
            }
        }
        RowLayout {
            visible: dialog.hasDirection
            RadioButton {
                id: clockwiseButton
                objectName: "drawClockwise"
                text: qsTr("顺时针")
            }
            RadioButton {
                objectName: "drawCounterClockwise"
                text: qsTr("逆时针")
                checked: !clockwiseButton.checked
                onToggled: clockwiseButton.checked = !checked
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "drawOk"
                text: qsTr("确定")
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
            Button {
                objectName: "drawCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
