import QtQuick 2.15

// The status bar: run times, entity counts, the mouse position on the canvas,
// the located expansion and, at the right end, the platform position.
Rectangle {
    id: root
    objectName: "mainStatusBar"
    height: 30
    color: "#e8e8e8"

    readonly property bool showZ2: hardwareConfig.haveAxisZ2 || hardwareConfig.useDoubleHeadCut

    // Three decimals, as the main window rounds.
    function round(d) { return Math.round(d * 1000) / 1000 }

    component BarText: Text {
        height: 30
        font.bold: true
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 8
        // A narrow window cuts the texts short instead of writing them over
        // the platform position.
        anchors.right: positions.left
        clip: true
        spacing: 6
        BarText { objectName: "processTimes"; text: qsTr("单次用时:") + processAction.processTimes + "," }
        BarText { objectName: "totalProcessTimes"; text: qsTr("总用时:") + processAction.totalProcessTimes }
        BarText { text: "|" }
        BarText { objectName: "entitiesCount"; text: qsTr("总数:") + drawingView.entitiesCount + "," }
        BarText { objectName: "selectedCount"; text: qsTr("已选:") + drawingView.selectedCount }
        BarText {
            objectName: "mousePosition"
            text: root.round(actionDispatch.worldMousePosition.x) + " | "
                  + root.round(actionDispatch.worldMousePosition.y)
        }
        BarText {
            objectName: "expansion"
            text: qsTr("涨缩:X:") + markLocatorAction.expansionX + "%," + "Y:" + markLocatorAction.expansionY + "%"
        }
    }

    Row {
        id: positions
        objectName: "positionBlock"
        anchors.right: parent.right
        width: root.showZ2 ? 408 : 306
        height: 30
        leftPadding: 12
        spacing: 12

        Repeater {
            model: [["X:", "posX"], ["Y:", "posY"], ["Z:", "posZ"], ["Z2:", "posZ2"]]
            delegate: Row {
                objectName: modelData[1]
                visible: index < 3 || root.showZ2
                width: 90
                height: 30
                spacing: 4
                BarText { text: modelData[0] }
                BarText {
                    objectName: modelData[1] + "Value"
                    text: root.round([motionControlManager.currentX, motionControlManager.currentY,
                                      motionControlManager.currentZ, motionControlManager.currentZ2][index])
                }
            }
        }
    }
}
