import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// "循环切割": the whole job run again and again with a pause between runs.
// While the test cut goes the count field shows the run in progress ("i/n");
// the start goes through the test cut's own checks and says why it refuses.
Pane {
    id: root
    objectName: "cutTestDialog"
    readonly property string title: qsTr("循环切割")
    font.pixelSize: 13

    // Going, or winding down after a stop: the count still shows "i/n"
    // until the last run has ended.
    readonly property bool running: cutTest.testCut || String(cutTest.cutCount).indexOf("/") >= 0

    GridLayout {
        anchors.fill: parent
        columns: 2
        columnSpacing: 10
        rowSpacing: 8

        Label { text: qsTr("次数") }
        TextField {
            objectName: "cutCountField"
            Layout.preferredWidth: 120
            selectByMouse: true
            readOnly: root.running
            validator: IntValidator { bottom: 1 }
            text: cutTest.cutCount
            onTextEdited: cutTest.cutCount = text
        }

        Label { text: qsTr("间隔(ms)") }
        TextField {
            objectName: "delayTimeField"
            Layout.preferredWidth: 120
            selectByMouse: true
            readOnly: root.running
            validator: IntValidator {}
            text: cutTest.delayTime
            onTextEdited: {
                var value = EditNumbers.whole(text)
                if (isFinite(value))
                    cutTest.delayTime = value
            }
        }

        RowLayout {
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "startCutButton"
                text: qsTr("开始")
                enabled: !root.running && processAction.enableProcessBtnCtrl
                onClicked: cutTest.startCut()
            }
            Button {
                objectName: "stopCutButton"
                text: qsTr("停止")
                enabled: cutTest.testCut
                onClicked: cutTest.stopCut()
            }
        }
    }
}
