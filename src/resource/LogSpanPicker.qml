import QtQuick 2.15
import QtQuick.Controls 2.15

// One end of a time span: a caption, a day picked in a calendar and a time of
// day, joined as "yyyy-MM-dd hh:mm:ss".
Row {
    id: root
    property string caption: ""
    property alias date: calendar.selectedDate
    property alias time: timeEdit.text
    readonly property string text: Qt.formatDate(calendar.selectedDate, "yyyy-MM-dd") + " " + timeEdit.text
    spacing: 6

    Text {
        objectName: "caption"
        anchors.verticalCenter: parent.verticalCenter
        text: root.caption
        font.bold: true
        font.pixelSize: 15
    }

    KButton {
        id: dateButton
        objectName: "dateButton"
        width: 112
        height: 33
        text: Qt.formatDate(calendar.selectedDate, "yyyy-MM-dd")
        onClicked: calendarPopup.open()

        Popup {
            id: calendarPopup
            objectName: "calendarPopup"
            y: dateButton.height
            padding: 0
            KCalendar {
                id: calendar
                objectName: "calendar"
                onClicked: calendarPopup.close()
            }
        }
    }

    KTimeEdit {
        id: timeEdit
        objectName: "timeEdit"
    }
}
