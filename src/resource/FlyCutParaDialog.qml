import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// "飞行参数": the one-axis and two-axis flying pages and the row they share.
// The pages write the managers; the stored values come back on every tab
// click (the shared row's choices stay) and when the window is hidden, so
// only "保存" keeps an edit.
Window {
    id: root
    objectName: "flyCutParaDialog"
    flags: Qt.Dialog
    title: qsTr("飞行参数")
    width: userParaConfig.language === 0 ? 860 : 730
    height: 485
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false
    color: "#f0f0f0"

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        tabs.currentIndex = fly2DCutPara.flyCutType === 1 ? 1 : 0
        show()
        raise()
        requestActivate()
    }
    onCloseWindow: close()
    onVisibleChanged: if (!visible) oneAxis.closeHandling()

    // Platform flying cannot stay on with mixed cutting or without flying.
    function switchPlatFlyOff() {
        setUsePlatFly(false)
        fly2DCutPara.save()
    }

    function setFlyCutType(type) {
        fly2DCutPara.flyCutType = type
        fly2DCutParaManager.flyCutType = type
    }

    function setUsePlatFly(on) {
        fly2DCutPara.usePlatFly = on
        fly2DCutParaManager.usePlatFly = on
    }

    // A page change reloads the stored values; the shared row's choices are
    // in use already and stay (a type picked, then its page opened, is kept).
    function reloadKeepingTheRow() {
        var type = fly2DCutPara.flyCutType
        var platFly = fly2DCutPara.usePlatFly
        preferences.flyParaInit()
        setFlyCutType(type)
        setUsePlatFly(platFly)
    }

    Connections {
        target: globalParameter
        function onMixCutChanged() {
            if (globalParameter.mixCut)
                root.switchPlatFlyOff()
        }
    }
    Connections {
        target: hardwareConfig
        function onSupportFlyCutChanged() {
            if (!hardwareConfig.supportFlyCut)
                root.switchPlatFlyOff()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        TabBar {
            id: tabs
            objectName: "flyTabs"
            Layout.fillWidth: true
            TabButton {
                objectName: "tab_oneAxis"
                text: qsTr("一维飞行")
                onClicked: root.reloadKeepingTheRow()
            }
            TabButton {
                objectName: "tab_twoAxis"
                text: qsTr("二维飞行")
                onClicked: root.reloadKeepingTheRow()
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabs.currentIndex
            FlyCutDialog {
                id: oneAxis
            }
            Fly2DCutDialog {}
        }

        RowLayout {
            objectName: "flyCommonRow"
            Layout.fillWidth: true
            enabled: processAction.enableProcessBtnCtrl
            spacing: 16
            CheckBox {
                objectName: "check_usePlatFly"
                text: qsTr("启用平台飞行功能")
                checked: fly2DCutPara.usePlatFly
                onClicked: root.setUsePlatFly(checked)
            }
            RadioButton {
                objectName: "radio_oneAxis"
                text: qsTr("一维飞行")
                checked: fly2DCutPara.flyCutType === 0
                onClicked: root.setFlyCutType(0)
            }
            RadioButton {
                objectName: "radio_twoAxis"
                text: qsTr("二维飞行")
                checked: fly2DCutPara.flyCutType === 1
                onClicked: root.setFlyCutType(1)
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "flySaveButton"
                text: qsTr("保存")
                onClicked: {
                    fly2DCutPara.isSave = true
                    fly2DCutPara.save()
                }
            }
        }
    }
}
