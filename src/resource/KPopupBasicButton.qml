import QtQuick 2.15
import QtQuick.Controls 2.15

// A split button: the icon above runs the command, the caption below opens
// popupMenu.
Rectangle {
    id: root
    property string text: ""
    property url imgSrc: "./pic/button.bmp"
    property Menu popupMenu: null

    signal clicked()

    implicitWidth: 80
    implicitHeight: 64
    color: "transparent"
    border.width: 1
    border.color: (upper.hovered || lower.hovered || lower.menuOpen) ? "#CFB053" : "transparent"

    KBasicButton {
        id: upper
        objectName: "upperButton"
        width: root.width
        height: root.height / 2 + 10
        hasText: false
        imgSrc: root.imgSrc
        onClicked: root.clicked()
    }

    KPopupButton {
        id: lower
        objectName: "lowerButton"
        y: upper.height
        width: root.width
        height: root.height - upper.height
        hasIcon: false
        text: root.text
        popupMenu: root.popupMenu
        popupMenuY: 3 * height - 5
    }

    Text {
        objectName: "menuArrow"
        text: "▼"
        font.pixelSize: 9
        color: typeof processAction !== "undefined" && processAction && processAction.enableProcessBtnCtrl
               ? "black" : "grey"
        anchors.right: root.right
        anchors.rightMargin: 4
        anchors.verticalCenter: lower.verticalCenter
    }
}
