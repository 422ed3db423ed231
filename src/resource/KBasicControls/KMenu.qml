import QtQuick 2.15
import QtQuick.Controls 2.15

// The hook editor's menu: icon-less entries on white with a grey border.
Menu {
    id: root
    delegate: KMenuItem {
        hasIcon: false
    }
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 22
        color: "white"
        border.width: 1
        border.color: "grey"
    }
}
