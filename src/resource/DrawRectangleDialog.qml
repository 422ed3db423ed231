import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "矩形": empty or non-numeric fields count as 0; "确定" writes the fields
// back into drawEntity and draws from them.
DrawDialogBase {
    id: dialog
    objectName: "drawRectangleDialog"
    title: qsTr("矩形")

    onReload: {
        rectangleCenX.text = drawEntity.rectangleCenX
        rectangleCenY.text = drawEntity.rectangleCenY
        rectangleWidth.text = drawEntity.rectangleWidth
        rectangleHeight.text = drawEntity.rectangleHeight
        rectangleAngleRadius.text = drawEntity.rectangleAngleRadius
        rectangleRotAngle.text = drawEntity.rectangleRotAngle
        dialog.clockwise = drawEntity.rectangleClockwise
    }
    onConfirmed: {
        drawEntity.rectangleCenX = EditNumbers.value(rectangleCenX.text)
        drawEntity.rectangleCenY = EditNumbers.value(rectangleCenY.text)
        drawEntity.rectangleWidth = EditNumbers.value(rectangleWidth.text)
        drawEntity.rectangleHeight = EditNumbers.value(rectangleHeight.text)
        drawEntity.rectangleAngleRadius = EditNumbers.value(rectangleAngleRadius.text)
        drawEntity.rectangleRotAngle = EditNumbers.value(rectangleRotAngle.text)
        drawEntity.rectangleClockwise = dialog.clockwise
        drawEntity.drawRectangle(drawEntity.rectangleCenX, drawEntity.rectangleCenY, drawEntity.rectangleWidth,
                                 drawEntity.rectangleHeight, drawEntity.rectangleAngleRadius,
                                 drawEntity.rectangleRotAngle, drawEntity.rectangleClockwise, layerIndex,
                                 startCorner.currentIndex)
    }

    Label { text: qsTr("中心X:") }
    TextField {
        id: rectangleCenX
        objectName: "rectangleCenX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("中心Y:") }
    TextField {
        id: rectangleCenY
        objectName: "rectangleCenY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("宽度:") }
    TextField {
        id: rectangleWidth
        objectName: "rectangleWidth"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("高度:") }
    TextField {
        id: rectangleHeight
        objectName: "rectangleHeight"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("圆角半径:") }
    TextField {
        id: rectangleAngleRadius
        objectName: "rectangleAngleRadius"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("旋转角度:") }
    TextField {
        id: rectangleRotAngle
        objectName: "rectangleRotAngle"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("起始点:") }
    ComboBox {
        id: startCorner
        objectName: "rectangleStartCorner"
        Layout.fillWidth: true
        model: [qsTr("左下"), qsTr("右下"), qsTr("右上"), qsTr("左上")]
    }
}
