import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Rows and columns of copies of the selection.
ColumnLayout {
    id: page
    objectName: "editArrayPage"
    signal applied()
    function refresh() {}

    GridLayout {
        columns: 4
        Label { text: qsTr("行数:") }
        TextField { id: rowsField; objectName: "arrayRows"; Layout.preferredWidth: 80; text: "2"; selectByMouse: true }
        Label { text: qsTr("列数:") }
        TextField { id: colsField; objectName: "arrayCols"; Layout.preferredWidth: 80; text: "2"; selectByMouse: true }
        Label { text: qsTr("行距:") }
        TextField { id: rowSpanField; objectName: "arrayRowSpan"; Layout.preferredWidth: 80; text: "0"; selectByMouse: true }
        Label { text: qsTr("列距:") }
        TextField { id: colSpanField; objectName: "arrayColSpan"; Layout.preferredWidth: 80; text: "0"; selectByMouse: true }
    }
    RowLayout {
        ButtonGroup { id: spanGroup }
        RadioButton { id: gap; objectName: "arrayGap"; text: qsTr("间距"); checked: true; ButtonGroup.group: spanGroup }
        RadioButton { objectName: "arrayOffset"; text: qsTr("偏移"); ButtonGroup.group: spanGroup }
    }
    RowLayout {
        ButtonGroup { id: colGroup }
        RadioButton { id: toLeft; objectName: "arrayLeft"; text: qsTr("向左"); ButtonGroup.group: colGroup }
        RadioButton { objectName: "arrayRight"; text: qsTr("向右"); checked: true; ButtonGroup.group: colGroup }
    }
    RowLayout {
        ButtonGroup { id: rowGroup }
        RadioButton { objectName: "arrayUp"; text: qsTr("向上"); checked: true; ButtonGroup.group: rowGroup }
        RadioButton { id: down; objectName: "arrayDown"; text: qsTr("向下"); ButtonGroup.group: rowGroup }
    }
    Button {
        objectName: "arrayOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持阵列编辑！")))
                return
            actionDispatch.regularArray(Math.floor(EditNumbers.value(colsField.text)),
                                        Math.floor(EditNumbers.value(rowsField.text)),
                                        EditNumbers.value(colSpanField.text), EditNumbers.value(rowSpanField.text),
                                        gap.checked ? 0 : 1, toLeft.checked ? 0 : 1, down.checked ? 1 : 0)
            page.applied()
        }
    }
}
