import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The settings dialogs' password window: "输入密码:" and a hidden field;
// accepted() follows when uiStyle takes the typed text.
Popup {
    id: popup
    objectName: "passwordWindow"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    // The field's hint.
    property alias placeholderText: passwordField.placeholderText

    signal accepted()

    function submit() {
        var typed = passwordField.text
        passwordField.text = ""
        if (uiStyle.passwordChecked(typed)) {
            popup.close()
            popup.accepted()
        }
    }

    onOpened: passwordField.forceActiveFocus()

    // The field is 160 wide and narrows (to 80 at least) in a window given a
    // smaller width. The column follows the popup's width, never the field
    // the popup's: a width that feeds back into itself loops the layouts.
    ColumnLayout {
        width: popup.availableWidth
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("输入密码:") }
            TextField {
                id: passwordField
                objectName: "passwordField"
                echoMode: TextInput.Password
                Layout.fillWidth: true
                Layout.preferredWidth: 160
                Layout.maximumWidth: 160
                Layout.minimumWidth: 80
                onAccepted: popup.submit()
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "passwordOkButton"
                text: qsTr("确定")
                onClicked: popup.submit()
            }
            Button {
                text: qsTr("取消")
                onClicked: popup.close()
            }
        }
    }
}
