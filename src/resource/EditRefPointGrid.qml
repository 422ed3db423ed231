import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The nine reference points over the selection box, "中" by default.
GridLayout {
    id: grid
    // Prefix of the buttons' object names: <prefix>0 .. <prefix>8, row by row from "左上".
    property string prefix: "ref"
    property int refIndex: 4
    columns: 3

    readonly property var names: [qsTr("左上"), qsTr("上"), qsTr("右上"),
                                  qsTr("左"), qsTr("中"), qsTr("右"),
                                  qsTr("左下"), qsTr("下"), qsTr("右下")]

    // The chosen point of the box (x, y the lower left corner; y grows upwards).
    function refPoint(box) {
        var col = refIndex % 3
        var row = Math.floor(refIndex / 3)
        return Qt.point(box.x + box.width * col / 2, box.y + box.height * (2 - row) / 2)
    }

    ButtonGroup { id: group }
    Repeater {
        model: 9
        RadioButton {
            objectName: grid.prefix + index
            text: grid.names[index]
            checked: index === grid.refIndex
            ButtonGroup.group: group
            onCheckedChanged: if (checked) grid.refIndex = index
        }
    }
}
