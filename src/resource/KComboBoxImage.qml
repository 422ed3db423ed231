import QtQuick 2.15
import QtQuick.Controls 2.15

// The layer chooser: every entry shows the colour square of its layer.
ComboBox {
    id: root
    property real popupHeight: 164

    function layerColor(i) {
        if (typeof actionDispatch === "undefined" || !actionDispatch || !actionDispatch.layerColor)
            return "transparent"
        var colors = actionDispatch.layerColor
        return i >= 0 && i < colors.length ? colors[i] : "transparent"
    }

    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7

    contentItem: Row {
        leftPadding: 6
        spacing: 6
        Rectangle {
            objectName: "currentSquare"
            anchors.verticalCenter: parent.verticalCenter
            width: root.height / 2
            height: root.height / 2
            color: root.layerColor(root.currentIndex)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.displayText
            font: root.font
            color: root.enabled ? "black" : "grey"
        }
    }

    delegate: ItemDelegate {
        objectName: "layerEntry" + index
        width: root.width
        height: root.height
        highlighted: root.highlightedIndex === index
        contentItem: Row {
            spacing: 6
            Rectangle {
                objectName: "layerSquare"
                anchors.verticalCenter: parent.verticalCenter
                width: root.height / 2
                height: root.height / 2
                color: root.layerColor(index)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.textRole ? (Array.isArray(root.model) ? modelData[root.textRole] : model[root.textRole])
                                    : modelData
                font: root.font
            }
        }
    }

    indicator: Canvas {
        objectName: "indicator"
        width: 12
        height: 8
        x: root.width - width - 10
        y: (root.height - height) / 2
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = "grey"
            ctx.beginPath()
            ctx.moveTo(0, 0)
            ctx.lineTo(width, 0)
            ctx.lineTo(width / 2, height)
            ctx.closePath()
            ctx.fill()
        }
    }

    popup: Popup {
        objectName: "layerPopup"
        y: root.height
        width: root.width
        height: root.popupHeight
        padding: 1
        contentItem: ListView {
            objectName: "layerList"
            clip: true
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: "white"
            border.color: "grey"
        }
    }
}
