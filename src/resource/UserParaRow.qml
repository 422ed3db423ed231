import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// One row of the offset dialogs: number fields that show the saved value of
// userParaConfig and write every edit into userParaManager, and the switch
// that enables them. A re-emitted change signal shows the saved value again.
RowLayout {
    id: row
    property string caption
    property var fields: [] // [key, label] pairs
    property string switchKey
    property string switchText

    Label {
        text: row.caption
        visible: text !== ""
    }
    Repeater {
        model: row.fields
        RowLayout {
            Label { text: modelData[1] }
            TextField {
                objectName: "field_" + modelData[0]
                selectByMouse: true
                text: String(userParaConfig[modelData[0]])
                onTextEdited: userParaManager[modelData[0]] = EditNumbers.value(text)
            }
        }
    }
    CheckBox {
        objectName: "check_" + row.switchKey
        text: row.switchText
        checked: userParaConfig[row.switchKey]
        onToggled: userParaManager[row.switchKey] = checked
    }
}
