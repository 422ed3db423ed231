import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "卷料自动化" of the simple coil machine: the material, the counts, the
// suction delays and the pull axis. Fields show capPara and write
// capParaManager, which capPara takes over on "保存"; showing or hiding the
// dialog on an idle machine reloads the stored group. The material area
// follows the drawing and the count.
Pane {
    id: root
    objectName: "capParaDialog"
    property string title: qsTr("卷料自动化")
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    function reload() {
        if (processAction.enableProcessBtnCtrl)
            preferences.capParaInit()
    }

    function save() {
        // A saved count starts over: all of it is still to cut.
        capParaManager.processCountResidue = capParaManager.processCount
        capPara.isSave = true
        capPara.saveSetup()
        capPara.getArea()
    }

    onVisibleChanged: reload()

    // The dialog belongs to the simple coil machine only.
    Connections {
        target: hardwareConfig
        function onAxisCtrlModeChanged() {
            if (hardwareConfig.axisCtrlMode !== 3)
                root.visible = false
        }
    }

    Connections {
        target: typeof drawingView !== "undefined" ? drawingView : null
        function onEntitiesCountChanged() { capPara.getArea() }
    }

    QtObject {
        id: pull
        property bool running: false

        // Held: a run to the positive limit until the release; else one step.
        function press() {
            if (capPara.continueMove) {
                running = true
                processAction.moveToPosLimitW()
                return
            }
            processAction.moveToStepW(Number(capPara.pullOutStep))
        }
        function release() {
            if (!running)
                return
            running = false
            processAction.stopMove(4)
        }
    }

    ColumnLayout {
        spacing: 8

        GridLayout {
            columns: 2
            columnSpacing: 16
            CapParaField { key: "coilWidth"; label: qsTr("材料宽度") }
            CapParaField { key: "rollArea"; label: qsTr("材料面积"); readOnly: true }
            CapParaField {
                key: "processCount"
                label: qsTr("加工数量")
                whole: true
                onEdited: capPara.getArea()
            }
            CapParaField { key: "processCountResidue"; label: qsTr("加工余量"); readOnly: true }
            CapParaField { key: "cylinderOnDelay"; label: qsTr("开吸附延时") }
            CapParaField { key: "cylinderOffDelay"; label: qsTr("关吸附延时") }
            CapParaCheck {
                key: "rotate"
                text: qsTr("旋转90度")
                // Both objects hold the toggle before the drawing is turned;
                // a refused turn switches capPara back, and the box follows it.
                onToggled: {
                    capParaManager.rotate = checked
                    capPara.rotate = checked
                    capPara.rotateFile2()
                    capPara.getArea()
                    checked = Qt.binding(function() { return capPara.rotate })
                }
            }
            CapParaCheck { key: "pullOutMatrial"; text: qsTr("有料检查") }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "openFileButton"
                text: qsTr("打开文件")
                onClicked: {
                    capPara.openFile()
                    capPara.getArea()
                }
            }
            Button {
                objectName: "pullAxisButton"
                text: qsTr("拉料轴控制")
                visible: !hardwareConfig.plcPullMatrial
                // Only a machine with the W pull axis has one to move.
                enabled: processAction.enableProcessBtnCtrl && hardwareConfig.haveAxisW
                onPressed: pull.press()
                onReleased: pull.release()
                onCanceled: pull.release()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("保存")
                onClicked: root.save()
            }
            Button {
                objectName: "exitButton"
                text: qsTr("退出")
                onClicked: root.visible = false
            }
        }
    }
}
