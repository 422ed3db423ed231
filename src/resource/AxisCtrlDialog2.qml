import QtQuick 2.15

// Jog panel of a two-platform machine whose camera rides on an axis of its
// own (axis 8): X, the Y of the current platform (axis 2, or axis 4 on the
// second platform), Z and the camera axis; below them the board thickness.
Column {
    id: root
    objectName: "axisCtrlDialog2"
    spacing: 4

    readonly property bool secondPlatform: motionControlManager.curPlatNo === 2

    AxisJogRow {
        label: "X"; suffix: "X"; axisNumber: 1
        logLabel: "X"; reversed: motorParameter.jogDirectReverseX
    }
    AxisJogRow {
        label: root.secondPlatform ? "Y2" : "Y"
        suffix: root.secondPlatform ? "W" : "Y"
        axisNumber: root.secondPlatform ? 4 : 2
        logLabel: root.secondPlatform ? "" : "Y"
        reversed: motorParameter.jogDirectReverseY
    }
    AxisJogRow {
        label: "Z"; suffix: "Z"; axisNumber: 3
        logLabel: "Z"; reversed: motorParameter.jogDirectReverseZ
    }
    AxisJogRow {
        objectName: "cameraAxisRow"
        label: "CCD"; suffix: "W2"; axisNumber: 8
    }
    ThicknessFocusRow {}
}
