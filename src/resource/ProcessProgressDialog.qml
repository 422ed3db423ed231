import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The progress of a long step of the editor (a drawing being read, the lead
// check and its repair): shown while actionDispatch.isProcessDialogShow is
// true, its bar on progressDialogRatio and its title on progressDialogTitle.
// "取消" or closing the window writes false, which the running step takes as
// the operator's stop. Modal: nothing else may change the drawing meanwhile.
Window {
    id: dialog
    objectName: "processProgressDialog"
    flags: Qt.Dialog
    modality: Qt.ApplicationModal
    title: actionDispatch.progressDialogTitle
    color: "#f0f0f0"
    width: 420
    height: frame.implicitHeight + 24
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    readonly property bool shown: actionDispatch.isProcessDialogShow
    readonly property real ratio: Math.max(0, Math.min(1, actionDispatch.progressDialogRatio))

    function follow() {
        if (shown) {
            dialog.show()
            dialog.raise()
            dialog.requestActivate()
        } else if (dialog.visible) {
            dialog.close()
        }
    }

    function cancel() { actionDispatch.isProcessDialogShow = false }

    onShownChanged: follow()
    Component.onCompleted: follow()
    onClosing: cancel()

    ColumnLayout {
        id: frame
        x: 12
        y: 12
        width: dialog.width - 24
        spacing: 10

        Label {
            objectName: "progressTitle"
            Layout.fillWidth: true
            text: actionDispatch.progressDialogTitle
            elide: Text.ElideRight
            font.bold: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ProgressBar {
                objectName: "progressBar"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: dialog.ratio
            }
            Label {
                objectName: "progressPercent"
                Layout.preferredWidth: 44
                horizontalAlignment: Text.AlignRight
                text: Math.floor(dialog.ratio * 100) + "%"
            }
        }
        Button {
            objectName: "progressCancel"
            Layout.alignment: Qt.AlignRight
            text: qsTr("取消")
            onClicked: dialog.cancel()
        }
    }
}
