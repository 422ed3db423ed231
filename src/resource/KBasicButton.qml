import QtQuick 2.15

// The ribbon's icon button: a 30 x 30 icon with the text below it, or both
// side by side with isColumn.
KBasicArea {
    id: root
    property string text: ""
    property url imgSrc: "./pic/button.bmp"
    property bool isColumn: false
    property int fontSize: 15
    property bool hasText: true
    property bool hasIcon: true
    // The caption's natural width at fontSize.
    readonly property real textImplicitWidth: label.implicitWidth

    signal clicked()

    defaultColor: "transparent"
    radius: 4
    implicitWidth: 80
    implicitHeight: 64

    // Top of the icon with the text below it, the pair centred vertically.
    readonly property real stackTop: Math.max(0, (height - icon.height - 5 - label.implicitHeight) / 2)

    onReleased: root.clicked()

    Image {
        id: icon
        objectName: "icon"
        visible: root.hasIcon
        width: 30
        height: 30
        source: root.hasIcon ? root.imgSrc : ""
        // Faded with the grey text, so a disabled button reads as one.
        opacity: root.enabled ? 1 : 0.45
        fillMode: Image.PreserveAspectFit
        x: root.isColumn ? 10 : (root.width - width) / 2
        y: root.isColumn || !root.hasText ? (root.height - height) / 2 : root.stackTop
    }

    Text {
        id: label
        objectName: "label"
        visible: root.hasText
        text: root.text
        font.bold: true
        font.pixelSize: root.fontSize
        // Beside the icon a caption longer than the button (an English one)
        // is set smaller rather than run into the next button.
        width: root.isColumn ? Math.max(0, Math.min(implicitWidth, root.width - x - 2)) : implicitWidth
        fontSizeMode: root.isColumn ? Text.HorizontalFit : Text.FixedSize
        minimumPixelSize: 10
        color: root.enabled ? "black" : "grey"
        x: root.isColumn ? (root.hasIcon ? icon.x + icon.width + 10 : 10) : (root.width - width) / 2
        y: root.isColumn ? (root.height - height) / 2
                         : (root.hasIcon ? icon.y + icon.height + 5 : root.stackTop)
    }
}
