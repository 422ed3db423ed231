import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The offsets and reduce/expand values with their switches. Large values are
// confirmed (dataCheck3) before the save; a declined one saves nothing and
// the edits are reloaded from the store.
Pane {
    id: root
    objectName: "offsetDialog"

    readonly property string title: qsTr("偏移补偿")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    function save() {
        if (!userParaConfig.dataCheck3()) {
            preferences.userParaConfigInit()
            return
        }
        userParaConfig.isSave = true
        userParaConfig.saveSetup()
    }

    // Unsaved edits of an earlier opening are dropped.
    onVisibleChanged: if (visible) preferences.userParaConfigInit()

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        UserParaRow {
            fields: [["offsetX", "X:"], ["offsetY", "Y:"]]
            switchKey: "useOffset"
            switchText: qsTr("启用整体偏移")
        }
        UserParaRow {
            fields: [["offsetX2", "X:"], ["offsetY2", "Y:"]]
            switchKey: "useOffset2"
            switchText: qsTr("启用整体偏移2")
        }
        UserParaRow {
            caption: qsTr("缩放大小")
            fields: [["reduceExpandX", "X:"], ["reduceExpandY", "Y:"]]
            switchKey: "useReduceExpand"
            switchText: qsTr("启用缩放")
        }
        UserParaRow {
            caption: qsTr("缩放大小")
            fields: [["reduceExpandX2", "X:"], ["reduceExpandY2", "Y:"]]
            switchKey: "useReduceExpand2"
            switchText: qsTr("启用缩放2")
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "offsetSave"
                text: qsTr("保存")
                onClicked: root.save()
            }
            Button {
                objectName: "offsetClose"
                text: qsTr("关闭")
                onClicked: root.close()
            }
        }
    }
}
