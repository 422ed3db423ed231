import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Platform settings of the current platform: processing range, locating,
// load and unload positions, each pair taken from the camera or the current
// position; the cut-head group on machine type 3, else the device name.
// Fields show platformParameter and write platformParaManager; they accept
// edits only after the password window.
Pane {
    id: root
    objectName: "platformParameterDialog"
    implicitWidth: 820
    // As tall as its content where that is taller.
    implicitHeight: Math.max(560, contentHeight + topPadding + bottomPadding)

    readonly property string suffix: platformParameter.curPlatNo === 1 ? "" : "2"
    readonly property bool cutHeadGroup: hardwareConfig.axisCtrlMode === 3
    // name, label, x key, y key, get slot, offers a move
    readonly property var pairs: [
        ["rangeLeftTop", qsTr("左上"), "cutRangeLeft", "cutRangeTop", "getProcessRangeLeftTop", false],
        ["rangeRightBottom", qsTr("右下"), "cutRangeRight", "cutRangeBottom", "getProcessRangeRightBottom", false],
        ["loc", qsTr("工作定位点(基于机械零位的绝对坐标)"), "locPosAbsX", "locPosAbsY", "getLocPosAbs", true],
        ["load", qsTr("上料位置(基于机械零位的绝对坐标)"), "loadPosAbsX", "loadPosAbsY", "getLoadPosAbs", true],
        ["fetch", qsTr("下料位置(基于机械零位的绝对坐标)"), "fetchPosAbsX", "fetchPosAbsY", "getFetchPosAbs", true]
    ]
    readonly property var moveTexts: ({ loc: qsTr("移到定位点"), load: qsTr("移到上料位"), fetch: qsTr("移到下料位") })

    function edit(key, text) {
        var value = parseFloat(text)
        if (!isNaN(value))
            platformParaManager[key] = value
    }

    function take(slot, type) {
        platformParameter.getAbsPosType = type
        platformParameter[slot]()
    }

    function save() {
        galvoParameter.isSave = true
        platformParameter.saveSetup()
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: platformParameter.ctrlEnable = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label { text: qsTr("加工范围(基于机械零位的绝对坐标)"); font.bold: true }
        Repeater {
            model: root.pairs
            RowLayout {
                readonly property string xKey: modelData[2] + root.suffix
                readonly property string yKey: modelData[3] + root.suffix
                Label { text: modelData[1]; Layout.preferredWidth: Math.max(200, implicitWidth) }
                TextField {
                    objectName: "field_" + xKey
                    Layout.preferredWidth: 120
                    enabled: platformParameter.ctrlEnable
                    text: String(platformParameter[xKey])
                    onTextEdited: root.edit(xKey, text)
                }
                TextField {
                    objectName: "field_" + yKey
                    Layout.preferredWidth: 120
                    enabled: platformParameter.ctrlEnable
                    text: String(platformParameter[yKey])
                    onTextEdited: root.edit(yKey, text)
                }
                Button {
                    objectName: "camera_" + modelData[0]
                    text: qsTr("相机位置")
                    enabled: platformParameter.ctrlEnable
                    onClicked: root.take(modelData[4], 1)
                }
                Button {
                    objectName: "current_" + modelData[0]
                    text: qsTr("当前位置")
                    enabled: platformParameter.ctrlEnable
                    onClicked: root.take(modelData[4], 0)
                }
                Button {
                    objectName: "move_" + modelData[0]
                    visible: modelData[5]
                    text: modelData[5] ? root.moveTexts[modelData[0]] : ""
                    onClicked: platformParameter.moveToAbs(parseFloat(platformParameter[xKey]),
                                                           parseFloat(platformParameter[yKey]))
                }
            }
        }

        GroupBox {
            objectName: "cutHeadGroup"
            visible: root.cutHeadGroup
            title: qsTr("平台范围限制参数")
            GridLayout {
                columns: 2
                Label { text: qsTr("切割头扩展行程:") }
                TextField {
                    objectName: "field_cutHeadExDistX"
                    enabled: platformParameter.ctrlEnable
                    text: String(platformParameter.cutHeadExDistX)
                    onTextEdited: root.edit("cutHeadExDistX", text)
                }
                Label { text: qsTr("切割头偏移量X:") }
                TextField {
                    objectName: "field_cutHeadOffsetX"
                    enabled: platformParameter.ctrlEnable
                    text: String(platformParameter.cutHeadOffsetX)
                    onTextEdited: root.edit("cutHeadOffsetX", text)
                }
                Label { text: qsTr("切割头偏移量Y:") }
                TextField {
                    objectName: "field_cutHeadOffsetY"
                    enabled: platformParameter.ctrlEnable
                    text: String(platformParameter.cutHeadOffsetY)
                    onTextEdited: root.edit("cutHeadOffsetY", text)
                }
                Label { text: qsTr("零点位置:") }
                ComboBox {
                    objectName: "combo_platfromZeroIndex"
                    enabled: platformParameter.ctrlEnable
                    model: [qsTr("左上"), qsTr("左下"), qsTr("右上"), qsTr("右下")]
                    currentIndex: platformParameter.platfromZeroIndex
                    onActivated: platformParaManager.platfromZeroIndex = currentIndex
                }
            }
        }

        RowLayout {
            objectName: "deviceNameRow"
            visible: !root.cutHeadGroup
            Label { text: qsTr("设备名称") }
            TextField {
                objectName: "field_deviceName"
                enabled: platformParameter.ctrlEnable
                text: platformParameter.deviceName
                onTextEdited: if (!isNaN(parseFloat(text))) platformParaManager.deviceName = text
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
                enabled: platformParameter.ctrlEnable
                onClicked: root.save()
            }
        }
    }
}
