import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Moves the selection by X and Y in one step.
ColumnLayout {
    id: page
    objectName: "editTranslatePage"
    signal applied()
    function refresh() {}

    RowLayout {
        Label { text: qsTr("X:") }
        TextField { id: xField; objectName: "translateX"; text: "0"; selectByMouse: true }
        Label { text: qsTr("Y:") }
        TextField { id: yField; objectName: "translateY"; text: "0"; selectByMouse: true }
    }
    Button {
        objectName: "translateOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持平移编辑！")))
                return
            actionDispatch.tanslateSelected(EditNumbers.value(xField.text), EditNumbers.value(yField.text))
            // An open cut preview follows the edit.
            if (typeof cutPreView !== "undefined")
                cutPreView.update()
            page.applied()
        }
    }
}
