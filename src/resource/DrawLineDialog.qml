import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "直线": start and end point. The fields go to the back-end as typed: a text
// that is no number reaches drawLine as NaN and is refused there.
DrawDialogBase {
    id: dialog
    objectName: "drawLineDialog"
    title: qsTr("直线")
    hasDirection: false

    onReload: {
        lineStartX.text = drawEntity.lineStartX
        lineStartY.text = drawEntity.lineStartY
        lineEndX.text = drawEntity.lineEndX
        lineEndY.text = drawEntity.lineEndY
    }
    onConfirmed: {
        var values = [Number(lineStartX.text), Number(lineStartY.text), Number(lineEndX.text),
                      Number(lineEndY.text)]
        var names = ["lineStartX", "lineStartY", "lineEndX", "lineEndY"]
        // Only numbers are remembered for the next opening.
        for (var i = 0; i < values.length; ++i) {
            if (isFinite(values[i]))
                drawEntity[names[i]] = values[i]
        }
        drawEntity.drawLine(values[0], values[1], values[2], values[3], layerIndex)
    }

    Label { text: qsTr("起点X:") }
    TextField {
        id: lineStartX
        objectName: "lineStartX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("起点Y:") }
    TextField {
        id: lineStartY
        objectName: "lineStartY"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("终点X:") }
    TextField {
        id: lineEndX
        objectName: "lineEndX"
        Layout.fillWidth: true
        selectByMouse: true
    }
    Label { text: qsTr("终点Y:") }
    TextField {
        id: lineEndY
        objectName: "lineEndY"
        Layout.fillWidth: true
        selectByMouse: true
    }
}
