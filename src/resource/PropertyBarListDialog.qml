import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The left region of the marking screens: the object list above the object
// property panel.
Item {
    id: region
    objectName: "propertyBarList"
    clip: true

    ColumnLayout {
        anchors.fill: parent
        spacing: 2
        MarkObjectList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 160
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(panel.implicitHeight, region.height * 0.6)
            contentWidth: availableWidth
            MarkPropertyPanel {
                id: panel
                width: parent ? parent.width : implicitWidth
            }
        }
    }
}
