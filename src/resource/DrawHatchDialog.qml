import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "EditNumbers.js" as EditNumbers

// "填充": the eight hatch sets of the marking back-end. "确定" stores the sets
// in the selected text (selection page 10) or code (11), or hatches the
// selection; "删除填充" removes the hatching of the selection.
Window {
    id: dialog
    objectName: "drawHatchDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 640
    height: 420
    color: "#f0f0f0"
    title: qsTr("填充")

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    function refresh() {
        enableContour.checked = markAction.hatchEnableContour
        contourFirst.checked = markAction.hatchContourFirst
        loopCount.text = markAction.nCyLineCount
        independent.checked = markAction.saveHatchIndependent
        for (var i = 0; i < sets.count; ++i)
            sets.itemAt(i).load(i)
    }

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
        markAction.saveHatchIndependent = independent.checked
    }

    // A number typed in a field, or the value before when it does not parse.
    function numberOr(text, before) {
        var v = EditNumbers.value(text)
        return isFinite(v) ? v : before
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10

        RowLayout {
            CheckBox { id: enableContour; objectName: "hatchEnableContour"; text: qsTr("使能轮廓") }
            CheckBox { id: contourFirst; objectName: "hatchContourFirst"; text: qsTr("轮廓优先") }
            CheckBox { id: independent; objectName: "saveHatchIndependent"; text: qsTr("保留填充对象独立") }
            Label { text: qsTr("圈数") }
            TextField { id: loopCount; objectName: "nCyLineCount"; Layout.preferredWidth: 50; selectByMouse: true }
        }

        Repeater {
            id: sets
            model: 8
            delegate: RowLayout {
                objectName: "hatchSet" + index
                property bool enabled_: enableBox.checked
                property int pen: penBox.value
                property int kind: kindBox.currentIndex
                property double distance: dialog.numberOr(distanceField.text, markAction.hatchLineDistance[index])
                property double angle: dialog.numberOr(angleField.text, markAction.hatchLineAngle[index])
                property int loops: Math.round(dialog.numberOr(loopsField.text, markAction.cyLineCount[index]))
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
                ComboBox {
                    id: kindBox
                    objectName: "hatchType" + index
                    model: [qsTr("单向填充"), qsTr("双向填充"), qsTr("弓形填充"), qsTr("回形填充")]
                }
                TextField { id: distanceField; objectName: "hatchLineDistance" + index; Layout.preferredWidth: 60; selectByMouse: true }
                TextField { id: angleField; objectName: "hatchLineAngle" + index; Layout.preferredWidth: 60; selectByMouse: true }
                TextField { id: loopsField; objectName: "cyLineCount" + index; Layout.preferredWidth: 40; selectByMouse: true }
                CheckBox { id: averageBox; objectName: "hatchAverageSpace" + index; text: qsTr("平均分布填充线") }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "hatchOk"
                text: qsTr("确定")
                onClicked: {
                    dialog.writeProperties()
                    if (markAction.selectModel === 10)
                        markAction.settingTextHatch()
                    else if (markAction.selectModel === 11)
                        markAction.settingCodeHatch()
                    else
                        markAction.drawHatch()
                    dialog.close()
                }
            }
            Button {
                objectName: "hatchErase"
                text: qsTr("删除填充")
                onClicked: {
                    markAction.eraseHatch()
                    dialog.close()
                }
            }
            Button {
                objectName: "hatchCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
