import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "圆": empty or non-numeric fields count as 0; "确定" writes the fields
// back into drawEntity and draws from them.
DrawDialogBase {
    id: dialog
    objectName: "drawCircularDialog"
    title: qsTr("圆")

    onReload: {
        circularCenX.text = drawEntity.circularCenX
        circularCenY.text = drawEntity.circularCenY
        circularRadius.text = drawEntity.circularRadius
        circularStartAngle.text = drawEntity.circularStartAngle
        dialog.clockwise = drawEntity.circularClockwise
    }
    onConfirmed: {
        drawEntity.circularCenX = EditNumbers.value(circularCenX.text)
        drawEntity.circularCenY = EditNumbers.value(circularCenY.text)
        drawEntity.circularRadius = EditNumbers.value(circularRadius.text)
        drawEntity.circularStartAngle = EditNumbers.value(circularStartAngle.text)
        drawEntity.circularClockwise = dialog.clockwise
        drawEntity.drawCircular(drawEntity.circularCenX, drawEntity.circularCenY, drawEntity.circularRadius,
                                drawEntity.circularStartAngle, drawEntity.circularClockwise, layerIndex)
    }

    Label { text: qsTr("圆心X:") }
    TextField {
        id: circularCenX
        objectName: "circularCenX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("圆心Y:") }
    TextField {
        id: circularCenY
        objectName: "circularCenY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("半径:") }
    TextField {
        id: circularRadius
        objectName: "circularRadius"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("起始角度:") }
    TextField {
        id: circularStartAngle
        objectName: "circularStartAngle"
        Layout.fillWidth: true
        selectByMouse: true
    }
}
