import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "整体补偿": per platform two overall offsets and two rotations with their
// switches. Large values are confirmed (dataCheck2) before the save; a
// declined one saves nothing and the edits are reloaded from the store.
Pane {
    id: root
    objectName: "overallOffsetDialog"

    readonly property string title: qsTr("整体补偿")
    signal closeRequested()
    signal openDialog(string file)

    readonly property var platforms: [
        { name: qsTr("平台1"), offset: ["offsetX", "offsetY", "useOffset"], offset2: ["offsetX2", "offsetY2", "useOffset2"],
          rotate: ["rotateAngle", "useRotate"], rotate2: ["rotateAngle2", "useRotate2"] },
        { name: qsTr("平台2"), offset: ["offsetX3", "offsetY3", "useOffset3"], offset2: ["offsetX4", "offsetY4", "useOffset4"],
          rotate: ["rotateAngle3", "useRotate3"], rotate2: ["rotateAngle4", "useRotate4"] }
    ]

    function close() {
        root.visible = false
        root.closeRequested()
    }

    function save() {
        if (!userParaConfig.dataCheck2()) {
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

        Repeater {
            model: root.platforms
            GroupBox {
                title: modelData.name
                Layout.fillWidth: true
                ColumnLayout {
                    UserParaRow {
                        fields: [[modelData.offset[0], "X:"], [modelData.offset[1], "Y:"]]
                        switchKey: modelData.offset[2]
                        switchText: qsTr("启用整体偏移")
                    }
                    UserParaRow {
                        fields: [[modelData.offset2[0], "X:"], [modelData.offset2[1], "Y:"]]
                        switchKey: modelData.offset2[2]
                        switchText: qsTr("启用整体偏移2")
                    }
                    UserParaRow {
                        fields: [[modelData.rotate[0], qsTr("旋转角度1:")]]
                        switchKey: modelData.rotate[1]
                        switchText: qsTr("启用旋转补偿")
                    }
                    UserParaRow {
                        fields: [[modelData.rotate2[0], qsTr("旋转角度2:")]]
                        switchKey: modelData.rotate2[1]
                        switchText: qsTr("启用旋转补偿2")
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            // The offsets with the reduce/expand values. Both dialogs edit
            // the same manager, which the other reloads when it shows: this
            // one closes first, its unsaved edits dropped as on any close.
            Button {
                objectName: "overallOffsetToOffset"
                text: qsTr("偏移补偿")
                onClicked: {
                    root.close()
                    root.openDialog("OffsetDialog.qml")
                }
            }
            Button {
                objectName: "overallOffsetSave"
                text: qsTr("保存")
                onClicked: root.save()
            }
            Button {
                objectName: "overallOffsetClose"
                text: qsTr("关闭")
                onClicked: root.close()
            }
        }
    }
}
