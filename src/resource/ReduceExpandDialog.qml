import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "内缩与外扩": the selection lengthened by lengths in X and Y about each
// entity's centre, or its closed contours moved inward or outward.
Pane {
    id: root
    objectName: "reduceExpandDialog"

    readonly property string title: qsTr("内缩与外扩")
    signal closeRequested()

    function close() {
        root.visible = false
        root.closeRequested()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        GroupBox {
            title: qsTr("按方向")
            Layout.fillWidth: true
            ColumnLayout {
                RowLayout {
                    Label { text: "X:" }
                    TextField {
                        id: lengthX
                        objectName: "stretchX"
                        text: "0"
                        selectByMouse: true
                    }
                    Label { text: "mm" }
                }
                RowLayout {
                    Label { text: "Y:" }
                    TextField {
                        id: lengthY
                        objectName: "stretchY"
                        text: "0"
                        selectByMouse: true
                    }
                    Label { text: "mm" }
                }
                RowLayout {
                    Button {
                        objectName: "stretchXButton"
                        text: qsTr("X方向")
                        onClicked: userParaConfig.stretch(EditNumbers.value(lengthX.text), 0)
                    }
                    Button {
                        objectName: "stretchYButton"
                        text: qsTr("Y方向")
                        onClicked: userParaConfig.stretch(0, EditNumbers.value(lengthY.text))
                    }
                    Button {
                        objectName: "stretchXYButton"
                        text: qsTr("XY方向")
                        onClicked: userParaConfig.stretch(EditNumbers.value(lengthX.text),
                                                          EditNumbers.value(lengthY.text))
                    }
                }
            }
        }

        GroupBox {
            title: qsTr("整体内缩外扩")
            Layout.fillWidth: true
            ColumnLayout {
                RowLayout {
                    Label { text: qsTr("距离:") }
                    TextField {
                        id: offsetLength
                        objectName: "offsetLength"
                        text: "0"
                        selectByMouse: true
                    }
                    Label { text: "mm" }
                }
                RowLayout {
                    Button {
                        objectName: "reduceButton"
                        text: qsTr("内缩")
                        onClicked: userParaConfig.reduceExpandOffset(EditNumbers.value(offsetLength.text), true)
                    }
                    Button {
                        objectName: "expandButton"
                        text: qsTr("外扩")
                        onClicked: userParaConfig.reduceExpandOffset(EditNumbers.value(offsetLength.text), false)
                    }
                }
            }
        }
    }
}
