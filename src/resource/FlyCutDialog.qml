import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The one-axis flying page: the ten stored values of flyCutPara and the eight
// further values that only flyCutParaManager holds, edited into the manager
// once the operator password unlocked them.
Pane {
    id: root
    objectName: "flyCutDialog"
    enabled: processAction.enableProcessBtnCtrl

    // key, label, unit, integer
    readonly property var numbers: [
        ["flyDist", qsTr("飞行距离:"), "mm", false],
        ["flyProcVelMaxX", qsTr("X轴最大飞行加工速度:"), "mm/s", false],
        ["flyProcVelMaxY", qsTr("Y轴最大飞行加工速度:"), "mm/s", false],
        ["flyJumpVelX", qsTr("X轴空跑飞行速度:"), "mm/s", false],
        ["flyJumpVelY", qsTr("Y轴空跑飞行速度:"), "mm/s", false],
        ["galvoFollowTimeUs", qsTr("振镜跟随时间:"), "us", true],
        ["flySegDrillTimeRest", qsTr("飞行段钻孔时间余量系数:"), "", false]
    ]
    // Shown from the manager: nothing copies them to flyCutPara.
    readonly property var managerNumbers: [
        ["mainBowBandLen", qsTr("主条带宽度:"), "mm"],
        ["minorBowBandLen", qsTr("次条带宽度:"), "mm"],
        ["flyVelCompThreshold", qsTr("飞行速度补偿阈值:"), "mm/s"],
        ["flyVelCompFactor", qsTr("飞行速度补偿系数:"), ""],
        ["flyAccVelAreaDistX", qsTr("X轴加速区距离:"), "mm"],
        ["flyDecVelAreaDistX", qsTr("X轴减速区距离:"), "mm"],
        ["flyAccVelAreaDistY", qsTr("Y轴加速区距离:"), "mm"],
        ["flyDecVelAreaDistY", qsTr("Y轴减速区距离:"), "mm"]
    ]
    readonly property var switches: [
        ["useSpotMoveFly", qsTr("使用点位运动飞行")],
        ["blockMoveOrderXOrYPrior", qsTr("X方向飞行")],
        ["useTurnCnt", qsTr("使用轮流次数切割")]
    ]
    readonly property color labelColor: flyCutPara.enableBtnCtrl ? "black" : "grey"

    // The flying window was hidden: unsaved edits go, the fields lock again.
    function closeHandling() {
        preferences.flyParaInit()
        passwordWindow.close()
        flyCutPara.enableBtnCtrl = false
    }

    PasswordWindow {
        id: passwordWindow
        width: 243
        height: 122
        placeholderText: qsTr("请输入密码")
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onAccepted: flyCutPara.enableBtnCtrl = true
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        GridLayout {
            columns: 4
            columnSpacing: 12
            rowSpacing: 8

            Repeater {
                model: root.numbers
                Label {
                    Layout.row: Math.floor(index / 2)
                    Layout.column: (index % 2) * 2
                    text: modelData[1]
                    color: root.labelColor
                }
            }
            Repeater {
                model: root.numbers
                RowLayout {
                    Layout.row: Math.floor(index / 2)
                    Layout.column: (index % 2) * 2 + 1
                    TextField {
                        objectName: "field_" + modelData[0]
                        Layout.preferredWidth: 100
                        selectByMouse: true
                        enabled: flyCutPara.enableBtnCtrl
                        text: flyCutPara[modelData[0]]
                        onTextEdited: {
                            var value = modelData[3] ? parseInt(text) : parseFloat(text)
                            if (!isNaN(value))
                                flyCutParaManager[modelData[0]] = value
                        }
                    }
                    Label {
                        text: modelData[2]
                        color: root.labelColor
                        Layout.preferredWidth: Math.max(36, implicitWidth)
                    }
                }
            }
            Repeater {
                model: root.switches
                CheckBox {
                    readonly property int cell: root.numbers.length + index
                    objectName: "check_" + modelData[0]
                    Layout.row: Math.floor(cell / 2)
                    Layout.column: (cell % 2) * 2
                    Layout.columnSpan: 2
                    text: modelData[1]
                    enabled: flyCutPara.enableBtnCtrl
                    checked: flyCutPara[modelData[0]]
                    onClicked: flyCutParaManager[modelData[0]] = checked
                }
            }
            Repeater {
                model: root.managerNumbers
                Label {
                    readonly property int cell: root.numbers.length + root.switches.length + index
                    Layout.row: Math.floor(cell / 2)
                    Layout.column: (cell % 2) * 2
                    text: modelData[1]
                    color: root.labelColor
                }
            }
            Repeater {
                model: root.managerNumbers
                RowLayout {
                    readonly property int cell: root.numbers.length + root.switches.length + index
                    Layout.row: Math.floor(cell / 2)
                    Layout.column: (cell % 2) * 2 + 1
                    TextField {
                        // The field edits the value it shows: while typed in,
                        // its text stays as typed.
                        readonly property real stored: flyCutParaManager[modelData[0]]
                        objectName: "field_" + modelData[0]
                        Layout.preferredWidth: 100
                        selectByMouse: true
                        enabled: flyCutPara.enableBtnCtrl
                        Component.onCompleted: text = stored
                        onStoredChanged: if (!activeFocus) text = stored
                        onEditingFinished: text = stored
                        onTextEdited: {
                            var value = parseFloat(text)
                            if (!isNaN(value))
                                flyCutParaManager[modelData[0]] = value
                        }
                    }
                    Label {
                        text: modelData[2]
                        color: root.labelColor
                        Layout.preferredWidth: Math.max(36, implicitWidth)
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "flyPasswordButton"
            text: qsTr("密码")
            onClicked: passwordWindow.open()
        }
    }
}
