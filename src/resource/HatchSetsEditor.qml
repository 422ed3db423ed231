import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// The eight hatch sets of the marking back-end and their contour switches, as
// the hatch dialog and the hatch page of the property panel show them.
// refresh() loads the fields from markAction, writeProperties() stores them.
ColumnLayout {
    id: editor

    // Narrow hosts (the property panel) lay each set out on two lines.
    property bool compact: false

    function refresh() {
        enableContour.checked = markAction.hatchEnableContour
        contourFirst.checked = markAction.hatchContourFirst
        loopCount.text = markAction.nCyLineCount
        for (var i = 0; i < sets.count; ++i)
            sets.itemAt(i).load(i)
    }

    // Each list is written whole, eight entries.
    function writeProperties() {
        var enable = [], pen = [], kind = [], distance = [], angle = [], loops = [], average = []
        for (var i = 0; i < sets.count; ++i) {
            var row = sets.itemAt(i)
            enable.push(row.enabled_)
            pen.push(row.pen)
            kind.push(row.kind)
            distance.push(row.distance)
            angle.push(row.angle)
            loops.push(row.loops)
            average.push(row.average)
        }
        markAction.hatchEnable = enable
        markAction.hatchPenNo = pen
        markAction.hatchType = kind
        markAction.hatchLineDistance = distance
        markAction.hatchLineAngle = angle
        markAction.cyLineCount = loops
        markAction.hatchAverageSpace = average
        markAction.hatchEnableContour = enableContour.checked
        markAction.hatchContourFirst = contourFirst.checked
        var n = parseInt(loopCount.text)
        if (!isNaN(n))
            markAction.nCyLineCount = n
    }

    // A number typed in a field, or the value before when it does not parse.
    function numberOr(text, before) {
        var v = EditNumbers.value(text)
        return isFinite(v) ? v : before
    }

    Flow {
        Layout.fillWidth: true
        spacing: 6
        CheckBox { id: enableContour; objectName: "hatchEnableContour"; text: qsTr("使能轮廓") }
        CheckBox { id: contourFirst; objectName: "hatchContourFirst"; text: qsTr("轮廓优先") }
        Row {
            spacing: 4
            Label { text: qsTr("圈数"); anchors.verticalCenter: parent.verticalCenter }
            TextField { id: loopCount; objectName: "nCyLineCount"; width: 50; selectByMouse: true }
        }
    }

    Repeater {
        id: sets
        model: 8
        delegate: GridLayout {
            objectName: "hatchSet" + index
            columns: editor.compact ? 4 : 7
            property bool enabled_: enableBox.checked
            property int pen: penBox.value
            property int kind: kindBox.currentIndex
            property double distance: editor.numberOr(distanceField.text, markAction.hatchLineDistance[index])
            property double angle: editor.numberOr(angleField.text, markAction.hatchLineAngle[index])
            property int loops: Math.round(editor.numberOr(loopsField.text, markAction.cyLineCount[index]))
            property bool average: averageBox.checked

            function load(i) {
                enableBox.checked = markAction.hatchEnable[i]
                penBox.value = markAction.hatchPenNo[i]
                kindBox.currentIndex = Math.max(0, Math.min(3, markAction.hatchType[i]))
                distanceField.text = markAction.hatchLineDistance[i]
                angleField.text = markAction.hatchLineAngle[i]
                loopsField.text = markAction.cyLineCount[i]
                averageBox.checked = markAction.hatchAverageSpace[i]
            }

            CheckBox { id: enableBox; objectName: "hatchEnable" + index; text: (index + 1) }
            SpinBox { id: penBox; objectName: "hatchPenNo" + index; from: 0; to: 12; Layout.preferredWidth: 100 }
            FittedComboBox {
                id: kindBox
                objectName: "hatchType" + index
                Layout.columnSpan: editor.compact ? 2 : 1
                model: [qsTr("单向填充"), qsTr("双向填充"), qsTr("弓形填充"), qsTr("回形填充")]
            }
            TextField { id: distanceField; objectName: "hatchLineDistance" + index; Layout.preferredWidth: 60; selectByMouse: true }
            TextField { id: angleField; objectName: "hatchLineAngle" + index; Layout.preferredWidth: 60; selectByMouse: true }
            TextField { id: loopsField; objectName: "cyLineCount" + index; Layout.preferredWidth: 40; selectByMouse: true }
            CheckBox { id: averageBox; objectName: "hatchAverageSpace" + index; text: qsTr("平均分布填充线") }
        }
    }
}
