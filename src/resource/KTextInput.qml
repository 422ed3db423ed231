import QtQuick 2.15
import QtQuick.Controls 2.15

// A free text entry.
ComboBox {
    implicitWidth: 80
    implicitHeight: 25
    editable: true
    font.bold: true
    font.pixelSize: 15
    opacity: enabled ? 1 : 0.7
    indicator: Item {}

    onDisplayTextChanged: editText = displayText
}
