import QtQuick 2.15
import QtQuick.Controls 2.15

// One read-only, selectable, word-wrapped message view of the message area.
ScrollView {
    id: root
    property alias view: area
    property alias textColor: area.color
    property string viewName: ""
    clip: true

    TextArea {
        id: area
        objectName: root.viewName
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.pixelSize: 15
        background: Rectangle { color: "white"; border.color: "#c0c0c0" }
    }
}
