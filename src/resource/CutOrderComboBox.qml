import QtQuick 2.15
import QtQuick.Controls 2.15

// The cut order of the blocks of a split: shows the saved order
// (userParaConfig.cutOrder) and writes a choice into userParaManager, which
// the dialog's save takes over.
FittedComboBox {
    id: root
    objectName: "combo_cutOrder"
    minimumWidth: 140
    model: [qsTr("左下到右"), qsTr("左下到上"), qsTr("左上到下"), qsTr("左上到右"), qsTr("右下到左"),
        qsTr("右下到上"), qsTr("右上到下"), qsTr("右上到左"), qsTr("默认")]
    currentIndex: userParaConfig.cutOrder
    onActivated: userParaManager.cutOrder = index

    Connections {
        target: userParaConfig
        // A reload or save re-announces the order: drop a choice not saved.
        function onCutOrderChanged() { root.currentIndex = userParaConfig.cutOrder }
    }
}
