import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "椭圆": empty or non-numeric fields count as 0; "确定" writes the fields
// back into drawEntity and draws from them.
DrawDialogBase {
    id: dialog
    objectName: "drawEllipseDialog"
    title: qsTr("椭圆")

    onReload: {
        ellipseCenX.text = drawEntity.ellipseCenX
        ellipseCenY.text = drawEntity.ellipseCenY
        ellipsexWidth.text = drawEntity.ellipsexWidth
        ellipseyHeight.text = drawEntity.ellipseyHeight
        dialog.clockwise = drawEntity.ellipseClockwise
    }
    onConfirmed: {
        drawEntity.ellipseCenX = EditNumbers.value(ellipseCenX.text)
        drawEntity.ellipseCenY = EditNumbers.value(ellipseCenY.text)
        drawEntity.ellipsexWidth = EditNumbers.value(ellipsexWidth.text)
        drawEntity.ellipseyHeight = EditNumbers.value(ellipseyHeight.text)
        drawEntity.ellipseClockwise = dialog.clockwise
        drawEntity.drawEllipse(drawEntity.ellipseCenX, drawEntity.ellipseCenY, drawEntity.ellipsexWidth,
                               drawEntity.ellipseyHeight, layerIndex)
    }

    Label { text: qsTr("中心X:") }
    TextField {
        id: ellipseCenX
        objectName: "ellipseCenX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("中心Y:") }
    TextField {
        id: ellipseCenY
        objectName: "ellipseCenY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("宽度:") }
    TextField {
        id: ellipsexWidth
        objectName: "ellipsexWidth"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("高度:") }
    TextField {
        id: ellipseyHeight
        objectName: "ellipseyHeight"
        Layout.fillWidth: true
        selectByMouse: true
    }
}
