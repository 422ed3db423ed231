import QtQuick 2.15
import QtQuick.Window 2.15

// The hook editor's dialog window: fixed size, centred on the main window,
// closed by a right click and moved by dragging its background.
Window {
    id: root
    property var mainWindow: transientParent

    signal openWindow()
    signal closeWindow()

    visible: false
    flags: Qt.Dialog
    color: "#F0F0F0"
    width: 640
    height: 480
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    function centre() {
        if (mainWindow) {
            x = mainWindow.x + (mainWindow.width - width) / 2
            y = mainWindow.y + (mainWindow.height - height) / 2
        } else {
            x = (Screen.desktopAvailableWidth - width) / 2
            y = (Screen.desktopAvailableHeight - height) / 2
        }
    }

    // Where a drag by (dx, dy) leaves the top edge: not further down than
    // the screen height minus 100, not above the screen.
    function draggedY(dy) {
        var ny = y + dy
        if (dy > 0 && ny > Screen.height - 100)
            return y
        if (dy < 0 && ny < 0)
            return y
        return ny
    }

    onOpenWindow: {
        centre()
        show()
        raise()
        requestActivate()
    }
    onCloseWindow: close()

    MouseArea {
        objectName: "background"
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        property point grab

        onPressed: grab = Qt.point(mouse.x, mouse.y)
        onClicked: if (mouse.button === Qt.RightButton) root.closeWindow()
        onPositionChanged: {
            if (!(mouse.buttons & Qt.LeftButton))
                return
            root.x += mouse.x - grab.x
            root.y = root.draggedY(mouse.y - grab.y)
        }
    }
}
