import QtQuick 2.15

// A titled group of the ribbon; the title bar runs along the bottom edge.
Rectangle {
    id: root
    property real radiusVal: 0
    property color borderColor: "grey"
    property string title: ""
    property color titleColor: "black"
    property color titleBgColor: "#00BFFF"
    property color bgColor: "transparent"
    property int titlePixelSize: 15
    // The title's natural width: a group is never narrower than its title.
    readonly property real titleImplicitWidth: titleText.implicitWidth

    radius: radiusVal
    color: bgColor
    border.width: 1
    border.color: borderColor

    Rectangle {
        objectName: "titleBar"
        x: 1
        width: root.width - 2
        height: 30
        y: root.height - height - 1
        color: root.titleBgColor

        Text {
            id: titleText
            anchors.centerIn: parent
            text: root.title
            color: root.titleColor
            font.bold: true
            font.pixelSize: root.titlePixelSize
        }
    }
}
