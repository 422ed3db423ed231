import QtQuick 2.15
import QtQuick.Controls 1.4 as QQC1
import QtQuick.Controls.Styles 1.4 as QQC1Styles

// A date picker on the classic calendar, drawn dark with blue hover and selection.
QQC1.Calendar {
    id: root
    implicitWidth: 7 * 32
    implicitHeight: 42 + 6 * 32 + 40

    style: QQC1Styles.CalendarStyle {
        gridVisible: false

        dayOfWeekDelegate: Rectangle {
            color: "#555"
            implicitHeight: 42
            Text {
                anchors.centerIn: parent
                text: control.__locale.dayName(styleData.dayOfWeek, Locale.ShortFormat)
                color: "white"
                font.bold: true
                font.pixelSize: 15
            }
        }

        dayDelegate: Rectangle {
            implicitWidth: 32
            implicitHeight: 32
            color: styleData.hovered || styleData.selected ? "#50A0FF"
                   : styleData.visibleMonth ? "grey" : "#666"

            Text {
                anchors.centerIn: parent
                text: styleData.date.getDate()
                color: styleData.valid ? "white" : "grey"
                font.bold: true
                font.pixelSize: 15
            }
            Rectangle {
                width: 1
                height: parent.height
                anchors.right: parent.right
                color: "#555"
            }
            Rectangle {
                width: parent.width
                height: 1
                anchors.bottom: parent.bottom
                color: "#555"
            }
        }
    }
}
