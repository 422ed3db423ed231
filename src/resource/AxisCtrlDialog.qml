import QtQuick 2.15

// Jog panel of the current platform: X, Y, Z and, on a machine with one, W;
// below them the board thickness.
// The slots pick the motor of the platform (Y is axis 4 on the second
// platform of a two-platform machine without a camera axis).
Column {
    id: root
    objectName: "axisCtrlDialog"
    spacing: 4

    readonly property int yAxis: hardwareConfig.axisCtrlMode === 1 && !hardwareConfig.haveCCDAxis
                                 && motionControlManager.curPlatNo === 2 ? 4 : 2

    AxisJogRow {
        label: "X"; suffix: "X"; axisNumber: 1
        logLabel: "X"; reversed: motorParameter.jogDirectReverseX
    }
    AxisJogRow {
        label: "Y"; suffix: "Y"; axisNumber: root.yAxis
        logLabel: "Y"; reversed: motorParameter.jogDirectReverseY
    }
    AxisJogRow {
        label: "Z"; suffix: "Z"; axisNumber: 3
        logLabel: "Z"; reversed: motorParameter.jogDirectReverseZ
    }
    AxisJogRow {
        visible: hardwareConfig.haveAxisW
        label: "W"; suffix: "W"; axisNumber: 4
    }
    ThicknessFocusRow {}
}
