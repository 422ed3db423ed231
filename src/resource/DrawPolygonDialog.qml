import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "正多边形": empty or non-numeric fields count as 0; "确定" writes the fields
// back into drawEntity and draws from them.
DrawDialogBase {
    id: dialog
    objectName: "drawPolygonDialog"
    title: qsTr("正多边形")

    onReload: {
        regularPolygonCenX.text = drawEntity.regularPolygonCenX
        regularPolygonCenY.text = drawEntity.regularPolygonCenY
        regularPolygonSides.text = drawEntity.regularPolygonSides
        regularPolygonRadius.text = drawEntity.regularPolygonRadius
        regularPolygonStartAngle.text = drawEntity.regularPolygonStartAngle
        dialog.clockwise = drawEntity.regularPolygonClockwise
        produceType.currentIndex = drawEntity.regularPolygonProducceType ? 0 : 1
    }
    onConfirmed: {
        drawEntity.regularPolygonCenX = EditNumbers.value(regularPolygonCenX.text)
        drawEntity.regularPolygonCenY = EditNumbers.value(regularPolygonCenY.text)
        drawEntity.regularPolygonSides = Math.trunc(EditNumbers.value(regularPolygonSides.text))
        drawEntity.regularPolygonRadius = EditNumbers.value(regularPolygonRadius.text)
        drawEntity.regularPolygonStartAngle = EditNumbers.value(regularPolygonStartAngle.text)
        drawEntity.regularPolygonClockwise = dialog.clockwise
        drawEntity.regularPolygonProducceType = produceType.currentIndex === 0
        drawEntity.drawRegularDolygon(drawEntity.regularPolygonSides,
                                      Qt.point(drawEntity.regularPolygonCenX, drawEntity.regularPolygonCenY),
                                      drawEntity.regularPolygonRadius, drawEntity.regularPolygonStartAngle,
                                      drawEntity.regularPolygonProducceType, drawEntity.regularPolygonClockwise,
                                      layerIndex)
    }

    Label { text: qsTr("中心X:") }
    TextField {
        id: regularPolygonCenX
        objectName: "regularPolygonCenX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("中心Y:") }
    TextField {
        id: regularPolygonCenY
        objectName: "regularPolygonCenY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("边数:") }
    TextField {
        id: regularPolygonSides
        objectName: "regularPolygonSides"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("半径:") }
    TextField {
        id: regularPolygonRadius
        objectName: "regularPolygonRadius"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("起始角度:") }
    TextField {
        id: regularPolygonStartAngle
        objectName: "regularPolygonStartAngle"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("生成方式:") }
    ComboBox {
        id: produceType
        objectName: "regularPolygonProducceType"
        Layout.fillWidth: true
        model: [qsTr("内接于圆"), qsTr("外接于圆")]
    }
}
