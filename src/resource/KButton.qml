import QtQuick 2.15
import QtQuick.Controls 2.15

// The standard dialog button.
Button {
    implicitWidth: 80
    implicitHeight: 25
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7
}
