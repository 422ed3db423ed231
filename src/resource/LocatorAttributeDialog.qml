import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "LocatorChecks.js" as LocatorChecks

// The locator's recognition settings of the vision view: the scale range or
// a fixed scale, the two levels, the contrast polarity, the angle range or a
// fixed angle; applied to the locator, reset to the defaults, or saved with
// the vision set-up.
Window {
    id: dialog
    objectName: "locatorAttributeDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 420
    height: 560
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("识别参数")

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    function setView(key, value) {
        if (visionView[key] !== value)
            visionView[key] = value
    }

    function defaults() {
        var values = [["enableScaleFactor", false], ["userScaleFactor", 1.0], ["hsMinscaleRatio", 0.8],
                      ["hsMaxscaleRatio", 1.2], ["locatorLevel", 5], ["recognizeLevel", 5], ["polarityIndex", 0],
                      ["userAngle", 0], ["enableFixAngle", false], ["hsMinAngle", -10], ["hsMaxAngle", 10]]
        for (var i = 0; i < values.length; ++i)
            dialog.setView(values[i][0], values[i][1])
        visionView.applyHsParas()
    }

    function save() {
        if (!LocatorChecks.fieldsValid(visionView, uiStyle))
            return
        visionView.saveSetup()
        galvoParameter.isSave = false
        cameraParameter.saveSetup()
    }

    // A number field of the vision view; whole numbers for the levels.
    component ViewField: TextField {
        property string key
        property bool whole: false
        objectName: "field_" + key
        Layout.preferredWidth: 120
        selectByMouse: true
        text: String(Math.round(visionView[key] * 1000) / 1000)
        onEditingFinished: {
            var v = Number(text)
            if (text.length === 0 || !isFinite(v) || (whole && Math.floor(v) !== v)) {
                text = String(Math.round(visionView[key] * 1000) / 1000)
                return
            }
            dialog.setView(key, v)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        GroupBox {
            objectName: "group_scale"
            title: qsTr("缩放")
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                columnSpacing: 8
                rowSpacing: 4
                CheckBox {
                    objectName: "check_enableScaleFactor"
                    Layout.columnSpan: 2
                    text: qsTr("固定缩放比例")
                    checked: visionView.enableScaleFactor
                    onToggled: dialog.setView("enableScaleFactor", checked)
                }
                Label { text: qsTr("缩放比例") }
                ViewField { key: "userScaleFactor"; enabled: visionView.enableScaleFactor }
                Label { text: qsTr("最小缩放比例") }
                ViewField { key: "hsMinscaleRatio"; enabled: !visionView.enableScaleFactor }
                Label { text: qsTr("最大缩放比例") }
                ViewField { key: "hsMaxscaleRatio"; enabled: !visionView.enableScaleFactor }
            }
        }

        GroupBox {
            objectName: "group_levels"
            title: qsTr("识别")
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                columnSpacing: 8
                rowSpacing: 4
                Label { text: qsTr("识别等级") }
                ViewField { key: "recognizeLevel"; whole: true }
                Label { text: qsTr("定位级别") }
                ViewField { key: "locatorLevel"; whole: true }
                Label { text: qsTr("极性") }
                ComboBox {
                    objectName: "combo_polarityIndex"
                    Layout.preferredWidth: 120
                    model: [qsTr("正常"), qsTr("反向"), qsTr("兼容"), qsTr("忽略")]
                    currentIndex: visionView.polarityIndex
                    onActivated: dialog.setView("polarityIndex", index)
                }
            }
        }

        GroupBox {
            objectName: "group_angle"
            title: qsTr("角度")
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                columnSpacing: 8
                rowSpacing: 4
                CheckBox {
                    objectName: "check_enableFixAngle"
                    Layout.columnSpan: 2
                    text: qsTr("固定角度")
                    checked: visionView.enableFixAngle
                    onToggled: dialog.setView("enableFixAngle", checked)
                }
                Label { text: qsTr("角度") }
                ViewField { key: "userAngle"; enabled: visionView.enableFixAngle }
                Label { text: qsTr("最小角度") }
                ViewField { key: "hsMinAngle"; enabled: !visionView.enableFixAngle }
                Label { text: qsTr("最大角度") }
                ViewField { key: "hsMaxAngle"; enabled: !visionView.enableFixAngle }
            }
        }

        Item { Layout.fillHeight: true }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button { objectName: "button_defaults"; text: qsTr("默认参数"); onClicked: dialog.defaults() }
            Button { objectName: "button_apply"; text: qsTr("应用参数"); onClicked: visionView.applyHsParas() }
            Button { objectName: "button_save"; text: qsTr("保存"); onClicked: dialog.save() }
        }
    }
}
