import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import Varnok.Curse 1.0

// The power or frequency curve over speed of one layer: the curve view with
// its axes, grid and points, a point added by a double click on the curve and
// dragged within its neighbours, the curve's value under the mouse as a tool
// tip, and the curve files. The layer follows the layer dialog's tab.
Item {
    id: page
    objectName: "layerCurseEditor"
    implicitWidth: 760
    implicitHeight: 440

    // The layer dialog's tab: the curves follow its layer; the global page
    // (0) leaves them on the layer shown.
    property int layerIndex: 0
    onLayerIndexChanged: processParameter.layerCurrentIndex = layerIndex

    // Moves point index to the pixel (x, y), held inside the box its
    // neighbours span.
    function drag(index, x, y) {
        var limitX = KCurseView.screenXInLimit(x)
        var limitY = KCurseView.screenYInLimit(y)
        var w = KCurseView.screenToWorld(Qt.point(limitX !== 0 ? limitX : x, limitY !== 0 ? limitY : y))
        KCurseDataModel.actSetAt(index, w.x, w.y)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Item {
            id: plotArea
            objectName: "curseArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            Component.onCompleted: {
                KCurseView.parent = plotArea
                KCurseView.anchors.fill = plotArea
                KCurseView.update()
            }

            MouseArea {
                id: plotMouse
                objectName: "curseMouse"
                anchors.fill: parent
                z: 1
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton
                // The point being dragged, or -1.
                property int dragIndex: -1

                onPositionChanged: {
                    if (pressed && dragIndex >= 0)
                        page.drag(dragIndex, mouse.x, mouse.y)
                    else
                        KCurseView.mouseMove(Qt.point(mouse.x, mouse.y), pressed)
                }
                onPressed: {
                    var at = Qt.point(mouse.x, mouse.y)
                    KCurseView.mouseMove(at, true)
                    KCurseView.mousePress(at)
                    dragIndex = KCurseView.mouseOnPoint ? KCurseView.currentIndex : -1
                    // The point pressed is the one the buttons add after and delete.
                    if (dragIndex >= 0) {
                        KCurseDataModel.currentIndex = dragIndex
                        KCurseView.update()
                    }
                }
                onReleased: {
                    KCurseView.mouseRelease(Qt.point(mouse.x, mouse.y))
                    dragIndex = -1
                }
                onDoubleClicked: KCurseView.mouseDoubleClick(Qt.point(mouse.x, mouse.y))
            }

            ToolTip {
                objectName: "curseTip"
                parent: plotArea
                visible: plotMouse.containsMouse && KCurseView.mouseOnCurse
                text: KCurseView.tipToolStr
                x: Math.min(KCurseView.currentMousePos.x + 14, plotArea.width - width)
                y: Math.max(0, KCurseView.currentMousePos.y - height - 8)
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: false
            // 170, or what the longest caption needs.
            Layout.preferredWidth: Math.max(170, implicitWidth)
            Layout.maximumWidth: Layout.preferredWidth
            spacing: 4

            Label {
                objectName: "curseLayer"
                text: qsTr("图层%1").arg(KCurseManager.layerIndex)
                font.bold: true
            }
            RadioButton {
                objectName: "cursePower"
                text: qsTr("功率曲线")
                checked: !KCurseManager.freqOrPower
                onToggled: if (checked) KCurseManager.freqOrPower = false
            }
            RadioButton {
                objectName: "curseFreq"
                text: qsTr("频率曲线")
                checked: KCurseManager.freqOrPower
                onToggled: if (checked) KCurseManager.freqOrPower = true
            }
            CheckBox {
                objectName: "cursePercent"
                text: qsTr("按百分比显示")
                checked: !KCurseDataModel.isAbsShow
                onToggled: {
                    KCurseDataModel.isAbsShow = !checked
                    KCurseDataModel.upload()
                }
            }
            ComboBox {
                objectName: "curseShowType"
                Layout.fillWidth: true
                model: [qsTr("阶梯"), qsTr("直线"), qsTr("曲线")]
                currentIndex: KCurseDataModel.showType
                onActivated: {
                    KCurseDataModel.showType = index
                    KCurseDataModel.upload()
                }
            }
            Button {
                objectName: "curseAddButton"
                Layout.fillWidth: true
                text: qsTr("添加点")
                onClicked: KCurseDataModel.actBtnAdd()
            }
            Button {
                objectName: "curseDeleteButton"
                Layout.fillWidth: true
                text: qsTr("删除点")
                onClicked: KCurseDataModel.actDelete()
            }
            Button {
                objectName: "curseClearButton"
                Layout.fillWidth: true
                text: qsTr("清除曲线")
                onClicked: KCurseDataModel.actClear()
            }
            Label {
                Layout.topMargin: 8
                text: qsTr("曲线文件")
            }
            Button {
                objectName: "curseLoadOneButton"
                Layout.fillWidth: true
                text: qsTr("导入本层曲线")
                onClicked: actionDispatch.loadOneLayerCurse(KCurseManager.layerIndex)
            }
            Button {
                objectName: "curseSaveOneButton"
                Layout.fillWidth: true
                text: qsTr("导出本层曲线")
                onClicked: actionDispatch.saveOneLayerCurse(KCurseManager.layerIndex)
            }
            Button {
                objectName: "curseLoadAllButton"
                Layout.fillWidth: true
                text: qsTr("读取所有图层曲线")
                onClicked: actionDispatch.loadAllLayerCurse()
            }
            Button {
                objectName: "curseSaveAllButton"
                Layout.fillWidth: true
                text: qsTr("保存所有图层曲线")
                onClicked: {
                    KCurseDataModel.upload()
                    actionDispatch.saveAllLayerCurse()
                }
            }
        }
    }
}
