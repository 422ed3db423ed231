import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// "参数作图": the shape to draw by numbers; a pick closes the chooser and
// opens that shape's dialog. A shape added to a split job would stand outside
// its blocks, so block mode refuses it as the drawing buttons do.
Pane {
    id: root
    objectName: "drawDataDialog"
    readonly property string title: qsTr("参数作图")
    font.pixelSize: 13
    contentWidth: shapeGrid.implicitWidth
    contentHeight: shapeGrid.implicitHeight

    // name, caption (the dialog's own title), dialog document
    readonly property var shapes: [
        ["line", qsTr("直线"), "DrawLineDialog.qml"],
        ["arc", qsTr("圆弧"), "DrawArcDialog.qml"],
        ["circle", qsTr("圆"), "DrawCircularDialog.qml"],
        ["ellipse", qsTr("椭圆"), "DrawEllipseDialog.qml"],
        ["rect", qsTr("矩形"), "DrawRectangleDialog.qml"],
        ["polygon", qsTr("正多边形"), "DrawPolygonDialog.qml"]
    ]

    // The shape's dialog, created on its first pick; null for an unknown name.
    function shapeDialog(name) {
        for (var i = 0; i < shapes.length; ++i) {
            if (shapes[i][0] === name) {
                var loader = shapeLoaders.itemAt(i)
                loader.active = true
                return loader.item
            }
        }
        return null
    }

    function pick(name) {
        if (dataModelManger.splitBlockModel()) {
            messageBox.qmlWarning(qsTr("块模式下不可编辑！"))
            return
        }
        var dialog = shapeDialog(name)
        if (dialog === null)
            return
        actionDispatch.currentOperation = "select"
        root.visible = false
        dialog.openWindow()
    }

    Grid {
        id: shapeGrid
        anchors.centerIn: parent
        columns: 3
        spacing: 6
        Repeater {
            model: root.shapes
            KBasicButton {
                objectName: "drawData_" + modelData[0]
                width: Math.max(80, Math.ceil(textImplicitWidth) + 12)
                height: 64
                fontSize: 13
                imgSrc: "pic/ribbon/draw_" + modelData[0] + ".svg"
                text: modelData[1]
                onClicked: root.pick(modelData[0])
            }
        }
    }

    // The six dialogs are windows of their own.
    Item {
        visible: false
        Repeater {
            id: shapeLoaders
            model: root.shapes
            Loader {
                objectName: "drawDataLoader_" + modelData[0]
                active: false
                source: modelData[2]
            }
        }
    }
}
