import QtQuick 2.15
import QtQuick.Controls 2.15

// A framed group of a dialog; the title interrupts the top border.
GroupBox {
    id: root
    property real radiusVal: 0
    property int borderWidth: 1
    property color borderColor: "#A0A0A0"
    property color titleColor: "black"
    property real titleTopPadding: 3
    property color backgroundColor: "#F0F0F0"

    label: Rectangle {
        x: 8
        y: 0
        width: titleText.implicitWidth + 10
        height: titleText.implicitHeight
        color: root.backgroundColor

        Text {
            id: titleText
            anchors.centerIn: parent
            text: root.title
            color: root.titleColor
            font.bold: true
            font.pixelSize: 15
        }
    }

    topPadding: (root.label ? root.label.height : 0) + titleTopPadding + padding

    background: Rectangle {
        y: root.label ? root.label.height / 2 : 0
        width: parent.width
        height: parent.height - y
        radius: root.radiusVal
        color: root.backgroundColor
        border.width: root.borderWidth
        border.color: root.borderColor
    }
}
