import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// "填充": the eight hatch sets of the marking back-end. "确定" stores the sets
// in the selected text (selection page 10) or code (11), or hatches the
// selection; "删除填充" removes the hatching of the selection.
Window {
    id: dialog
    objectName: "drawHatchDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    // 640, or what the sets' English captions need.
    width: Math.max(640, Math.ceil(hatchContent.implicitWidth) + 20)
    height: 460
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("填充")

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    function refresh() {
        editor.refresh()
        independent.checked = markAction.saveHatchIndependent
    }

    function writeProperties() {
        editor.writeProperties()
        markAction.saveHatchIndependent = independent.checked
    }

    ColumnLayout {
        id: hatchContent
        anchors.fill: parent
        anchors.margins: 10

        HatchSetsEditor { id: editor }
        CheckBox { id: independent; objectName: "saveHatchIndependent"; text: qsTr("保留填充对象独立") }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "hatchOk"
                text: qsTr("确定")
                onClicked: {
                    dialog.writeProperties()
                    if (markAction.selectModel === 10)
                        markAction.settingTextHatch()
                    else if (markAction.selectModel === 11)
                        markAction.settingCodeHatch()
                    else
                        markAction.drawHatch()
                    dialog.close()
                }
            }
            Button {
                objectName: "hatchErase"
                text: qsTr("删除填充")
                onClicked: {
                    markAction.eraseHatch()
                    dialog.close()
                }
            }
            Button {
                objectName: "hatchCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
