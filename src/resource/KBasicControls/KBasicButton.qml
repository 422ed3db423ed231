import QtQuick 2.15

// The hook editor's button: icon and text in a grid at their natural size,
// with an optional menu triangle after the text.
KBasicArea {
    id: root
    property string text: qsTr("测试")
    property url imgSrc: "../pic/test.bmp"
    property bool isColumn: true
    property bool hasMenuIcon: false
    property bool hasText: true
    property bool hasIcon: true
    property int fontSize: 14
    property real topPadding: isColumn ? 8 : 6
    property real leftPadding: isColumn ? 8 : 6
    property real bottomPadding: isColumn ? (hasMenuIcon ? 9 : 18) : 6
    property real rightPadding: isColumn ? 9 : 6
    property real imgTextPadding: isColumn ? 15 : 6

    signal clicked()

    defaultColor: "white"
    implicitWidth: grid.implicitWidth + leftPadding + rightPadding
    implicitHeight: grid.implicitHeight + topPadding + bottomPadding

    onReleased: root.clicked()

    Grid {
        id: grid
        x: root.leftPadding
        y: root.topPadding
        columns: root.isColumn ? 3 : 1
        spacing: root.imgTextPadding
        horizontalItemAlignment: Grid.AlignHCenter
        verticalItemAlignment: Grid.AlignVCenter

        Image {
            objectName: "icon"
            visible: root.hasIcon
            source: root.hasIcon ? root.imgSrc : ""
        }
        Text {
            objectName: "label"
            visible: root.hasText
            text: root.text
            font.bold: true
            font.pixelSize: root.fontSize
            color: root.enabled ? "black" : "grey"
        }
        Image {
            objectName: "menuIcon"
            visible: root.hasMenuIcon
            source: root.hasMenuIcon ? "../pic/trangle.bmp" : ""
        }
    }
}
