import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "EditNumbers.js" as EditNumbers

// The object property panel of the marking screens: position and size of the
// selection at the chosen reference point, and the page of the one selected
// entity (markAction.selectModel). "应用" scales the selection about the
// reference point, moves it to the typed position and applies the page.
Item {
    id: panel
    objectName: "markPropertyPanel"
    implicitWidth: 300
    implicitHeight: column.implicitHeight + 16

    readonly property int page: markAction.selectModel
    // Arcs and codes keep their size here: their pages set it.
    readonly property bool sizeLocked: page === 5 || page === 11
    // Set while the fields are filled or coupled, so that the filling does
    // not couple and a coupled field does not couple back.
    property bool filling: false

    function round3(v) { return Math.round(v * 1000) / 1000 }
    function shown(v) { return String(round3(v)) }

    // The reference point of the box for the datum (y is the lower edge).
    function refPoint(box, datum) {
        var col = datum % 3
        var row = Math.floor(datum / 3)
        return Qt.point(box.x + box.width * col / 2, box.y + box.height * (2 - row) / 2)
    }

    function refresh() {
        var box = actionDispatch.getSelectedBox()
        var pt = refPoint(box, markAction.datum)
        filling = true
        xField.text = shown(pt.x)
        yField.text = shown(pt.y)
        widthField.text = shown(box.width)
        heightField.text = shown(box.height)
        filling = false
        arcRadiusField.text = String(markAction.arcRadiusDisplay)
        arcStartField.text = String(markAction.arcStartAngleDisplay)
        arcEndField.text = String(markAction.arcEndAngleDisplay)
        ellipseStartField.text = String(markAction.ellipseStartAngleDisplay)
        ellipseEndField.text = String(markAction.ellipseEndAngleDisplay)
        fontStrField.text = markAction.fontStrDisplay
        fontFamilyField.text = markAction.fontFamilyDisplay
        fontSpacingField.text = String(markAction.fontSpacingDisplay)
        fontAlignBox.currentIndex = markAction.fontAlignDisplay
        codeStrField.text = markAction.codeStrDisplay
        codeWidthField.text = String(markAction.codeWidthDisplay)
        codeFormatBox.currentIndex = markAction.codeFormatDisplay
        codeModeField.text = String(markAction.codeModeDisplay)
        rectRotateField.text = String(markAction.rectRotateAngleDisplay)
        rectRadiusField.text = String(markAction.rectAngleRadiusDisplay)
        rectCornerBox.currentIndex = markAction.rectStartCornerIndexDisplay
        hatchEditor.refresh()
        datumGrid.refIndex = markAction.datum
    }

    // With isRatio the other size follows the typed one.
    function couple(typedWidth) {
        if (filling || !markAction.isRatio)
            return
        var box = actionDispatch.getSelectedBox()
        if (round3(box.width) === 0 || round3(box.height) === 0)
            return
        filling = true
        if (typedWidth)
            heightField.text = shown(EditNumbers.value(widthField.text) * box.height / box.width)
        else
            widthField.text = shown(EditNumbers.value(heightField.text) * box.width / box.height)
        filling = false
    }

    // The scale factors of the typed size.
    function factors(box) {
        var w = EditNumbers.value(widthField.text)
        var h = EditNumbers.value(heightField.text)
        var noWidth = round3(box.width) === 0
        var noHeight = round3(box.height) === 0
        var sx = 1
        var sy = 1
        if (noWidth && !noHeight) {
            sx = sy = h / box.height
        } else if (noHeight && !noWidth) {
            sx = sy = w / box.width
        } else if (!noWidth && !noHeight) {
            sx = w / box.width
            sy = h / box.height
        }
        if (page === 6)
            sy = sx
        if (sizeLocked)
            sx = sy = 1
        return {"sx": sx, "sy": sy}
    }

    // The typed values of the shown page go to the back-end before the edit.
    function storePage() {
        if (page === 5) {
            markAction.arcRadius = EditNumbers.value(arcRadiusField.text)
            markAction.arcStartAngle = EditNumbers.value(arcStartField.text)
            markAction.arcEndAngle = EditNumbers.value(arcEndField.text)
        } else if (page === 7) {
            markAction.ellipseStartAngle = EditNumbers.value(ellipseStartField.text)
            markAction.ellipseEndAngle = EditNumbers.value(ellipseEndField.text)
        } else if (page === 10) {
            markAction.fontStr = fontStrField.text
            markAction.fontFamily = fontFamilyField.text
            markAction.fontSpacing = EditNumbers.value(fontSpacingField.text)
            markAction.fontAlign = fontAlignBox.currentIndex
        } else if (page === 11) {
            markAction.codeStr = codeStrField.text
            markAction.codeWidth = EditNumbers.value(codeWidthField.text)
            markAction.codeFormat = codeFormatBox.currentIndex
            markAction.codeMode = EditNumbers.value(codeModeField.text)
        } else if (page === 12) {
            hatchEditor.writeProperties()
        } else if (page === 13) {
            markAction.rectRotateAngle = EditNumbers.value(rectRotateField.text)
            markAction.rectAngleRadius = EditNumbers.value(rectRadiusField.text)
            markAction.rectStartCornerIndex = rectCornerBox.currentIndex
        }
    }

    function apply() {
        if (typeof dataModelManger !== "undefined" && dataModelManger !== null && dataModelManger.splitBlockModel()) {
            messageBox.qmlWarning(qsTr("块模式下不可编辑！"))
            return
        }
        var box = actionDispatch.getSelectedBox()
        var pt = refPoint(box, markAction.datum)
        var f = factors(box)
        var dx = EditNumbers.value(xField.text) - pt.x
        var dy = EditNumbers.value(yField.text) - pt.y
        storePage()
        markAction.settingEntity(pt, f.sx, f.sy, dx, dy)
    }

    Connections {
        target: markAction
        function onUpdateList() { panel.refresh() }
        function onDatumChanged() { panel.refresh() }
    }
    Component.onCompleted: refresh()

    component NumberField: TextField {
        Layout.fillWidth: true
        selectByMouse: true
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8

        EditRefPointGrid {
            id: datumGrid
            prefix: "markDatum"
            refIndex: 4
            onRefIndexChanged: markAction.datum = refIndex
        }
        GridLayout {
            columns: 4
            Label { text: "X:" }
            NumberField { id: xField; objectName: "markPanelX" }
            Label { text: "Y:" }
            NumberField { id: yField; objectName: "markPanelY" }
            Label { text: qsTr("宽:") }
            NumberField {
                id: widthField
                objectName: "markPanelWidth"
                enabled: !panel.sizeLocked
                onTextChanged: panel.couple(true)
            }
            Label { text: qsTr("高:") }
            NumberField {
                id: heightField
                objectName: "markPanelHeight"
                enabled: !panel.sizeLocked
                onTextChanged: panel.couple(false)
            }
        }
        CheckBox {
            objectName: "markPanelRatio"
            text: qsTr("等比")
            checked: markAction.isRatio
            onToggled: markAction.isRatio = checked
        }

        // ---- the pages of one selected entity ----
        GridLayout {
            objectName: "markArcPage"
            visible: panel.page === 5
            columns: 2
            Label { text: qsTr("半径:") }
            NumberField { id: arcRadiusField; objectName: "markArcRadius" }
            Label { text: qsTr("起始角度:") }
            NumberField { id: arcStartField; objectName: "markArcStart" }
            Label { text: qsTr("终止角度:") }
            NumberField { id: arcEndField; objectName: "markArcEnd" }
            Label { text: qsTr("方向:") }
            Label { objectName: "markArcDirection"; text: markAction.arcClockwise }
        }
        GridLayout {
            objectName: "markCirclePage"
            visible: panel.page === 6
            columns: 2
            Label { text: qsTr("方向:") }
            Label { objectName: "markCircleDirection"; text: markAction.circleClockwise }
        }
        GridLayout {
            objectName: "markEllipsePage"
            visible: panel.page === 7
            columns: 2
            Label { text: qsTr("起始角度:") }
            NumberField {
                id: ellipseStartField
                objectName: "markEllipseStart"
            }
            Label { text: qsTr("终止角度:") }
            NumberField { id: ellipseEndField; objectName: "markEllipseEnd" }
            Label { text: qsTr("方向:") }
            Label { objectName: "markEllipseDirection"; text: markAction.ellipseClockwise }
        }
        GridLayout {
            objectName: "markTextPage"
            visible: panel.page === 10
            columns: 2
            Label { text: qsTr("内容:") }
            TextField { id: fontStrField; objectName: "markFontStr"; Layout.fillWidth: true }
            Label { text: qsTr("字体:") }
            TextField { id: fontFamilyField; objectName: "markFontFamily"; Layout.fillWidth: true }
            Label { text: qsTr("字间距:") }
            NumberField { id: fontSpacingField; objectName: "markFontSpacing" }
            Label { text: qsTr("对齐:") }
            ComboBox {
                id: fontAlignBox
                objectName: "markFontAlign"
                model: [qsTr("左对齐"), qsTr("居中"), qsTr("右对齐")]
            }
            Connections {
                target: markAction
                // The back-end announces the shown text on every refresh.
                function onFontStrDisplayChanged() { fontStrField.text = markAction.fontStrDisplay }
                function onFontFamilyDisplayChanged() { fontFamilyField.text = markAction.fontFamilyDisplay }
            }
        }
        GridLayout {
            objectName: "markCodePage"
            visible: panel.page === 11
            columns: 2
            Label { text: qsTr("内容:") }
            TextField { id: codeStrField; objectName: "markCodeStr"; Layout.fillWidth: true }
            Label { text: qsTr("尺寸:") }
            NumberField { id: codeWidthField; objectName: "markCodeWidth" }
            Label { text: qsTr("类型:") }
            ComboBox {
                id: codeFormatBox
                objectName: "markCodeFormat"
                model: ["QR Code", "Data Matrix"]
            }
            Label { text: qsTr("模式:") }
            NumberField { id: codeModeField; objectName: "markCodeMode" }
        }
        HatchSetsEditor {
            id: hatchEditor
            objectName: "markHatchPage"
            visible: panel.page === 12
            compact: true
        }
        GridLayout {
            objectName: "markRectPage"
            visible: panel.page === 13
            columns: 2
            Label { text: qsTr("旋转角度:") }
            NumberField { id: rectRotateField; objectName: "markRectRotate" }
            Label { text: qsTr("圆角半径:") }
            NumberField { id: rectRadiusField; objectName: "markRectRadius" }
            Label { text: qsTr("起点:") }
            ComboBox {
                id: rectCornerBox
                objectName: "markRectCorner"
                model: [qsTr("左下"), qsTr("右下"), qsTr("右上"), qsTr("左上")]
            }
            Label { text: qsTr("方向:") }
            Label { objectName: "markRectDirection"; text: markAction.rectClockwise }
        }

        Button {
            objectName: "markPanelApply"
            text: qsTr("应用")
            onClicked: panel.apply()
        }
    }
}
