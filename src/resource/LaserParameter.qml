import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Laser settings: one of seven dialogs by laserType. Fields and boxes show
// laserParameter and write every edit to laserParaManager, which
// laserParameter takes over when the settings are applied or saved. The
// protected fields stay locked until the password window accepts.
Pane {
    id: root
    objectName: "laserParameterDialog"
    implicitWidth: 900
    // As tall as its content where that is taller.
    implicitHeight: Math.max(600, contentHeight + topPadding + bottomPadding)

    // The dialog of a laser type.
    function dialogFor(type) {
        if (type === 0)
            return co2Dialog
        if (type === 5)
            return fiberDialog
        if (type === 10)
            return piDialog
        if (type === 11)
            return jptDialog
        if ([2, 3, 4, 6, 7, 8, 9, 12, 13, 16, 17].indexOf(type) >= 0)
            return standardDialog
        if (type === 14 || type === 15 || (type >= 18 && type <= 25))
            return othersDialog
        return notSerialDialog
    }

    function save(fiber) {
        galvoParameter.isSave = true
        laserParameter.saveSetup()
        laserParameter.laserInit()
        if (fiber)
            laserParameter.fiberApplyPara()
    }

    // A number of the group; unit converts the shown unit to the stored one.
    component NumberField: RowLayout {
        property string key
        property string managerKey: key
        property string label
        property bool locked: false
        property real unit: 1
        Label { text: label; Layout.preferredWidth: Math.max(130, implicitWidth) }
        TextField {
            objectName: "field_" + key
            enabled: !locked || laserParameter.ctrlEnable
            text: String(laserParameter[key] / unit)
            validator: DoubleValidator {}
            onTextEdited: {
                var value = Number(text)
                if (text.length > 0 && !isNaN(value))
                    laserParaManager[managerKey] = value * unit
            }
        }
    }
    component TextSetting: RowLayout {
        property string key
        property string label
        Label { text: label; Layout.preferredWidth: Math.max(130, implicitWidth) }
        TextField {
            objectName: "field_" + key
            text: laserParameter[key]
            onTextEdited: laserParaManager[key] = text
        }
    }
    component SwitchBox: CheckBox {
        property string key
        property bool locked: false
        objectName: "check_" + key
        enabled: !locked || laserParameter.ctrlEnable
        checked: laserParameter[key]
        onToggled: laserParaManager[key] = checked
    }
    // While a command runs every button but "中止" and "关激光" is off: a second press
    // must not start a command inside the first.
    component SlotButton: Button {
        property string slot
        objectName: "button_" + slot
        enabled: slot === "stop" || slot === "laserOff" || !laserParameter.commandRunning
        onClicked: laserParameter[slot]()
    }
    // The shot while the button is held (timed when the dialog offers it).
    component ShotButton: Button {
        property bool timed: false
        objectName: "button_shot"
        text: qsTr("点射")
        enabled: !laserParameter.commandRunning
        onPressed: {
            if (timed && laserParameter.enableLaserOnTimes)
                laserParameter.fixedFireOnTimes()
            else
                laserParameter.fixedFireOn()
        }
        onReleased: {
            if (!(timed && laserParameter.enableLaserOnTimes))
                laserParameter.fixedFireOff()
        }
    }
    component SaveButton: Button {
        property bool fiber: false
        objectName: "button_save"
        text: qsTr("保存")
        enabled: !laserParameter.commandRunning
        onClicked: root.save(fiber)
    }
    component Progress: RowLayout {
        Label { objectName: "progressText"; text: laserParameter.progressBarText; Layout.preferredWidth: Math.max(180, implicitWidth) }
        ProgressBar {
            objectName: "progressBar"
            from: 0
            to: 100
            value: laserParameter.progressBarPercent
            Layout.fillWidth: true
        }
        SlotButton { slot: "stop"; text: qsTr("中止") }
    }
    // Ports, interface mode, current mode: the fields every serial laser shows.
    component LinkFields: GridLayout {
        columns: 2
        NumberField { key: "laserPort"; label: qsTr("串口号"); locked: true }
        NumberField { key: "laserPort2"; label: qsTr("串口号2"); locked: true }
        NumberField { key: "interfaceMode"; label: qsTr("接口模式"); locked: true }
        NumberField { key: "currentMode"; label: qsTr("电流模式"); locked: true }
    }
    component PowerFields: GridLayout {
        columns: 2
        NumberField { key: "laserFreq"; label: qsTr("频率(KHz)"); unit: 1000 }
        NumberField { key: "powerPercent"; label: qsTr("功率(%)") }
        SwitchBox { key: "powerTurnOver"; text: qsTr("功率反转") }
        TextSetting { key: "laserStatus"; label: qsTr("状态") }
    }
    // Each dialog starts with an empty progress.
    component LaserDialog: ColumnLayout {
        spacing: 6
        Component.onCompleted: {
            laserParameter.progressBarText = ""
            laserParameter.progressBarPercent = 0
        }
    }

    Component {
        id: co2Dialog
        LaserDialog {
            objectName: "LaserCO2Dialog"
            PowerFields {}
            RowLayout {
                NumberField { key: "laserOnTimes"; label: qsTr("点射时间(ms)") }
                SwitchBox { key: "enableLaserOnTimes"; text: qsTr("启用") }
                NumberField { key: "currentMode"; label: qsTr("电流模式"); locked: true }
            }
            RowLayout {
                SlotButton { slot: "laserOn"; text: qsTr("开激光") }
                SlotButton { slot: "laserOff"; text: qsTr("关激光") }
                ShotButton { timed: true }
                SlotButton { slot: "applyPara"; text: qsTr("应用") }
                SaveButton {}
            }
        }
    }
    Component {
        id: notSerialDialog
        LaserDialog {
            objectName: "LaserNotSerialPortCtrlDialog"
            PowerFields {}
            NumberField { key: "currentMode"; label: qsTr("电流模式"); locked: true }
            RowLayout {
                SlotButton { slot: "laserOn"; text: qsTr("开激光") }
                SlotButton { slot: "laserOff"; text: qsTr("关激光") }
                ShotButton {}
                SlotButton { slot: "applyPara"; text: qsTr("应用") }
                SaveButton {}
            }
        }
    }
    Component {
        id: standardDialog
        LaserDialog {
            objectName: "LaserStandardDialog"
            LinkFields {}
            GridLayout {
                columns: 2
                NumberField { key: "laserIS"; label: qsTr("电流(A)"); locked: true }
                NumberField { key: "ldWorkTemperature"; label: qsTr("二极管温度(℃)"); locked: true }
            }
            PowerFields {}
            GridLayout {
                columns: 6
                SlotButton { slot: "shutterOn"; text: qsTr("打开光闸") }
                SlotButton { slot: "shutterOff"; text: qsTr("关闭光闸") }
                SlotButton { slot: "openQson"; text: qsTr("打开Q开关") }
                SlotButton { slot: "closeQson"; text: qsTr("关闭Q开关") }
                SlotButton { slot: "laserStart"; text: qsTr("增加电流") }
                SlotButton { slot: "laserShutdown"; text: qsTr("关闭电流") }
                SlotButton { slot: "externTrigger"; text: qsTr("外部触发") }
                SlotButton { slot: "internTrigger"; text: qsTr("内部触发") }
                SlotButton { slot: "oneKeyOpen"; text: qsTr("一键设置") }
                SlotButton { slot: "oneKeyClose"; text: qsTr("一键关闭") }
                SlotButton { slot: "laserOn"; text: qsTr("开激光") }
                SlotButton { slot: "laserOff"; text: qsTr("关激光") }
                ShotButton {}
                SlotButton { slot: "applyPara"; text: qsTr("应用参数") }
                SaveButton {}
            }
            Progress { Layout.fillWidth: true }
        }
    }
    Component {
        id: piDialog
        LaserDialog {
            objectName: "LaserPIDialog"
            LinkFields {}
            GridLayout {
                columns: 2
                NumberField { key: "laserIS"; label: qsTr("电流(A)"); locked: true }
                NumberField { key: "ldWorkTemperature"; label: qsTr("二极管温度(℃)"); locked: true }
                NumberField { key: "laserIS1"; label: qsTr("Amp1电流(A)"); locked: true }
                NumberField { key: "laserIS2"; label: qsTr("Amp2电流(A)"); locked: true }
            }
            PowerFields {}
            GridLayout {
                columns: 6
                SlotButton { slot: "shutterOn"; text: qsTr("打开光闸") }
                SlotButton { slot: "shutterOff"; text: qsTr("关闭光闸") }
                SlotButton { slot: "openPC"; text: qsTr("打开PC") }
                SlotButton { slot: "closePC"; text: qsTr("关闭PC") }
                SlotButton { slot: "openAOM"; text: qsTr("开AOM") }
                SlotButton { slot: "closeAOM"; text: qsTr("关AOM") }
                SlotButton { slot: "laserStart"; text: qsTr("增加电流") }
                SlotButton { slot: "laserShutdown"; text: qsTr("关闭电流") }
                SlotButton { slot: "externTrigger"; text: qsTr("外部触发") }
                SlotButton { slot: "internTrigger"; text: qsTr("内部触发") }
                SlotButton { slot: "oneKeyOpenByPI"; text: qsTr("一键设置") }
                SlotButton { slot: "oneKeyCloseByPI"; text: qsTr("一键关闭") }
                SlotButton { slot: "laserOn"; text: qsTr("开激光") }
                SlotButton { slot: "laserOff"; text: qsTr("关激光") }
                ShotButton {}
                SlotButton { slot: "applyPara"; text: qsTr("应用参数") }
                SaveButton {}
            }
            Progress { Layout.fillWidth: true }
        }
    }
    Component {
        id: fiberDialog
        LaserDialog {
            objectName: "LaserFiberDialog"
            GridLayout {
                columns: 2
                NumberField { key: "laserFreq"; label: qsTr("频率(KHz)"); unit: 1000 }
                NumberField { key: "powerPercent"; label: qsTr("功率(%)") }
                NumberField { key: "pulse"; managerKey: "laserPulse"; label: qsTr("Q脉宽(ns)") }
                NumberField { key: "dutyCycle"; label: qsTr("占空比(%)") }
            }
            GridLayout {
                columns: 4
                SlotButton { slot: "fiberLaserInit"; text: qsTr("初始化") }
                ShotButton {}
                Button {
                    objectName: "button_redLightOn"
                    enabled: !laserParameter.commandRunning
                    text: qsTr("开红光")
                    onClicked: {
                        laserParameter.redLightStatus = true
                        laserParameter.redLight()
                    }
                }
                Button {
                    objectName: "button_redLightOff"
                    enabled: !laserParameter.commandRunning
                    text: qsTr("关红光")
                    onClicked: {
                        laserParameter.redLightStatus = false
                        laserParameter.redLight()
                    }
                }
                SlotButton { slot: "clickedAutoSet"; text: qsTr("一键设置") }
                SlotButton { slot: "clickedPACtrl"; text: laserParameter.fiberLaserOpenText }
                SaveButton { fiber: true }
            }
        }
    }
    Component {
        id: jptDialog
        LaserDialog {
            objectName: "LaserJPTDialog"
            GridLayout {
                columns: 2
                NumberField { key: "powerPercent"; label: qsTr("功率(%)") }
                NumberField { key: "laserFreq"; label: qsTr("频率(KHz)"); unit: 1000 }
                NumberField { key: "pulse"; managerKey: "laserPulse"; label: qsTr("脉宽(ns)") }
            }
            RowLayout {
                SwitchBox { key: "powerCtrl"; text: qsTr("控制功率") }
                SwitchBox { key: "pulseCtrl"; text: qsTr("控制脉宽") }
                SwitchBox { key: "freqCtrl"; text: qsTr("控制频率") }
                SwitchBox { key: "on_offCtrl"; text: qsTr("控制开关") }
            }
            RowLayout {
                SlotButton { slot: "applyPara"; text: qsTr("应用") }
                SaveButton {}
            }
        }
    }
    Component {
        id: othersDialog
        LaserDialog {
            objectName: "LaserOthersDialog"
            LinkFields {}
            PowerFields {}
            GridLayout {
                columns: 6
                SlotButton { slot: "shutterOn"; text: qsTr("打开光闸") }
                SlotButton { slot: "shutterOff"; text: qsTr("关闭光闸") }
                SlotButton { slot: "openQson"; text: qsTr("打开Q开关") }
                SlotButton { slot: "closeQson"; text: qsTr("关闭Q开关") }
                SlotButton { slot: "externTrigger"; text: qsTr("外部触发") }
                SlotButton { slot: "internTrigger"; text: qsTr("内部触发") }
                SlotButton { slot: "laserOn"; text: qsTr("开激光") }
                SlotButton { slot: "laserOff"; text: qsTr("关激光") }
                SlotButton { slot: "oneKeyOpenByOthers"; text: qsTr("一键设置") }
                SlotButton { slot: "oneKeyCloseByOthers"; text: qsTr("一键关闭") }
                ShotButton {}
                SlotButton { slot: "applyPara"; text: qsTr("应用参数") }
                SaveButton {}
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Label { text: qsTr("激光器类型") }
            LaserTypeComboBox {
                enabled: laserParameter.ctrlEnable
                currentIndex: laserParameter.laserType
                onActivated: laserParaManager.laserType = index
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "button_password"
                text: qsTr("密码")
                onClicked: passwordWindow.open()
            }
        }

        Loader {
            objectName: "dialogLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.dialogFor(laserParameter.laserType)
        }
    }

    Popup {
        id: passwordWindow
        objectName: "passwordWindow"
        modal: true
        anchors.centerIn: parent
        ColumnLayout {
            Label { text: qsTr("输入密码:") }
            TextField {
                id: passwordField
                objectName: "field_password"
                echoMode: TextInput.Password
            }
            Button {
                objectName: "button_passwordOk"
                text: qsTr("确定")
                onClicked: {
                    if (typeof uiStyle !== "undefined" && uiStyle.passwordChecked(passwordField.text))
                        laserParameter.ctrlEnable = true
                    passwordField.text = ""
                    passwordWindow.close()
                }
            }
        }
    }
}
