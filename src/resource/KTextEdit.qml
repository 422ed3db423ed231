import QtQuick 2.15
import QtQuick.Controls 2.15

// A numeric entry field: decimal numbers in plain notation (sign, digits,
// one point), with a caption on the left and a unit on the right.
ComboBox {
    id: root
    property string caption: ""
    property real captionSpacing: 8
    property string unit: ""
    property real unitSpacing: 8

    implicitWidth: 100
    implicitHeight: 25
    editable: true
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.3
    indicator: Item {}
    validator: RegularExpressionValidator { regularExpression: /[-+]?[0-9]*\.?[0-9]*/ }

    onDisplayTextChanged: editText = displayText
    Component.onCompleted: editText = "0"

    Text {
        objectName: "caption"
        text: root.caption
        font.bold: true
        font.pixelSize: 15
        anchors.right: parent.left
        anchors.rightMargin: root.captionSpacing
        anchors.verticalCenter: parent.verticalCenter
    }

    Text {
        objectName: "unit"
        text: root.unit
        font.bold: true
        font.pixelSize: 15
        anchors.left: parent.right
        anchors.leftMargin: root.unitSpacing
        anchors.verticalCenter: parent.verticalCenter
    }
}
