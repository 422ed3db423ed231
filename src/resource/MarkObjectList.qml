import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The object list of the marking screens: processing order number and kind of
// every entity but the block frames, the selected ones highlighted. A click
// selects the row's entity; the buttons move the current row in the
// processing order.
Item {
    id: list
    objectName: "markObjectList"
    implicitWidth: 220
    implicitHeight: 320

    // The row last clicked, 1-based; 0 for none.
    property int currentRow: 0

    Connections {
        target: drawingView
        function onEntitiesCountChanged() { markAction.getSortedProperty() }
    }

    function move(kind) {
        if (currentRow < 1)
            return
        var rows = markAction.modelEntities
        if (kind === "top") {
            markAction.orderMoveTop(currentRow)
            currentRow = 1
        } else if (kind === "up") {
            markAction.orderMoveUp(currentRow)
            currentRow = Math.max(1, currentRow - 1)
        } else if (kind === "down") {
            markAction.orderMoveDown(currentRow)
            currentRow = Math.min(rows, currentRow + 1)
        } else if (kind === "bottom") {
            markAction.orderMoveBottom(currentRow)
            currentRow = rows
        }
        markAction.orderSetSelected(currentRow)
        markAction.getSortedProperty()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 4

        ListView {
            id: rowsView
            objectName: "markObjectRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: markAction.modelEntities
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                objectName: "markObjectRow" + (index + 1)
                width: rowsView.width
                height: 24
                readonly property var selects: markAction.orderSelect
                color: selects && index < selects.length && selects[index] ? "#CFB053" : (index % 2 ? "#f4f4f4" : "#ffffff")
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    leftPadding: 6
                    Text { width: 60; text: String(index + 1) }
                    Text {
                        text: {
                            var types = markAction.orderType
                            return types && index < types.length ? types[index] : ""
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        list.currentRow = index + 1
                        markAction.orderSetSelected(index + 1)
                        markAction.getSortedProperty()
                    }
                }
            }
        }
        RowLayout {
            Button { objectName: "markOrderTop"; text: qsTr("置顶"); onClicked: list.move("top") }
            Button { objectName: "markOrderUp"; text: qsTr("上移"); onClicked: list.move("up") }
            Button { objectName: "markOrderDown"; text: qsTr("下移"); onClicked: list.move("down") }
            Button { objectName: "markOrderBottom"; text: qsTr("置底"); onClicked: list.move("bottom") }
        }
    }
}
