import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Rotation of the selection about one of nine points of its box.
ColumnLayout {
    id: page
    objectName: "editRotationPage"
    signal applied()
    function refresh() {}

    EditRefPointGrid { id: refGrid; prefix: "rotateRef" }
    RowLayout {
        Label { text: qsTr("角度:") }
        TextField { id: angleField; objectName: "rotateAngle"; text: "0"; selectByMouse: true }
    }
    RowLayout {
        RadioButton { id: clockwise; objectName: "rotateClockwise"; text: qsTr("顺时针"); checked: true }
        RadioButton { objectName: "rotateCounterClockwise"; text: qsTr("逆时针") }
    }
    Button {
        objectName: "rotateOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持旋转编辑！")))
                return
            var angle = EditNumbers.value(angleField.text)
            var ref = refGrid.refPoint(actionDispatch.getSelectedBox())
            actionDispatch.rotateSelected(ref, clockwise.checked ? -angle : angle)
            page.applied()
        }
    }
}
