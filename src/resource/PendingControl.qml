import QtQuick 2.15
import QtQuick.Controls 2.15

// A control whose action is still to come: shown disabled, and its tooltip
// says why (a disabled control takes no hover, the area over it does). The
// one child is the control; this item makes it fill itself, and its
// objectName with "_hover" names the hover area.
Item {
    id: pending
    property string reason: qsTr("此功能尚未提供")
    readonly property Item control: {
        for (var i = 0; i < children.length; ++i)
            if (children[i] !== hover)
                return children[i]
        return null
    }
    implicitWidth: control ? control.implicitWidth : 0
    implicitHeight: control ? control.implicitHeight : 0
    onControlChanged: if (control) control.anchors.fill = pending

    Binding {
        target: pending.control
        when: pending.control !== null
        property: "enabled"
        value: false
    }
    MouseArea {
        id: hover
        objectName: pending.control ? pending.control.objectName + "_hover" : ""
        z: 1
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    ToolTip.visible: hover.containsMouse
    ToolTip.delay: 400
    ToolTip.text: reason
}
