import QtQuick 2.15
import QtQuick.Controls 2.15

// A button that opens a menu below itself. While the menu is open the button
// shows checked and ignores the mouse, so the click that closes the menu does
// not open it again.
KBasicButton {
    id: root
    property Menu popupMenu: null
    property real popupMenuY: height
    readonly property bool menuOpen: popupMenu !== null && popupMenu.visible

    checked: menuOpen
    enableMouseInput: !menuOpen && !d2.closing

    QtObject {
        id: d2
        // Set for the rest of the event in which the menu closed.
        property bool closing: false
    }

    Connections {
        target: root.popupMenu
        function onAboutToHide() {
            d2.closing = true
            Qt.callLater(function () { d2.closing = false })
        }
    }

    onClicked: {
        if (popupMenu !== null && !menuOpen)
            popupMenu.popup(root, 0, popupMenuY)
    }
}
