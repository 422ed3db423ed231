import QtQuick 2.15
import QtQuick.Controls 2.15

// The hook editor's menu button: opens popupMenu below itself on press.
KBasicButton {
    id: root
    property Menu popupMenu: null
    property real popupMenuY: height
    readonly property bool menuOpen: popupMenu !== null && popupMenu.visible

    hasMenuIcon: true
    topPadding: isColumn ? 10 : 6
    leftPadding: isColumn ? 9 : 6
    bottomPadding: isColumn ? (hasMenuIcon ? 9 : 20) : 6
    rightPadding: isColumn ? 9 : 6
    imgTextPadding: isColumn ? 10 : 6

    checked: menuOpen
    enableMouseInput: !menuOpen && !d2.closing

    QtObject {
        id: d2
        property bool closing: false
    }

    Connections {
        target: root.popupMenu
        function onAboutToHide() {
            d2.closing = true
            Qt.callLater(function () { d2.closing = false })
        }
    }

    onPressed: {
        if (popupMenu !== null && !menuOpen)
            popupMenu.popup(root, 0, popupMenuY)
    }
}
