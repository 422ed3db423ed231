import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "卷料平台参数": the platform zero of the coil machine and the distances of
// the two knives to it. Fields show capPara and write capParaManager, which
// capPara takes over on "保存"; every showing or hiding reloads the stored
// group and locks the fields until the dialog's own password is given.
Pane {
    id: root
    objectName: "capPlatformDialog"
    property string title: qsTr("卷料平台参数")
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    property bool unlocked: false

    onVisibleChanged: {
        unlocked = false
        preferences.capParaInit()
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: root.unlocked = true
    }

    ColumnLayout {
        spacing: 8

        GridLayout {
            objectName: "platformFields"
            columns: 2
            enabled: root.unlocked
            CapParaField { key: "firstZeroX"; label: qsTr("平台零点坐标X:"); fieldWidth: 100 }
            Button {
                objectName: "currentPositionButton"
                text: qsTr("当前位置")
                onClicked: capPara.getPos()
            }
            CapParaField { key: "firstZeroY"; label: qsTr("平台零点坐标Y:"); fieldWidth: 100 }
            Button {
                objectName: "moveButton"
                text: qsTr("移动")
                onClicked: capPara.getPos()
            }
            CapParaField { key: "distance"; label: qsTr("裁刀1到零点距离:"); fieldWidth: 100 }
            Item { width: 1; height: 1 }
            CapParaField { key: "distance2"; label: qsTr("裁刀2到零点距离:"); fieldWidth: 100 }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "passwordButton"
                text: qsTr("密码")
                onClicked: passwordWindow.open()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("保存")
                enabled: root.unlocked
                // Confirmed with "保存成功", as the other settings windows do.
                onClicked: {
                    capPara.isSave = true
                    capPara.saveSetup()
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
