import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The operator login: level, password, an optional password change and the
// switch "开软件前登录". adminLogin checks and grants; the dialog closes on success.
Pane {
    id: root
    objectName: "adminDialog"
    implicitWidth: 380
    implicitHeight: 300

    readonly property string title: qsTr("用户登录")
    signal closeRequested()

    function open() { root.visible = true }
    function close() {
        root.visible = false
        root.closeRequested()
    }

    function clearFields() {
        passwordField.text = ""
        newField.text = ""
        ackField.text = ""
        adminLogin.password = ""
        adminLogin.newPwd = ""
        adminLogin.ackPwd = ""
    }

    function submit() {
        // Enter in a field comes before its editing ends: take the texts now.
        adminLogin.password = passwordField.text
        adminLogin.newPwd = newField.text
        adminLogin.ackPwd = ackField.text
        if (!adminLogin.userLogin(levelBox.currentIndex))
            return
        root.close()
        if (adminLogin.fristLogin) {
            adminLogin.fristLogin = false
            if (userParaConfig.startFinisReturnHome)
                adminLogin.checkFinishHome()
        }
    }

    onVisibleChanged: clearFields()
    Keys.onReturnPressed: submit()
    Keys.onEnterPressed: submit()

    Connections {
        target: adminLogin
        function onShow() { root.open() }
    }

    GridLayout {
        anchors.fill: parent
        columns: 2
        rowSpacing: 8
        columnSpacing: 10

        Label { text: qsTr("用户") }
        ComboBox {
            id: levelBox
            objectName: "combo_level"
            Layout.fillWidth: true
            model: [qsTr("管理员"), qsTr("技术员"), qsTr("操作员")]
            currentIndex: 2
        }

        Label { text: qsTr("密码") }
        TextField {
            id: passwordField
            objectName: "field_password"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            onTextChanged: adminLogin.password = text
            onAccepted: root.submit()
        }

        CheckBox {
            objectName: "check_modifyPwd"
            Layout.columnSpan: 2
            text: qsTr("修改密码")
            checked: adminLogin.modifyPwd
            onToggled: adminLogin.modifyPwd = checked
        }

        Label {
            text: qsTr("新密码")
            visible: adminLogin.modifyPwd
        }
        TextField {
            id: newField
            objectName: "field_newPwd"
            Layout.fillWidth: true
            visible: adminLogin.modifyPwd
            echoMode: TextInput.Password
            onEditingFinished: adminLogin.newPwd = text
            onAccepted: root.submit()
        }

        Label {
            text: qsTr("确认新密码")
            visible: adminLogin.modifyPwd
        }
        TextField {
            id: ackField
            objectName: "field_ackPwd"
            Layout.fillWidth: true
            visible: adminLogin.modifyPwd
            echoMode: TextInput.Password
            onEditingFinished: adminLogin.ackPwd = text
            onAccepted: root.submit()
        }

        CheckBox {
            objectName: "check_bootLogin"
            text: qsTr("开软件前登录")
            checked: globalParameter.bootLogin
            onToggled: {
                globalParaManager.bootLogin = checked
                globalParameter.bootLogin = checked
                globalParameter.isSave = false
                globalParameter.saveSetup()
                checked = Qt.binding(function() { return globalParameter.bootLogin })
            }
        }
        Button {
            objectName: "button_login"
            Layout.alignment: Qt.AlignRight
            text: qsTr("登录")
            onClicked: root.submit()
        }
    }
}
