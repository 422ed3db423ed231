import QtQuick 2.15
import QtQuick.Controls 2.15

// A time of day "hh:mm:ss"; the cursor picks the hour, minute or second that
// the arrow buttons step, with carry into the next part.
TextField {
    id: root
    text: "00:00:00"
    readOnly: true
    leftPadding: 5
    rightPadding: 22
    implicitWidth: 100
    implicitHeight: 33
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7

    // Start of the selected part: 0 hour, 3 minute, 6 second.
    function selectedPart() {
        var p = cursorPosition
        return p <= 2 ? 0 : p <= 5 ? 3 : 6
    }

    function step(delta) {
        var m = /^(\d{1,2}):(\d{1,2}):(\d{1,2})$/.exec(text)
        var secs = m ? (+m[1]) * 3600 + (+m[2]) * 60 + (+m[3]) : 0
        var part = selectedPart()
        var unit = part === 0 ? 3600 : part === 3 ? 60 : 1
        // Seconds of the day, so a daylight saving change cannot skip an hour.
        secs = ((secs + delta * unit) % 86400 + 86400) % 86400
        var pad = function (n) { return (n < 10 ? "0" : "") + n }
        text = pad(Math.floor(secs / 3600)) + ":" + pad(Math.floor(secs / 60) % 60) + ":" + pad(secs % 60)
        select(part, part + 2)
    }

    Column {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Button {
            objectName: "upButton"
            width: 20
            height: 16.5
            text: "▲"
            padding: 0
            font.pixelSize: 9
            focusPolicy: Qt.NoFocus
            enabled: root.enabled
            onClicked: root.step(1)
        }
        Button {
            objectName: "downButton"
            width: 20
            height: 16.5
            text: "▼"
            padding: 0
            font.pixelSize: 9
            focusPolicy: Qt.NoFocus
            enabled: root.enabled
            onClicked: root.step(-1)
        }
    }
}
