import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Motor settings of the platform shown (platform 1: X, Y, Z, W; platform 2:
// X2, Y2, Z2, W2). Fields show motorParameter and write motorParaManager; they
// accept edits only after the password window. Saving stores the group and,
// when the card answers, writes the axes and speeds to it.
Pane {
    id: root
    objectName: "motorParameterDialog"
    implicitWidth: 980
    // As tall as its content where that is taller.
    implicitHeight: Math.max(520, contentHeight + topPadding + bottomPadding)

    readonly property var axes: platformParameter.curPlatNo === 1 ? ["X", "Y", "Z", "W"] : ["X2", "Y2", "Z2", "W2"]
    // Only the first platform's axes have get slots.
    readonly property bool offersGet: platformParameter.curPlatNo === 1
    // key stem, label, kind ("double", "int", "text")
    readonly property var fields: [
        ["measurePrecision", qsTr("坐标轴细分"), "double"],
        ["motorSpeed", qsTr("运行速度"), "text"],
        ["motorManualSpeed", qsTr("手动速度"), "text"],
        ["homeSpeed", qsTr("回零速度"), "text"],
        ["motorLimitSpeed", qsTr("找限位速度"), "text"],
        ["softPosLimit", qsTr("正软限位"), "int"],
        ["softNegLimit", qsTr("负软限位"), "int"]
    ]
    readonly property var flags: [
        ["jogDirectReverse", qsTr("点动反向")],
        ["useSoftPosLimit", qsTr("启用正软限位")],
        ["useSoftNegLimit", qsTr("启用负软限位")]
    ]

    // A field hands its value over only when the text starts with a number.
    function edit(key, kind, text) {
        var value = parseFloat(text)
        if (isNaN(value))
            return
        if (kind === "text")
            motorParaManager[key] = text
        else if (kind === "int")
            motorParaManager[key] = Math.trunc(value)
        else
            motorParaManager[key] = value
    }

    function save() {
        galvoParameter.isSave = true
        motorParameter.saveSetup()
        if (motorParameter.hardwareCheck())
            motorParameter.mccInit()
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: motorParameter.ctrlEnable = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GridLayout {
            columns: root.axes.length + 1
            Layout.fillWidth: true

            Label { text: "" }
            Repeater {
                model: root.axes
                Label { text: modelData + qsTr("轴"); font.bold: true }
            }

            Repeater {
                model: root.fields.length * (root.axes.length + 1)
                Item {
                    readonly property var field: root.fields[Math.floor(index / (root.axes.length + 1))]
                    readonly property int column: index % (root.axes.length + 1)
                    readonly property string key: column === 0 ? "" : field[0] + root.axes[column - 1]
                    implicitWidth: column === 0 ? label.implicitWidth : cell.implicitWidth
                    implicitHeight: cell.implicitHeight
                    Layout.fillWidth: column !== 0

                    Label {
                        id: label
                        visible: column === 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: field[1]
                    }
                    RowLayout {
                        id: cell
                        visible: column !== 0
                        anchors.fill: parent
                        TextField {
                            objectName: "field_" + key
                            Layout.fillWidth: true
                            enabled: motorParameter.ctrlEnable
                            text: key === "" ? "" : String(motorParameter[key])
                            onTextEdited: root.edit(key, field[2], text)
                        }
                        Button {
                            objectName: "get_" + key
                            visible: root.offersGet && (field[0] === "softPosLimit" || field[0] === "softNegLimit")
                            enabled: motorParameter.ctrlEnable
                            text: qsTr("获取")
                            onClicked: motorParameter["get" + key.charAt(0).toUpperCase() + key.slice(1)]()
                        }
                    }
                }
            }

            Repeater {
                model: root.flags.length * (root.axes.length + 1)
                Item {
                    readonly property var flag: root.flags[Math.floor(index / (root.axes.length + 1))]
                    readonly property int column: index % (root.axes.length + 1)
                    readonly property string key: column === 0 ? "" : flag[0] + root.axes[column - 1]
                    implicitWidth: column === 0 ? flagLabel.implicitWidth : box.implicitWidth
                    implicitHeight: box.implicitHeight
                    Label {
                        id: flagLabel
                        visible: column === 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: flag[1]
                    }
                    CheckBox {
                        id: box
                        objectName: "check_" + key
                        visible: column !== 0
                        enabled: motorParameter.ctrlEnable
                        checked: key === "" ? false : motorParameter[key]
                        onToggled: motorParaManager[key] = checked
                    }
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "passwordButton"
                text: qsTr("密码")
                onClicked: passwordWindow.open()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("保存")
                enabled: motorParameter.ctrlEnable
                onClicked: root.save()
            }
        }
    }
}
