import QtQuick 2.15
import QtQuick.Controls 2.15

// The standard check box, with a light square behind the indicator while hovered.
CheckBox {
    id: root
    hoverEnabled: true
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7

    Rectangle {
        objectName: "hoverSquare"
        z: -1
        width: root.height - 2
        height: root.height - 2
        x: root.indicator ? root.indicator.x + (root.indicator.width - width) / 2 : 0
        y: 1
        radius: 5
        color: root.hovered ? "#50a0ff" : "transparent"
    }
}
