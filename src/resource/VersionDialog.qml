import QtQuick 2.15

// "版本": the program's, the card's and the libraries' version texts, as the
// cutter reads them when the entry is pressed.
Column {
    id: root
    objectName: "versionDialog"
    property string title: qsTr("版本")
    padding: 16
    spacing: 6

    function textOf(name) {
        return typeof cutter !== "undefined" && cutter !== null && cutter[name] !== undefined
               ? String(cutter[name]) : ""
    }

    Repeater {
        model: [
            { key: "version", label: qsTr("软件版本") },
            { key: "copyright", label: qsTr("版权") },
            { key: "visionVer", label: qsTr("视觉版本") },
            { key: "rom", label: qsTr("板卡固件") },
            { key: "mcc", label: qsTr("板卡MCC") },
            { key: "pelcardVer", label: "Pelcard" },
            { key: "fly2DdllVer", label: "OrvFlyScan2D" }
        ]
        delegate: Row {
            spacing: 8
            Text {
                width: 120
                font.pixelSize: 14
                text: modelData.label
            }
            Text {
                objectName: "version_" + modelData.key
                font.pixelSize: 14
                text: root.textOf(modelData.key)
            }
        }
    }
}
