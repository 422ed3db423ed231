import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// One coil setting of the coil dialogs: its label and a field that shows
// capPara's value and writes each edit that parses into capParaManager,
// which capPara takes over on a save.
RowLayout {
    id: row
    property string key: ""
    property string label: ""
    // An int setting: only whole numbers pass.
    property bool whole: false
    // Shown only: nothing is written.
    property bool readOnly: false
    property int fieldWidth: 80
    // After each edit that reached the manager.
    signal edited()

    objectName: "row_" + key
    Layout.fillWidth: true
    spacing: 4

    Label {
        text: row.label
        Layout.fillWidth: true
    }
    TextField {
        objectName: "field_" + row.key
        Layout.preferredWidth: row.fieldWidth
        selectByMouse: true
        readOnly: row.readOnly
        text: String(capPara[row.key])
        onTextEdited: {
            if (row.readOnly)
                return
            var value = row.whole ? EditNumbers.whole(text) : EditNumbers.number(text)
            if (!isFinite(value))
                return
            capParaManager[row.key] = value
            row.edited()
        }
    }
}
