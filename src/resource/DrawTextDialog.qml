import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "EditNumbers.js" as EditNumbers

// "添加文字": the fields become the marking back-end's text properties; "确定"
// adds a text, "修改文字" applies them to the selected texts (only while the
// property list, which edits texts itself, is hidden).
Window {
    id: dialog
    objectName: "drawTextDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    // 360, or what the longest font name needs.
    width: Math.max(360, Math.ceil(fields.implicitWidth) + 20)
    height: 380
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("添加文字")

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
        content.text = markAction.fontStr
        var family = fontBox.find(dialog.familyOnly(markAction.fontFamily))
        fontBox.currentIndex = family >= 0 ? family : 0
        textHeight.text = markAction.fontHeight
        textWidth.text = markAction.fontWidth
        spacing.text = markAction.fontSpacing
        textX.text = markAction.fontX
        textY.text = markAction.fontY
        align.currentIndex = markAction.fontAlign
    }

    // A family that several foundries make is listed once, by its name alone:
    // the font database tells them apart as "C059 [UKWN]".
    function familyOnly(name) { return String(name).replace(/ \[[^\]]*\]$/, "") }
    function fontFamilies() {
        var names = []
        var all = Qt.fontFamilies()
        for (var i = 0; i < all.length; ++i) {
            var name = familyOnly(all[i])
            if (names.indexOf(name) < 0)
                names.push(name)
        }
        return names
    }

    function writeProperties() {
        markAction.fontStr = content.text
        markAction.fontFamily = fontBox.currentText
        markAction.fontHeight = EditNumbers.value(textHeight.text)
        markAction.fontWidth = EditNumbers.value(textWidth.text)
        markAction.fontSpacing = Math.min(3, Math.max(0, EditNumbers.value(spacing.text)))
        markAction.fontX = EditNumbers.value(textX.text)
        markAction.fontY = EditNumbers.value(textY.text)
        markAction.fontAlign = align.currentIndex
    }

    GridLayout {
        id: fields
        anchors.fill: parent
        anchors.margins: 10
        columns: 2

        Label { text: qsTr("内容:") }
        TextField {
            id: content
            objectName: "textContent"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("字体:") }
        FittedComboBox {
            id: fontBox
            objectName: "textFontFamily"
            Layout.fillWidth: true
            model: dialog.fontFamilies()
        }
        Label { text: qsTr("字高:") }
        TextField {
            id: textHeight
            objectName: "textHeight"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("字宽:") }
        TextField {
            id: textWidth
            objectName: "textWidth"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("字间距(0~3):") }
        TextField {
            id: spacing
            objectName: "textSpacing"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: "X:" }
        TextField {
            id: textX
            objectName: "textX"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: "Y:" }
        TextField {
            id: textY
            objectName: "textY"
            Layout.fillWidth: true
            selectByMouse: true
        }
        Label { text: qsTr("对齐:") }
        ComboBox {
            id: align
            objectName: "textAlign"
            Layout.fillWidth: true
            model: [qsTr("左下"), qsTr("中下"), qsTr("右下"), qsTr("左中"), qsTr("中心"), qsTr("右中"),
                    qsTr("左上"), qsTr("中上"), qsTr("右上")]
        }
        RowLayout {
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignRight
            Button {
                objectName: "textOk"
                text: qsTr("确定")
                onClicked: {
                    dialog.writeProperties()
                    markAction.drawText()
                    dialog.close()
                }
            }
            Button {
                objectName: "textEdit"
                text: qsTr("修改文字")
                visible: !userParaConfig.visiblePropertyList
                onClicked: {
                    dialog.writeProperties()
                    markAction.editText()
                    dialog.close()
                }
            }
            Button {
                objectName: "textCancel"
                text: qsTr("取消")
                onClicked: dialog.close()
            }
        }
    }
}
