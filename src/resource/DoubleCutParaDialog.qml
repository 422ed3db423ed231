import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "双头切割参数": the cut-head mode and the rotation of the coil machine with
// two heads, each stored as soon as it changes, without a message.
Pane {
    id: root
    objectName: "doubleCutParaDialog"
    property string title: qsTr("双头切割参数")
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    function saveQuietly() {
        capPara.isSave = false
        capPara.saveSetup()
    }

    ColumnLayout {
        spacing: 8
        RowLayout {
            Label { text: qsTr("工作模式") }
            ComboBox {
                objectName: "combo_workMode"
                Layout.preferredWidth: Math.max(180, implicitWidth)
                model: [qsTr("单头切割-1"), qsTr("单头切割-2"), qsTr("双头同步切割")]
                currentIndex: capPara.workMode
                onActivated: {
                    capParaManager.workMode = index
                    root.saveQuietly()
                }
            }
        }
        CapParaCheck {
            key: "rotate"
            text: qsTr("旋转90度")
            onToggled: root.saveQuietly()
        }
        // The suction cups' hand operations are still to come.
        PendingControl {
            CheckBox {
                objectName: "check_keepSuction"
                text: qsTr("切割完成不关闭吸附")
            }
        }
        RowLayout {
            spacing: 8
            PendingControl {
                Button {
                    objectName: "sucker1Button"
                    text: qsTr("吸盘1")
                }
            }
            PendingControl {
                Button {
                    objectName: "sucker2Button"
                    text: qsTr("吸盘2")
                }
            }
            Button {
                objectName: "exitButton"
                text: qsTr("退出")
                onClicked: root.visible = false
            }
        }
    }
}
