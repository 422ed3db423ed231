import QtQuick 2.15
import QtQuick.Controls 2.15

// Below the axes of the jog panels, for the Z axis: the board thickness
// taken from where the head stands over the board ("测厚度": the Z position
// less the head height), the head moved to its focus over a board of that
// thickness ("到焦点"), and the thickness itself. Without a Z axis in use
// neither can work.
Row {
    id: root
    objectName: "thicknessFocusRow"
    spacing: 6
    enabled: hardwareConfig.haveAxisZ && !globalParameter.noUseAxisZ

    // Every save of the configuration copies the manager over it: the
    // measured thickness goes into the manager as well, and the saved
    // configuration is stored with it at once (unsaved edits of an open
    // dialog are not).
    function measure() {
        processAction.getThicknessFocusOffset()
        if (userParaManager.focusOffset === userParaConfig.focusOffset)
            return
        userParaManager.focusOffset = userParaConfig.focusOffset
        userParaConfig.isSave = false
        preferences.saveUserParaConfig()
    }

    Button {
        objectName: "thicknessMeasureButton"
        // The jog buttons' width, or what an English caption needs.
        width: Math.max(80, implicitWidth)
        height: 32
        text: qsTr("测厚度")
        font.bold: true
        font.pixelSize: 15
        onClicked: root.measure()
    }
    Text {
        objectName: "thicknessLabel"
        width: 40
        height: 32
        text: (Math.round(userParaConfig.focusOffset * 1000) / 1000).toString()
        font.pixelSize: 13
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Button {
        objectName: "thicknessMoveButton"
        // The jog buttons' width, or what an English caption needs.
        width: Math.max(80, implicitWidth)
        height: 32
        text: qsTr("到焦点")
        font.bold: true
        font.pixelSize: 15
        onClicked: processAction.moveThicknessFocusOffse()
    }
}
