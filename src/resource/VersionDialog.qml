import QtQuick 2.15

// "版本": the program's, the card's and the libraries' version texts, as the
// cutter reads them when the entry is pressed.
Column {
    id: root
    objectName: "versionDialog"
    property string title: qsTr("版本")
    padding: 16
    spacing: 6

    readonly property var rows: [
        { key: "version", label: qsTr("软件版本") },
        { key: "copyright", label: qsTr("版权") },
        { key: "visionVer", label: qsTr("视觉版本") },
        { key: "rom", label: qsTr("板卡固件") },
        { key: "mcc", label: qsTr("板卡MCC") },
        { key: "pelcardVer", label: "Pelcard" },
        { key: "fly2DdllVer", label: "OrvFlyScan2D" }
    ]

    function textOf(name) {
        return typeof cutter !== "undefined" && cutter !== null && cutter[name] !== undefined
               ? String(cutter[name]) : ""
    }

    // Label and value columns, each as wide as its widest text.
    Grid {
        columns: 2
        rowSpacing: 6
        columnSpacing: 12
        Repeater {
            model: root.rows.length * 2
            Text {
                // Even cells are labels, odd ones the values.
                readonly property var row: root.rows[Math.floor(index / 2)]
                objectName: index % 2 === 0 ? "" : "version_" + row.key
                font.pixelSize: 14
                text: index % 2 === 0 ? row.label : root.textOf(row.key)
            }
        }
    }
}
