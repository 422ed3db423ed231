import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "EditNumbers.js" as EditNumbers

// "倒圆角": the radius and angle range of reverseAngle. "自动倒圆角" rounds the
// selection and closes; "手动倒圆角" hands the radius to the canvas, whose
// operation then rounds single picked corners. Neither edits a job split
// into blocks.
Window {
    id: dialog
    objectName: "chamferDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: Math.max(320, frame.implicitWidth + 20)
    height: frame.implicitHeight + 20
    color: "#f0f0f0"
    title: qsTr("倒圆角")

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    function refresh() {
        radius.text = reverseAngle.radius
        minAngle.text = reverseAngle.minAngle
        maxAngle.text = reverseAngle.maxAngle
        keepStart.checked = reverseAngle.notChangeStartPt
    }

    function writeProperties() {
        reverseAngle.radius = EditNumbers.value(radius.text)
        reverseAngle.minAngle = EditNumbers.value(minAngle.text)
        reverseAngle.maxAngle = EditNumbers.value(maxAngle.text)
        reverseAngle.notChangeStartPt = keepStart.checked
    }

    function editable() { return EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不可编辑！")) }

    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: 10

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            Label { text: qsTr("设置圆角半径:") }
            TextField {
                id: radius
                objectName: "chamferRadius"
                Layout.fillWidth: true
                selectByMouse: true
            }
            Label { text: qsTr("倒角最小角度:") }
            TextField {
                id: minAngle
                objectName: "chamferMinAngle"
                Layout.fillWidth: true
                selectByMouse: true
            }
            Label { text: qsTr("倒角最大角度:") }
            TextField {
                id: maxAngle
                objectName: "chamferMaxAngle"
                Layout.fillWidth: true
                selectByMouse: true
            }
        }
        CheckBox {
            id: keepStart
            objectName: "chamferKeepStart"
            text: qsTr("自动倒圆角不修改起点")
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "chamferAuto"
                text: qsTr("自动倒圆角")
                onClicked: {
                    if (!dialog.editable())
                        return
                    dialog.writeProperties()
                    reverseAngle.selectReverseAngle(reverseAngle.radius, reverseAngle.minAngle, reverseAngle.maxAngle,
                                                    reverseAngle.notChangeStartPt)
                    dialog.close()
                }
            }
            Button {
                objectName: "chamferManual"
                text: qsTr("手动倒圆角")
                onClicked: {
                    if (!dialog.editable())
                        return
                    dialog.writeProperties()
                    userSetting.releaseOrReverseAngle = reverseAngle.radius
                    actionDispatch.currentOperation = "setReverseAngle"
                }
            }
            Button {
                objectName: "chamferCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
