import QtQuick 2.15

// A section caption inside a dialog, followed by a rule to the right edge.
Item {
    id: root
    property string text: ""
    property real leftPadding: 12
    property real topPadding: 16

    implicitHeight: 32

    Text {
        id: caption
        x: root.leftPadding
        height: 32
        verticalAlignment: Text.AlignVCenter
        text: root.text
        font.bold: true
        font.pixelSize: typeof fontSize !== "undefined" ? fontSize : 15
    }

    Rectangle {
        objectName: "rule"
        x: caption.x + caption.width + 15
        y: root.topPadding
        width: Math.max(0, root.width - 15 - x)
        height: 1
        color: "#A0A0A0"
    }
}
