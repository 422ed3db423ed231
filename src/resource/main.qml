import QtQuick 2.15
import QtQuick.Window 2.15

// The main window's frame: title, size, the current file name, the opening
// animation and the guarded close.
Window {
    id: mainWindow
    title: hardwareConfig.titel + " " + actionDispatch.currentfileName
    width: 960
    height: 720
    minimumWidth: 640
    minimumHeight: 480
    color: "#f0f0f0"

    Component.onCompleted: mainWindow.showMaximized()

    onClosing: {
        close.accepted = uiStyle.isClosedSoftware()
        if (close.accepted)
            laserParameter.stoped = true
    }

    Item {
        id: content
        anchors.fill: parent
        scale: 0
        opacity: 0

        Text {
            id: fileNameLabel
            objectName: "fileNameLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 8
            text: actionDispatch.currentfileName
        }

        ParallelAnimation {
            running: true
            NumberAnimation { target: content; property: "scale"; from: 0; to: 1; duration: 500 }
            NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: 500 }
        }
    }

    // The dialogs, created once at start and opened by their openWindow signal.
    Loader {
        id: logRecordDialog
        objectName: "logRecordDialogLoader"
        source: "qrc:/LogRecordDialog.qml"
    }
    Loader {
        id: capLogDialog
        objectName: "capLogDialogLoader"
        source: "qrc:/CapLogDialog.qml"
    }
}
