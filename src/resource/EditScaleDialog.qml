import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Scaling of the selection to a size ("尺寸") or by factors ("倍数").
ColumnLayout {
    id: page
    objectName: "editScalePage"
    signal applied()

    // The fields start at the selection's size.
    function refresh() {
        var box = actionDispatch.getSelectedBox()
        sizeMode.checked = true
        xField.text = String(Math.round(box.width * 1000) / 1000)
        yField.text = String(Math.round(box.height * 1000) / 1000)
    }

    EditRefPointGrid { id: refGrid; prefix: "scaleRef" }
    RowLayout {
        RadioButton { id: sizeMode; objectName: "scaleSize"; text: qsTr("尺寸"); checked: true }
        RadioButton { objectName: "scaleFactor"; text: qsTr("倍数") }
        CheckBox { id: uniform; objectName: "scaleUniform"; text: qsTr("等比") }
    }
    RowLayout {
        Label { text: "X:" }
        TextField { id: xField; objectName: "scaleX"; selectByMouse: true }
        Label { text: "Y:" }
        TextField { id: yField; objectName: "scaleY"; selectByMouse: true }
    }
    Button {
        objectName: "scaleOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持缩放编辑！")))
                return
            var box = actionDispatch.getSelectedBox()
            var sx = EditNumbers.value(xField.text)
            var sy = EditNumbers.value(yField.text)
            if (sizeMode.checked) {
                sx = sx / box.width
                sy = sy / box.height
            }
            if (uniform.checked)
                sy = sx
            if (box.width === 0)
                sx = sy
            else if (box.height === 0)
                sy = sx
            actionDispatch.scaleSelected(refGrid.refPoint(box), sx, sy)
            page.applied()
        }
    }
}
