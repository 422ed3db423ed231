import QtQuick 2.15
import ".." as Family

// The hook editor's area: a checked area fills with the press colour.
Family.KBasicArea {
    checkedColor: pressColor
}
