import QtQuick 2.15
import QtQuick.Controls 2.15

// The standard dialog button.
Button {
    // At least 80, wider where a caption (an English one) needs it.
    implicitWidth: Math.max(80, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 25
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7
}
