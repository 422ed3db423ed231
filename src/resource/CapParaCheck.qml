import QtQuick 2.15
import QtQuick.Controls 2.15

// One coil switch of the coil dialogs: shows capPara's value and writes each
// toggle into capParaManager, which capPara takes over on a save.
CheckBox {
    id: box
    property string key: ""
    objectName: "check_" + key
    checked: capPara[key]
    onToggled: capParaManager[key] = checked
}
