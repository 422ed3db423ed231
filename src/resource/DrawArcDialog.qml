import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "圆弧": empty or non-numeric fields count as 0; "确定" writes the fields
// back into drawEntity and draws from them.
DrawDialogBase {
    id: dialog
    objectName: "drawArcDialog"
    title: qsTr("圆弧")

    onReload: {
        arcCenX.text = drawEntity.arcCenX
        arcCenY.text = drawEntity.arcCenY
        arcStartAngle.text = drawEntity.arcStartAngle
        radian.text = drawEntity.radian
        arcRadius.text = drawEntity.arcRadius
        dialog.clockwise = drawEntity.arcClockwise
    }
    onConfirmed: {
        drawEntity.arcCenX = EditNumbers.value(arcCenX.text)
        drawEntity.arcCenY = EditNumbers.value(arcCenY.text)
        drawEntity.arcStartAngle = EditNumbers.value(arcStartAngle.text)
        drawEntity.radian = EditNumbers.value(radian.text)
        drawEntity.arcRadius = EditNumbers.value(arcRadius.text)
        drawEntity.arcClockwise = dialog.clockwise
        drawEntity.drawArc(drawEntity.arcCenX, drawEntity.arcCenY, drawEntity.arcStartAngle, drawEntity.radian,
                           drawEntity.arcRadius, layerIndex)
    }

    Label { text: qsTr("圆心X:") }
    TextField {
        id: arcCenX
        objectName: "arcCenX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("圆心Y:") }
    TextField {
        id: arcCenY
        objectName: "arcCenY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("起始角度:") }
    TextField {
        id: arcStartAngle
        objectName: "arcStartAngle"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("终点角度:") }
    TextField {
        id: radian
        objectName: "radian"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("半径:") }
    TextField {
        id: arcRadius
        objectName: "arcRadius"
        Layout.fillWidth: true
        selectByMouse: true
    }
}
