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

    ColumnLayout {
        spacing: 8
        RowLayout {
            Label { text: qsTr("输入密码:") }
            TextField {
                id: passwordField
                objectName: "passwordField"
                echoMode: TextInput.Password
                Layout.preferredWidth: Math.min(160, Math.max(80, popup.availableWidth - 70))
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
