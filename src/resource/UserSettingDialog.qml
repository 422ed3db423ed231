import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// User settings. Showing or hiding the dialog reloads the stored group into
// userParaManager, dropping edits that were not saved; "保存" has
// userParaConfig take the edits over and store them.
Pane {
    id: root
    objectName: "userSettingDialog"
    implicitWidth: 720
    implicitHeight: 420

    readonly property string title: qsTr("用户设置")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    function save() {
        userParaConfig.isSave = true
        userParaConfig.saveSetup()
    }

    onVisibleChanged: preferences.userParaConfigInit()
    Component.onCompleted: preferences.userParaConfigInit()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TabBar {
            id: tabs
            objectName: "userSettingTabs"
            Layout.fillWidth: true
            TabButton { text: qsTr("数据优化") }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            DataOptimize {}
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "button_save"
                text: qsTr("保存")
                onClicked: root.save()
            }
            Button {
                objectName: "button_close"
                text: qsTr("关闭")
                onClicked: root.close()
            }
        }
    }
}
