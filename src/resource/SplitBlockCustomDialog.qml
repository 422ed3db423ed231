import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "自定义分块": the X and Y boundaries of a custom split, collected from
// selected lines or from the pre-split lines of layer 12. The lists live
// here; the back-end asks for them and hands new entries through its
// signals, which are answered before they return.
Pane {
    id: root
    objectName: "splitBlockCustomDialog"

    readonly property string title: qsTr("自定义分块")
    signal closeRequested()

    function number(text) {
        var t = String(text).trim()
        var v = Number(t)
        return t === "" || !isFinite(v) ? undefined : v
    }
    function indexOf(model, text) {
        for (var i = 0; i < model.count; ++i)
            if (model.get(i).text === text)
                return i
        return -1
    }
    // Adds text unless it is there, and makes it the current entry.
    function add(model, box, text) {
        var at = indexOf(model, text)
        if (at < 0) {
            model.append({ "text": text })
            at = model.count - 1
        }
        box.currentIndex = at
    }
    function values(model) {
        var out = []
        for (var i = 0; i < model.count; ++i)
            out.push(Number(model.get(i).text))
        return out
    }
    function clearX() { xModel.clear() }
    function clearY() { yModel.clear() }
    function moveSelected(dx, dy) {
        if (dx !== undefined && dy !== undefined)
            actionDispatch.tanslateSelected(dx, dy)
    }

    ListModel { id: xModel; onCountChanged: splitBlockCustom.comboSizeX = count }
    ListModel { id: yModel; onCountChanged: splitBlockCustom.comboSizeY = count }

    Connections {
        target: splitBlockCustom
        function onAddX(boundaryX) { root.add(xModel, xBox, boundaryX) }
        function onAddY(boundaryY) { root.add(yModel, yBox, boundaryY) }
        function onGetComboX() { splitBlockCustom.comboXText = root.values(xModel) }
        function onGetComboY() { splitBlockCustom.comboYText = root.values(yModel) }
        function onResetXY() { root.clearX(); root.clearY() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        GridLayout {
            columns: 5
            Label { text: qsTr("X边界:") }
            ComboBox {
                id: xBox
                objectName: "combo_boundaryX"
                implicitWidth: 120
                model: xModel
                textRole: "text"
            }
            Button { objectName: "button_getAddX"; text: qsTr("X获取添加"); onClicked: splitBlockCustom.getAddX() }
            Button { objectName: "button_resetX"; text: qsTr("重置"); onClicked: root.clearX() }
            RowLayout {
                TextField { id: moveX; objectName: "field_moveX"; implicitWidth: 70; selectByMouse: true; text: "0" }
                Button {
                    objectName: "button_moveX"
                    text: qsTr("X移动")
                    onClicked: root.moveSelected(root.number(moveX.text), 0)
                }
            }

            Label { text: qsTr("Y边界:") }
            ComboBox {
                id: yBox
                objectName: "combo_boundaryY"
                implicitWidth: 120
                model: yModel
                textRole: "text"
            }
            Button { objectName: "button_getAddY"; text: qsTr("Y获取添加"); onClicked: splitBlockCustom.getAddY() }
            Button { objectName: "button_resetY"; text: qsTr("重置"); onClicked: root.clearY() }
            RowLayout {
                TextField { id: moveY; objectName: "field_moveY"; implicitWidth: 70; selectByMouse: true; text: "0" }
                Button {
                    objectName: "button_moveY"
                    text: qsTr("Y移动")
                    onClicked: root.moveSelected(0, root.number(moveY.text))
                }
            }
        }
        GridLayout {
            columns: 2
            Label { text: qsTr("块与块重叠:") }
            TextField {
                objectName: "field_blockOverlap"
                selectByMouse: true
                text: String(splitBlockCustom.blockOverlap)
                onTextEdited: {
                    var v = root.number(text)
                    if (v !== undefined)
                        splitBlockCustom.blockOverlap = v
                }
            }
            Label { text: qsTr("左右余量:") }
            TextField {
                objectName: "field_leftAndRightOffset"
                readOnly: true
                text: String(splitBlockCustom.leftAndRightOffset)
            }
            Label { text: qsTr("上下余量:") }
            TextField {
                objectName: "field_topAndBottomOffset"
                readOnly: true
                text: String(splitBlockCustom.topAndBottomOffset)
            }
            Label { text: qsTr("分块排序:") }
            CutOrderComboBox {
                id: orderBox
                // No save follows here: the choice goes to the configuration at once.
                Connections {
                    target: orderBox
                    function onActivated(index) { userParaConfig.cutOrder = index }
                }
            }
        }
        Label {
            objectName: "customSplitNote"
            text: qsTr("注：第12层为预分块线，切割孔不能有第12层！")
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button { objectName: "button_preSplit"; text: qsTr("预分块"); onClicked: splitBlockCustom.preSplitBlock() }
            Button {
                objectName: "button_getSplitLine"
                text: qsTr("获取分块线")
                onClicked: splitBlockCustom.getSplitLine()
            }
            Button {
                objectName: "button_customSplit"
                text: qsTr("分块")
                onClicked: {
                    markLocatorAction.resetData()
                    splitBlockCustom.splitBlock()
                    root.visible = false
                    root.closeRequested()
                }
            }
            Button {
                objectName: "button_customUndoSplit"
                text: qsTr("撤销分块")
                onClicked: splitBlock.undoSplitBlock()
            }
            Button {
                objectName: "button_customClose"
                text: qsTr("关闭")
                onClicked: { root.visible = false; root.closeRequested() }
            }
        }
    }
}
