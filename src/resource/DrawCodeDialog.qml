import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "EditNumbers.js" as EditNumbers

// "条码": the fields become the marking back-end's code properties; "生成条码"
// adds a code, "修改条码" applies them to the selected codes (only while the
// property list, which edits codes itself, is hidden).
Window {
    id: dialog
    objectName: "drawCodeDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 340
    height: 300
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("条码")

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refresh()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    // The fields start at what the back-end holds.
    function refresh() {
        content.text = markAction.codeStr
        format.currentIndex = markAction.codeFormat === 0 ? 0 : 1
        mode.currentIndex = Math.max(0, Math.min(3, markAction.codeMode))
        codeWidth.text = markAction.codeWidth
        centreX.text = markAction.codeCenterX
        centreY.text = markAction.codeCenterY
    }

    function writeProperties() {
        markAction.codeStr = content.text
        markAction.codeFormat = format.currentIndex
        markAction.codeMode = mode.currentIndex
        markAction.codeWidth = EditNumbers.value(codeWidth.text)
        markAction.codeCenterX = EditNumbers.value(centreX.text)
        markAction.codeCenterY = EditNumbers.value(centreY.text)
    }

    GridLayout {
        anchors.fill: parent
        anchors.margins: 10
        columns: 2

        Label { text: qsTr("内容:") }
        TextField {
            id: content
            objectName: "codeContent"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("类型:") }
        ComboBox {
            id: format
            objectName: "codeFormat"
            Layout.fillWidth: true
            model: ["QR Code", "Data Matrix"]
        }
        Label { text: qsTr("模式:") }
        ComboBox {
            id: mode
            objectName: "codeMode"
            Layout.fillWidth: true
            model: [qsTr("标准"), qsTr("点阵"), qsTr("圆形"), qsTr("矩形")]
        }
        Label { text: qsTr("宽度:") }
        TextField {
            id: codeWidth
            objectName: "codeWidth"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("中心X:") }
        TextField {
            id: centreX
            objectName: "codeCenterX"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("中心Y:") }
        TextField {
            id: centreY
            objectName: "codeCenterY"
            Layout.fillWidth: true
            selectByMouse: true
        }
        RowLayout {
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "codeCreate"
                text: qsTr("生成条码")
                onClicked: {
                    dialog.writeProperties()
                    markAction.drawQrcode()
                    dialog.close()
                }
            }
            Button {
                objectName: "codeEdit"
                text: qsTr("修改条码")
                visible: !userParaConfig.visiblePropertyList
                onClicked: {
                    dialog.writeProperties()
                    markAction.editQrcode()
                    dialog.close()
                }
            }
            Button {
                objectName: "codeCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
