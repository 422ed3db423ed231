import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// "分组定位": the module number that "添加模块" gives the selection and
// "删除模块" dissolves, and the one-key forms over the whole job. The edits
// are undo steps of the canvas; they are off while a job or a locating run
// is active.
Window {
    id: dialog
    objectName: "groupMarkLocate"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 300
    height: frame.implicitHeight + 20
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("分组定位")

    signal openWindow()
    signal closeWindow()

    readonly property bool editable: processAction.enableProcessBtnCtrl && processAction.enableMarkLocateBtnCtrl

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    function refresh() { moduleField.text = markLocatorAction.moduleNo }

    // The field follows every change of the number, also the one that adding makes.
    Connections {
        target: markLocatorAction
        function onModuleNoChanged() { dialog.refresh() }
    }
    Component.onCompleted: refresh()

    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "groupModuleNoLabel"
                text: qsTr("模块编号:")
            }
            TextField {
                id: moduleField
                objectName: "groupModuleNo"
                Layout.fillWidth: true
                selectByMouse: true
                validator: IntValidator { bottom: 0 }
                onTextEdited: if (acceptableInput) markLocatorAction.moduleNo = parseInt(text)
            }
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            Button {
                objectName: "groupAddModule"
                Layout.fillWidth: true
                text: qsTr("添加模块")
                enabled: dialog.editable
                onClicked: markLocatorAction.addLocatorModule()
            }
            Button {
                objectName: "groupDeleteModule"
                Layout.fillWidth: true
                text: qsTr("删除模块")
                enabled: dialog.editable
                onClicked: markLocatorAction.deleteLocateMode()
            }
            Button {
                objectName: "groupDeleteAllModules"
                Layout.fillWidth: true
                text: qsTr("一键删除模块")
                enabled: dialog.editable
                onClicked: markLocatorAction.onekeyDeleteLocateModule()
            }
            Button {
                objectName: "groupAddAllModules"
                Layout.fillWidth: true
                text: qsTr("一键添加模块")
                enabled: dialog.editable
                onClicked: markLocatorAction.onekeyAddLocatorModule()
            }
        }
    }
}
