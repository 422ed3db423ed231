import QtQuick 2.15
import QtQuick.Controls 2.15

// A read-only value display; the font size follows the surrounding fontSize.
TextField {
    implicitWidth: 90
    implicitHeight: 32
    readOnly: true
    selectByMouse: true
    leftPadding: 5
    font.bold: true
    font.pixelSize: typeof fontSize !== "undefined" ? fontSize : 15
    opacity: enabled ? 1 : 0.7
}
