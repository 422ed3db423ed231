import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "EditNumbers.js" as EditNumbers

// "引线": the lead-in and lead-out of the user settings and the side they lie
// on. "应用" stores the fields and gives the selection that side and the leads
// (two undo steps); "清除" takes the leads off the selection; "检查" runs the
// lead check of the whole drawing with its progress dialog. The start
// position is left where it is: leads go on at the contour's own start.
Window {
    id: dialog
    objectName: "craftLeadDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    title: qsTr("引线")
    color: "#f0f0f0"
    width: frame.implicitWidth + 20
    height: frame.implicitHeight + 20
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    readonly property var leadInTypes: [qsTr("无"), qsTr("直线"), qsTr("圆弧")]
    // The lead-out may also cut the first part of the contour again.
    readonly property var leadOutTypes: [qsTr("无"), qsTr("直线"), qsTr("圆弧"), qsTr("回刀")]

    readonly property bool fieldsValid: leadIn.valid && leadOut.valid

    function refresh() {
        leadIn.refresh()
        leadOut.refresh()
        outerSide.checked = true
        changePos.checked = userSetting.leadwireChangePos
        changeSize.checked = userSetting.leadwireChangeSize
    }

    function editable() { return EditNumbers.allowed(dataModelManger, messageBox, qsTr("块模式下不可编辑！")) }

    function updateList() {
        if (typeof markAction !== "undefined" && markAction !== null)
            markAction.updateList()
    }

    function apply() {
        if (!fieldsValid || !editable())
            return
        leadIn.store()
        leadOut.store()
        // Leads begin where each contour begins now; the settings' own start
        // rule would move it.
        userSetting.startPointType = 3
        userParaConfig.setLead(innerSide.checked)
        updateList()
    }

    function clear() {
        if (!editable())
            return
        actionDispatch.leadSelected(false)
        updateList()
    }

    // One lead: its type and the values the type uses, as the settings
    // hold them for "leadIn" or "leadOut".
    component LeadGroup: GroupBox {
        id: group
        property string prefix
        property var types: []
        readonly property int type: typeBox.currentIndex
        readonly property bool valid: (!angle.enabled || angle.acceptable) && (!length.enabled || length.acceptable)
                                      && (!radius.enabled || radius.acceptable)
        Layout.fillWidth: true

        function refresh() {
            typeBox.currentIndex = Math.max(0, Math.min(types.length - 1, userSetting[prefix + "Type"]))
            angle.text = String(userSetting[prefix + "Angle"])
            length.text = String(userSetting[prefix + "Length"])
            radius.text = String(userSetting[prefix + "Radius"])
            noLaser.checked = userSetting[prefix + "NoLaser"]
        }

        // Only the values of the chosen type: the others keep what they held.
        function store() {
            userSetting[prefix + "Type"] = typeBox.currentIndex
            if (angle.enabled)
                userSetting[prefix + "Angle"] = angle.number
            if (length.enabled)
                userSetting[prefix + "Length"] = length.number
            if (radius.enabled)
                userSetting[prefix + "Radius"] = radius.number
            userSetting[prefix + "NoLaser"] = noLaser.checked
        }

        GridLayout {
            columns: 3
            columnSpacing: 8
            rowSpacing: 6

            Label { text: qsTr("类型:") }
            ComboBox {
                id: typeBox
                objectName: group.prefix + "Type"
                Layout.preferredWidth: 120
                model: group.types
            }
            Item { width: 1; height: 1 }

            Label { text: qsTr("角度:"); enabled: angle.enabled }
            LeadField {
                id: angle
                objectName: group.prefix + "Angle"
                enabled: group.type === 1 || group.type === 2
                maximum: 360
            }
            Label { text: "°"; enabled: angle.enabled }

            Label { text: qsTr("长度:"); enabled: length.enabled }
            LeadField {
                id: length
                objectName: group.prefix + "Length"
                enabled: group.type === 1 || group.type === 3
            }
            Label { text: "mm"; enabled: length.enabled }

            Label { text: qsTr("半径:"); enabled: radius.enabled }
            LeadField {
                id: radius
                objectName: group.prefix + "Radius"
                enabled: group.type === 2
            }
            Label { text: "mm"; enabled: radius.enabled }

            CheckBox {
                id: noLaser
                objectName: group.prefix + "NoLaser"
                Layout.columnSpan: 3
                text: qsTr("不出光")
                enabled: group.type !== 0
            }
        }
    }

    // A number of 0 up to maximum; anything else is marked and keeps
    // "应用" off.
    // (The file's script import does not reach its inline components.)
    component LeadField: TextField {
        property real maximum: 10000
        readonly property string trimmed: text.trim()
        readonly property real number: /^[+]?(\d+\.?\d*|\.\d+)$/.test(trimmed) ? Number(trimmed) : NaN
        readonly property bool acceptable: !isNaN(number) && number >= 0 && number <= maximum
        Layout.preferredWidth: 120
        selectByMouse: true
        color: acceptable || !enabled ? "black" : "#c00000"
    }

    ColumnLayout {
        id: frame
        x: 10
        y: 10
        spacing: 8

        RowLayout {
            spacing: 10
            LeadGroup {
                id: leadIn
                objectName: "leadInGroup"
                title: qsTr("引入线")
                prefix: "leadIn"
                types: dialog.leadInTypes
            }
            LeadGroup {
                id: leadOut
                objectName: "leadOutGroup"
                title: qsTr("引出线")
                prefix: "leadOut"
                types: dialog.leadOutTypes
            }
        }

        GroupBox {
            title: qsTr("引线位置")
            Layout.fillWidth: true
            RowLayout {
                spacing: 20
                RadioButton {
                    id: outerSide
                    objectName: "leadOuterSide"
                    text: qsTr("外切(引线在轮廓外)")
                    checked: true
                }
                RadioButton {
                    id: innerSide
                    objectName: "leadInnerSide"
                    text: qsTr("内切(引线在轮廓内)")
                }
            }
        }

        GroupBox {
            title: qsTr("引线检查")
            Layout.fillWidth: true
            RowLayout {
                spacing: 20
                CheckBox {
                    id: changePos
                    objectName: "leadwireChangePos"
                    text: qsTr("修复时可移动起点")
                    onToggled: userSetting.leadwireChangePos = checked
                }
                CheckBox {
                    id: changeSize
                    objectName: "leadwireChangeSize"
                    text: qsTr("修复时可缩短引线")
                    onToggled: userSetting.leadwireChangeSize = checked
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "leadApply"
                text: qsTr("应用")
                enabled: dialog.fieldsValid
                onClicked: dialog.apply()
            }
            Button {
                objectName: "leadClear"
                text: qsTr("清除")
                onClicked: dialog.clear()
            }
            Button {
                objectName: "leadCheck"
                text: qsTr("检查")
                onClicked: actionDispatch.checkLeadwire()
            }
            Button {
                objectName: "leadClose"
                text: qsTr("关闭")
                onClicked: dialog.close()
            }
        }
    }
}
