import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Window 2.15

// Shown while homing runs (the machine's or one axis's): one large button
// "停止回零". It closes when either homing ends or a process starts.
Window {
    id: root
    objectName: "axisReturnHomeDialog"
    flags: Qt.Dialog | Qt.FramelessWindowHint
    modality: Qt.ApplicationModal
    width: 320
    height: 160
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()

    Connections {
        target: motionCtrl
        function onFinishReturnHome() { root.close() }
    }
    Connections {
        target: motionControlManager
        function onFinishReturnHome() { root.close() }
    }
    Connections {
        target: processAction
        function onProcess() { root.close() }
    }

    Button {
        objectName: "stopHomingButton"
        anchors.fill: parent
        anchors.margins: 12
        text: qsTr("停止回零")
        font.pixelSize: 28
        onClicked: {
            root.close()
            if (motionCtrl.strReturnHome === qsTr("停止回零"))
                motionCtrl.axisStopReturnHome()
            if (motionControlManager.strReturnHome !== qsTr("   回    零"))
                motionControlManager.stopReturnHome()
        }
    }
}
