import QtQuick 2.15
import QtQuick.Controls 2.15

// A split button: the icon above runs the command, the caption below opens
// popupMenu.
Rectangle {
    id: root
    property string text: ""
    property url imgSrc: "./pic/button.bmp"
    property Menu popupMenu: null
    property int fontSize: 15

    signal clicked()

    // The narrowest width at which the centred caption keeps clear of the
    // arrow on either side (an English caption is longer than a Chinese one).
    readonly property real fittingWidth: Math.ceil(lower.textImplicitWidth) + 2 * (arrow.implicitWidth + 6)

    implicitWidth: Math.max(80, fittingWidth)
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
        fontSize: root.fontSize
        popupMenu: root.popupMenu
        popupMenuY: 3 * height - 5
    }

    Text {
        id: arrow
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
