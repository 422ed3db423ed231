import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// Camera settings: image size and scale, focus positions, camera offsets,
// test figures and calibrations. Fields show cameraParameter and pass every
// value that reads as a number on to cameraParaManager, also when the
// back-end computed it (an offset, a scale, a focus position), so the save
// that copies from the manager keeps it. The test-figure settings also go to
// the back-end, the camera offsets also to the vision view. The controls wait
// for the password window.
Pane {
    id: root
    objectName: "cameraParameterDialog"
    implicitWidth: 900
    implicitHeight: Math.max(640, contentHeight + topPadding + bottomPadding)

    // key, label, target ("manager", "both"), int
    readonly property var imageFields: [
        ["ccdType", qsTr("相机类型"), "manager", true],
        ["imageWidth", qsTr("图像宽度(像素)"), "manager", false],
        ["imageHeight", qsTr("图像高度(像素)"), "manager", false],
        ["kcr", qsTr("像素比例(像素/mm)"), "manager", false],
        ["kcr2", qsTr("像素比例2(像素/mm)"), "manager", false],
        ["testLeng", qsTr("标定距离(mm)"), "manager", false],
        ["freeCcdAxisWPos", qsTr("相机轴零位(mm)"), "manager", false]
    ]
    readonly property var focusFields: [
        ["ZFCC", qsTr("相机焦距(mm)")],
        ["ZFCC2", qsTr("相机焦距2(mm)")],
        ["headHeight", qsTr("切割头焦距(mm)")],
        ["headHeight2", qsTr("切割头焦距2(mm)")],
        ["cutHeadHeight", qsTr("切割头高度(mm)")]
    ]
    readonly property var offsetFields: [
        ["OBSC_X", qsTr("相机1偏移X(mm)"), "offsetX"],
        ["OBSC_Y", qsTr("相机1偏移Y(mm)"), "offsetY"],
        ["OBSC_X2", qsTr("相机2偏移X(mm)"), "offsetX2"],
        ["OBSC_Y2", qsTr("相机2偏移Y(mm)"), "offsetY2"]
    ]
    readonly property var testFields: [
        ["depictSize", qsTr("图形尺寸(mm)")],
        ["repeatCnt", qsTr("重复次数")],
        ["distance", qsTr("填充间距(mm)")]
    ]

    // ccdType 4 is the first camera kind of the vision view, 3 and 6 the second.
    function cameraTypeOf(type) {
        if (type === 4)
            return 1
        if (type === 3 || type === 6)
            return 2
        return 0
    }

    function save() {
        cameraParameter.saveSetup()
        visionView.imgWidth = Math.round(cameraParameter.imageWidth)
        visionView.imgHeight = Math.round(cameraParameter.imageHeight)
        visionView.cameraTypeIndex = cameraTypeOf(cameraParameter.ccdType)
        cameraParameter.save()
    }

    component NumberField: TextField {
        property string key
        property bool isInt: false
        property string target: "manager"
        property string viewKey: ""
        objectName: "field_" + key
        selectByMouse: true
        Layout.preferredWidth: 110
        text: key === "" ? "" : String(cameraParameter[key])
        onTextChanged: {
            var value = parseFloat(text)
            if (key === "" || !isFinite(value))
                return
            if (isInt)
                value = Math.max(-2147483648, Math.min(2147483647, Math.trunc(value)))
            if (cameraParaManager[key] !== value)
                cameraParaManager[key] = value
            if (target === "both" && cameraParameter[key] !== value)
                cameraParameter[key] = value
            if (viewKey !== "" && visionView[viewKey] !== value)
                visionView[viewKey] = value
        }
    }

    component SlotButton: Button {
        property string slot
        objectName: "button_" + slot
        onClicked: cameraParameter[slot]()
    }

    PasswordWindow {
        id: passwordWindow
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: cameraParameter.ctrlEnable = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        RowLayout {
            spacing: 12
            Layout.alignment: Qt.AlignTop
            enabled: cameraParameter.ctrlEnable
            objectName: "controls"
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                GroupBox {
                    title: qsTr("图像")
                    Layout.fillWidth: true
                    GridLayout {
                        columns: 2
                        Repeater {
                            model: root.imageFields
                            delegate: RowLayout {
                                Layout.columnSpan: 2
                                Label { text: modelData[1]; Layout.preferredWidth: Math.max(160, implicitWidth) }
                                NumberField { key: modelData[0]; target: modelData[2]; isInt: modelData[3] }
                            }
                        }
                        CheckBox {
                            objectName: "check_useCol"
                            text: qsTr("按Y方向标定")
                            checked: cameraParameter.useCol
                            onToggled: cameraParaManager.useCol = cameraParameter.useCol = checked
                        }
                        CheckBox {
                            objectName: "check_noCharacterCorrect"
                            text: qsTr("不打标直接标定")
                            checked: cameraParameter.noCharacterCorrect
                            onToggled: cameraParaManager.noCharacterCorrect = cameraParameter.noCharacterCorrect = checked
                        }
                        SlotButton { slot: "curPosX"; text: qsTr("X向比例") }
                        SlotButton { slot: "curPosY"; text: qsTr("Y向比例") }
                        SlotButton { slot: "kcrCali"; text: qsTr("自动标定比例") }
                    }
                }
                GroupBox {
                    title: qsTr("焦距")
                    Layout.fillWidth: true
                    GridLayout {
                        columns: 2
                        Repeater {
                            model: root.focusFields
                            delegate: RowLayout {
                                Layout.columnSpan: 2
                                Label { text: modelData[1]; Layout.preferredWidth: Math.max(160, implicitWidth) }
                                NumberField { key: modelData[0] }
                            }
                        }
                        SlotButton { slot: "readZFCC"; text: qsTr("读取相机焦距") }
                        SlotButton { slot: "moveToZFCC"; text: qsTr("到相机焦距") }
                        SlotButton { slot: "readHeadHeight"; text: qsTr("读取切割头焦距") }
                        SlotButton { slot: "moveToHeadHeight"; text: qsTr("到切割头焦距") }
                        SlotButton { slot: "readCutHeadHeight"; text: qsTr("读取切割头高度") }
                        SlotButton { slot: "moveToCutHeadHeight"; text: qsTr("到切割头高度") }
                    }
                }
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                GroupBox {
                    title: qsTr("相机偏移")
                    Layout.fillWidth: true
                    GridLayout {
                        columns: 2
                        Repeater {
                            model: root.offsetFields
                            delegate: RowLayout {
                                Layout.columnSpan: 2
                                Label { text: modelData[1]; Layout.preferredWidth: Math.max(160, implicitWidth) }
                                NumberField { key: modelData[0]; viewKey: modelData[2] }
                            }
                        }
                        SlotButton { slot: "getObscXY"; text: qsTr("获取偏移1") }
                        SlotButton { slot: "getObscXY2"; text: qsTr("获取偏移2") }
                        SlotButton { slot: "readIR"; text: qsTr("识别偏移1") }
                        SlotButton { slot: "readIR2"; text: qsTr("识别偏移2") }
                        SlotButton { slot: "moveToCCD"; text: qsTr("到相机1") }
                        SlotButton { slot: "moveToCCD2"; text: qsTr("到相机2") }
                        SlotButton { slot: "useCCD"; text: qsTr("绑定相机1") }
                        SlotButton { slot: "useCCD2"; text: qsTr("绑定相机2") }
                        SlotButton { slot: "autoGetObsc"; text: qsTr("自动获取偏移量") }
                        SlotButton { slot: "oneKeyCali"; text: qsTr("验证中心") }
                    }
                }
                GroupBox {
                    title: qsTr("测试图形")
                    Layout.fillWidth: true
                    GridLayout {
                        columns: 2
                        ComboBox {
                            objectName: "combo_testShape"
                            Layout.columnSpan: 2
                            model: [qsTr("方形"), qsTr("圆"), qsTr("十字架")]
                            currentIndex: cameraParameter.testShape
                            onActivated: cameraParaManager.testShape = cameraParameter.testShape = index
                        }
                        CheckBox {
                            objectName: "check_useFill"
                            Layout.columnSpan: 2
                            text: qsTr("填充")
                            checked: cameraParameter.useFill
                            onToggled: cameraParaManager.useFill = cameraParameter.useFill = checked
                        }
                        Repeater {
                            model: root.testFields
                            delegate: RowLayout {
                                Layout.columnSpan: 2
                                Label { text: modelData[1]; Layout.preferredWidth: Math.max(160, implicitWidth) }
                                NumberField { key: modelData[0]; target: "both" }
                            }
                        }
                        Button {
                            objectName: "button_startTest"
                            text: qsTr("开始")
                            enabled: cameraParameter.startEnable
                            onClicked: cameraParameter.startTest()
                        }
                        SlotButton { slot: "stopTest"; text: qsTr("停止") }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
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
                onClicked: root.save()
            }
        }
    }
}
