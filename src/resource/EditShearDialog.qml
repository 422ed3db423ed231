import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Shear of the selection by the factors X and Y about a point of its box.
ColumnLayout {
    id: page
    objectName: "editShearPage"
    signal applied()
    function refresh() {}

    EditRefPointGrid { id: refGrid; prefix: "shearRef" }
    RowLayout {
        Label { text: qsTr("X:") }
        TextField { id: xField; objectName: "shearX"; text: "0"; selectByMouse: true }
        Label { text: qsTr("Y:") }
        TextField { id: yField; objectName: "shearY"; text: "0"; selectByMouse: true }
    }
    Button {
        objectName: "shearOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持倾斜编辑！")))
                return
            actionDispatch.shearSelected(refGrid.refPoint(actionDispatch.getSelectedBox()),
                                         EditNumbers.value(xField.text), EditNumbers.value(yField.text))
            // An open cut preview follows the edit.
            if (typeof cutPreView !== "undefined")
                cutPreView.update()
            page.applied()
        }
    }
}
