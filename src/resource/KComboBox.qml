import QtQuick 2.15
import QtQuick.Controls 2.15

// A list choice with a caption 15 px to its left.
ComboBox {
    id: root
    property string caption: ""

    implicitWidth: 80
    implicitHeight: 25
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7

    Text {
        objectName: "caption"
        text: root.caption
        font.bold: true
        font.pixelSize: 15
        anchors.right: parent.left
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
    }
}
