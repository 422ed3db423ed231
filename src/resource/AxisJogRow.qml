import QtQuick 2.15
import QtQuick.Controls 2.15

// One axis of the jog panels: a minus and a plus button around the axis name.
// A press moves one step of the panel's step size; with continuous moving it
// runs to the limit of that side until the release stops the axis.
Row {
    id: root
    property string label: ""
    // Suffix of process control's jog slots (X, Y, Z, W, X2 .. W2).
    property string suffix: "X"
    // Axis number the release stops (1 X .. 8 W2).
    property int axisNumber: 1
    // Axis name of the direction log; empty: a step is not logged.
    property string logLabel: ""
    // The axis's jog direction is reversed in the motor settings.
    property bool reversed: false

    spacing: 6

    QtObject {
        id: d
        property bool running: false

        function press(sign) {
            if (capPara.continueMove) {
                running = true
                if (sign > 0)
                    processAction["moveToPosLimit" + root.suffix]()
                else
                    processAction["moveToNegLimit" + root.suffix]()
                return
            }
            processAction["moveToStep" + root.suffix](sign * Number(capPara.pullOutStep))
            if (root.logLabel !== "")
                console.info(((sign > 0) !== root.reversed ? qsTr("%1轴往正方向移动") : qsTr("%1轴往负方向移动")).arg(root.logLabel))
        }
        function release() {
            if (!running)
                return
            running = false
            processAction.stopMove(root.axisNumber)
        }
    }

    Button {
        objectName: "jogMinus" + root.suffix
        width: 80
        height: 32
        text: root.label + "-"
        font.bold: true
        font.pixelSize: 15
        onPressed: d.press(-1)
        onReleased: d.release()
        onCanceled: d.release()
    }
    Text {
        width: 40
        height: 32
        text: root.label
        font.bold: true
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Button {
        objectName: "jogPlus" + root.suffix
        width: 80
        height: 32
        text: root.label + "+"
        font.bold: true
        font.pixelSize: 15
        onPressed: d.press(1)
        onReleased: d.release()
        onCanceled: d.release()
    }
}
