import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// Mirroring of the selection left to right ("水平") or top to bottom ("垂直").
ColumnLayout {
    id: page
    objectName: "editMirrorPage"
    signal applied()
    function refresh() {}

    EditRefPointGrid { id: refGrid; prefix: "mirrorRef" }
    RowLayout {
        RadioButton { id: horizontal; objectName: "mirrorHorizontal"; text: qsTr("水平"); checked: true }
        RadioButton { objectName: "mirrorVertical"; text: qsTr("垂直") }
    }
    Button {
        objectName: "mirrorOk"
        text: qsTr("确定")
        onClicked: {
            if (!EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不支持镜像编辑！")))
                return
            actionDispatch.mirrorSelected(refGrid.refPoint(actionDispatch.getSelectedBox()), horizontal.checked ? 0 : 1)
            page.applied()
        }
    }
}
