import QtQuick 2.15
import QtQuick.Controls 2.15

// A menu entry of the hook editor: icon at the left, text at x 32, the
// highlight drawn by an area.
MenuItem {
    id: root
    property url iconSource: "../pic/icon/" + text + "_16x16.bmp"
    property bool hasIcon: true

    implicitHeight: 29
    leftPadding: 0
    implicitWidth: 200
    font.bold: true
    font.pixelSize: 14

    background: KBasicArea {
        objectName: "highlight"
        implicitWidth: 200
        implicitHeight: 29
        enableMouseInput: false
        defaultColor: "white"
        checked: root.highlighted

        Rectangle {
            objectName: "separatorLine"
            visible: !root.highlighted
            x: 32
            width: 1
            height: parent.height
            color: "#E2E4E7"
        }
    }

    indicator: KBasicButton {
        objectName: "iconButton"
        visible: root.hasIcon
        x: 4
        y: (root.height - height) / 2
        width: 24
        height: 24
        isColumn: false
        hasText: false
        hasIcon: root.hasIcon
        imgSrc: root.hasIcon ? root.iconSource : ""
        topPadding: 4
        leftPadding: 4
        bottomPadding: 4
        rightPadding: 4
        enableMouseInput: false
        defaultColor: root.checked ? "yellow" : "white"
        pressColor: "orange"
        checked: root.checked
    }

    arrow: Image {
        objectName: "subMenuArrow"
        visible: root.subMenu !== null
        x: root.width - width - 10
        y: (root.height - height) / 2
        source: root.subMenu !== null ? "../pic/trangle.bmp" : ""
        rotation: -90
    }

    contentItem: Text {
        leftPadding: 32
        text: root.text
        font: root.font
        color: root.enabled ? "black" : "grey"
        verticalAlignment: Text.AlignVCenter
    }
}
