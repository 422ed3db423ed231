import QtQuick 2.15
import QtQuick.Controls 2.15

// A list choice as wide as its longest entry (and at least minimumWidth), so
// no entry is cut in either language. Entries are the texts of a list model.
ComboBox {
    id: control
    property real minimumWidth: 0

    FontMetrics {
        id: entryMetrics
        font: control.font
    }

    readonly property real widestEntry: {
        var entries = control.model
        var count = entries !== null && entries !== undefined && entries.length !== undefined ? entries.length : 0
        var widest = 0
        for (var i = 0; i < count; ++i)
            widest = Math.max(widest, entryMetrics.advanceWidth(String(entries[i])))
        return widest
    }

    // As Qt's own size for the shown entry, taken for the longest one; the
    // entry's field keeps paddings of its own inside the control's.
    implicitWidth: Math.max(minimumWidth,
                            Math.ceil(widestEntry) + 1 + leftPadding + rightPadding
                            + (contentItem ? contentItem.leftPadding + contentItem.rightPadding : 0))
}
