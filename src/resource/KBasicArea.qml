import QtQuick 2.15

// An area that lights up under the mouse. With mouseThrough the presses are
// only watched, so the items below receive them as well.
Rectangle {
    id: root
    property bool enableMouseInput: true
    property bool enableGradient: true
    property color defaultColor: "#EEEEEE"
    property color mouseInColor: "#F2EA0C"
    property color pressColor: "#CFB053"
    property bool mouseThrough: true
    property bool checked: false
    // The hook editor's set fills a checked area with pressColor.
    property color checkedColor: mouseInColor

    readonly property bool hovered: hoverArea.containsMouse
    readonly property bool isPressed: d.pressed
    readonly property color stateColor: checked ? checkedColor
                                        : d.pressed ? pressColor
                                        : hovered ? mouseInColor : defaultColor

    signal entered()
    signal exited()
    signal pressed()
    signal released()

    color: "transparent"
    border.width: 1
    border.color: (checked || d.pressed || hovered) ? pressColor : defaultColor

    QtObject {
        id: d
        property bool pressed: false

        function press() {
            if (!root.enableMouseInput)
                return
            pressed = true
            root.pressed()
        }
        function release() {
            if (!pressed)
                return
            pressed = false
            root.released()
        }
    }

    Canvas {
        id: fill
        anchors.fill: parent
        anchors.margins: 2
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            if (width <= 0 || height <= 0)
                return
            if (root.enableGradient) {
                var g = ctx.createLinearGradient(0, 0, width, height)
                g.addColorStop(0, root.defaultColor)
                g.addColorStop(1, root.stateColor)
                ctx.fillStyle = g
            } else {
                ctx.fillStyle = root.stateColor
            }
            var r = Math.max(0, Math.min(root.radius - 1, width / 2, height / 2))
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, r, r)
            ctx.fill()
        }
    }

    onStateColorChanged: fill.requestPaint()
    onDefaultColorChanged: fill.requestPaint()
    onEnableGradientChanged: fill.requestPaint()
    onRadiusChanged: fill.requestPaint()

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        enabled: root.enableMouseInput
        hoverEnabled: true
        acceptedButtons: root.mouseThrough ? Qt.NoButton : Qt.LeftButton
        onEntered: root.entered()
        onExited: {
            // Leaving the area also ends the pressed state.
            d.pressed = false
            root.exited()
        }
        onPressed: d.press()
        onReleased: d.release()
        onCanceled: d.pressed = false
    }

    PointHandler {
        enabled: root.enableMouseInput && root.mouseThrough
        acceptedButtons: Qt.LeftButton
        onActiveChanged: active ? d.press() : d.release()
    }

    onEnableMouseInputChanged: if (!enableMouseInput) d.pressed = false
}
