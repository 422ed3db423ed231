import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Shapes 1.15
import QtQuick.Window 2.15
import "MainViewMath.js" as M

// The canvas: the painted back-ends stacked into one drawing area, rulers,
// and mouse input turned into selection, handle drags, drawing operations,
// panning, zooming and the context menus.
Item {
    id: view
    objectName: "mainView"
    clip: true
    focus: true

    // Services; one not published (yet) is skipped.
    readonly property var dv: typeof drawingView !== "undefined" ? drawingView : null
    readonly property var dispatch: typeof actionDispatch !== "undefined" ? actionDispatch : null
    readonly property var mark: typeof markAction !== "undefined" ? markAction : null
    readonly property var motion: typeof motionControlManager !== "undefined" ? motionControlManager : null
    readonly property var cutterObj: typeof cutter !== "undefined" ? cutter : null
    readonly property var process: typeof processAction !== "undefined" ? processAction : null
    readonly property var platform: typeof platformParameter !== "undefined" ? platformParameter : null
    readonly property var locator: typeof markLocatorAction !== "undefined" ? markLocatorAction : null
    readonly property var vision: typeof visionView !== "undefined" ? visionView : null
    readonly property var editing: typeof editingView !== "undefined" ? editingView : null
    readonly property var blocks: typeof blockModelView !== "undefined" ? blockModelView : null
    readonly property var preview: typeof cutPreView !== "undefined" ? cutPreView : null
    readonly property var sorter: typeof manualSort !== "undefined" ? manualSort : null
    readonly property var dataModel: typeof dataModelManger !== "undefined" ? dataModelManger : null
    readonly property var flyPreview: typeof fly2DPreview !== "undefined" ? fly2DPreview : null
    readonly property var camera: typeof cameraView !== "undefined" ? cameraView : null

    // View state.
    property point mousePos: Qt.point(0, 0)
    property var inputPoints: []
    property var snapPoint: null
    property var trackAngle: null
    property var cutPath: []
    property var framePoints: []
    property bool rotateMode: false
    property point panAnchor: Qt.point(0, 0)
    property bool clockwise: false
    property bool arcSegment: false
    property bool rulersShown: true
    property bool blockMode: false
    // The handle drag in progress: the part pressed, the box at the press
    // and whether a rubber band is open.
    property string dragPart: ""
    property var dragBox: null
    property bool banding: false
    property point bandStart: Qt.point(0, 0)
    property point menuPos: Qt.point(0, 0)

    readonly property color shapeColor: "white"
    readonly property color measureColor: "#0060FF"
    readonly property color trackColor: "gray"
    readonly property color machineColor: "cyan"
    readonly property color handleColor: "#00A8F2"
    readonly property color bandColor: "#650000FF"
    readonly property color rulerMarkColor: "#50a0ff"

    // A dialog the context menu opens: its file and page (sent before the
    // main window is asked to open it).
    signal dialogRequested(string file, int page)

    // --- helpers ---

    function call(obj, name) {
        if (!obj || typeof obj[name] !== "function")
            return undefined
        return obj[name].apply(obj, Array.prototype.slice.call(arguments, 2))
    }
    function factor() { return dv && typeof dv.factor === "number" ? dv.factor : 1 }
    function offset() { return dv && dv.offset !== undefined ? dv.offset : Qt.point(0, 0) }
    function toWorld(p) { return M.toWorld(p, factor(), offset()) }
    function toView(p) { return M.toView(p, factor(), offset()) }
    function qpt(p) { return Qt.point(p.x, p.y) }
    function qpts(list) { return list.map(qpt) }
    function operation() { return dispatch ? dispatch.currentOperation : "select" }
    function setOperation(op) { if (dispatch) dispatch.currentOperation = op }
    function info(text) { if (dv) dv.notifyDrawInfo(text) }
    function idle() { return !process || process.enableProcessBtnCtrl }
    // The selection box, asked once per change of the drawing: hover moves
    // must not walk a large selection again.
    property var boxCache: null
    function selectedBox() {
        if (!boxCache) {
            var b = call(dispatch, "getSelectedBox")
            boxCache = b ? { x: b.x, y: b.y, width: b.width, height: b.height } : { x: 0, y: 0, width: 0, height: 0 }
        }
        return boxCache
    }
    function hasSelection() {
        if (dv && dv.selectedCount > 0)
            return true
        var b = selectedBox()
        return b.x !== 0 || b.y !== 0 || b.width !== 0 || b.height !== 0
    }
    function drawing() { return inputPoints.length > 0 }

    function clearInput() {
        inputPoints = []
        snapPoint = null
        trackAngle = null
        measureLabel.visible = false
    }

    // --- rulers and repaint ---

    // The rulers' numbers at the view of now. A number set to what it was
    // changes nothing, so a pan step moves the strips and relabels them only
    // when a major tick leaves; a new scale spaces the ticks anew.
    function refreshRulers() {
        var f = factor()
        var o = offset()
        setRuler(topRuler, f, o.x, view.width)
        setRuler(leftRuler, f, o.y, view.height)
    }
    function setRuler(ruler, f, origin, length) {
        var step = M.rulerMinorStep(f)
        if (step === 0 || !M.finite(origin) || !M.finite(length)) {
            ruler.count = 0
            return
        }
        var tenStep = 10 * step
        var start = M.rulerStart(origin, tenStep)
        var count = M.rulerMajors(length)
        if (step !== ruler.step || count !== ruler.count) {
            ruler.step = step
            ruler.tickLines = M.rulerTickLines(step, count, ruler.vertical)
        }
        ruler.scaleStep = M.rulerScaleStep(step, f)
        ruler.start = start
        ruler.first = M.rulerFirst(start, origin, tenStep)
        ruler.count = count
    }

    // The view's scale, offset or contents changed (a fit after setting the
    // zero, an edit): every layer draws again, not only the rulers and frame.
    function onViewUpdate() {
        boxCache = null
        refreshRulers()
        paintInput()
        call(mark, "getSortedProperty")
        blockMode = !!call(dataModel, "splitBlockModel")
        repaintLayers()
    }

    function repaintLayers() {
        paintFrame()
        call(blocks, "update")
        call(flyPreview, "update")
        call(dv, "update")
    }

    // --- painting ---

    function paintInput() {
        var f = factor(), o = offset()
        var cyanPath = ""
        if (motion)
            cyanPath += M.svgCross(toView({ x: motion.currentX, y: motion.currentY }), 15)
        if (cutPath.length > 1)
            cyanPath += M.svgPolyline(cutPath.map(toView))
        if (snapPoint) {
            var s = toView(snapPoint)
            cyanPath += M.svgRect({ x: s.x - 5, y: s.y - 5 }, { x: s.x + 5, y: s.y + 5 })
        }
        var white = "", track = "", measure = "", band = ""
        var op = operation()
        var pts = inputPoints
        if (op === "select" && banding) {
            band = M.svgRect(bandStart, mousePos)
        } else if (pts.length >= 2) {
            if (trackAngle !== null) {
                var last = toView(pts[pts.length - 1])
                var a = -trackAngle * Math.PI / 180
                track = M.svgLine({ x: last.x - 10000 * Math.cos(a), y: last.y - 10000 * Math.sin(a) },
                                  { x: last.x + 10000 * Math.cos(a), y: last.y + 10000 * Math.sin(a) })
            }
            var v = pts.map(toView)
            var n = v.length
            if (op === "drawCircle") {
                white = M.svgCross(v[0], 3) + M.svgCircle(v[0], M.distance(v[0], v[n - 1]))
            } else if (op === "drawLine") {
                white = M.svgLine(v[0], v[n - 1])
            } else if (op === "drawRect") {
                white = M.svgRect(v[0], v[n - 1])
            } else if (op === "drawRunway") {
                white = M.svgRunway(v[0], v[n - 1])
            } else if (op === "drawArc") {
                white = M.svgCross(v[0], 3)
                if (n === 3)
                    white += M.svgLine(v[0], v[2]) + M.svgCircle(v[0], M.distance(v[0], v[2]))
                else if (n >= 4)
                    white += M.svgArc(v[0], M.distance(v[0], v[2]), Math.atan2(v[2].y - v[0].y, v[2].x - v[0].x),
                                      Math.atan2(v[3].y - v[0].y, v[3].x - v[0].x), clockwise)
            } else if (op === "drawEllipse") {
                if (n === 3)
                    white = M.svgLine(v[0], v[2]) + M.svgCircle(v[0], M.distance(v[0], v[2]))
                else if (n >= 4)
                    white = M.svgEllipse(v[0], M.distance(v[0], v[2]), M.distance(v[0], v[3]))
            } else if (op === "drawPolyline") {
                var r = M.applyPolylineBulges(pts, f, o)
                var verts = []
                for (var i = 1; i < n; i += 2)
                    verts.push(v[i])
                if (verts.length > 1) {
                    white = "M " + M.num(verts[0].x) + " " + M.num(verts[0].y)
                    for (var k = 0; k + 1 < verts.length; ++k)
                        white += M.svgBulgeArc(verts[k], verts[k + 1], r.bulges[k])
                    white += " "
                }
            } else if (op === "measure") {
                measure = M.svgLine(v[0], v[n - 1])
            }
        }
        inputLayer.cyanPath = cyanPath
        inputLayer.whitePath = white
        inputLayer.trackPath = track
        inputLayer.measurePath = measure
        inputLayer.bandPath = band
    }

    function frameBox() {
        var op = operation()
        var b = selectedBox()
        if (framePoints.length === 2 && dragBox) {
            var dx = framePoints[1].x - framePoints[0].x
            var dy = framePoints[1].y - framePoints[0].y
            if (op === "translate") {
                var t = call(mark, "selectBoxTranslated", dx, dy)
                return t ? { x: t.x, y: t.y, width: t.width, height: t.height }
                         : { x: dragBox.x + dx, y: dragBox.y + dy, width: dragBox.width, height: dragBox.height }
            }
            if (op === "scale") {
                var s = call(mark, "selectBoxScale", dx, dy)
                if (s)
                    return { x: s.x, y: s.y, width: s.width, height: s.height }
                var k = M.handleScale(dragPart, dragBox, dx, dy)
                var x0 = k.ref.x + (dragBox.x - k.ref.x) * k.sx, x1 = k.ref.x + (dragBox.x + dragBox.width - k.ref.x) * k.sx
                var y0 = k.ref.y + (dragBox.y - k.ref.y) * k.sy, y1 = k.ref.y + (dragBox.y + dragBox.height - k.ref.y) * k.sy
                return { x: Math.min(x0, x1), y: Math.min(y0, y1), width: Math.abs(x1 - x0), height: Math.abs(y1 - y0) }
            }
        }
        return b
    }

    function paintFrame() {
        if (!hasSelection()) {
            frameLayer.framePath = ""
            frameLayer.handlePath = ""
            return
        }
        var r = M.boxToView(frameBox(), factor(), offset())
        var hs = M.frameHandles(r)
        var handles = ""
        for (var name in hs)
            handles += M.svgRect({ x: hs[name].x, y: hs[name].y },
                                 { x: hs[name].x + hs[name].width, y: hs[name].y + hs[name].height })
        var c = { x: r.x + r.width / 2, y: r.y + r.height / 2 }
        var centre = rotateMode ? M.svgCircle(c, 10)
                                : M.svgLine({ x: c.x - 5, y: c.y }, { x: c.x + 5, y: c.y })
                                  + M.svgLine({ x: c.x, y: c.y - 5 }, { x: c.x, y: c.y + 5 })
        frameLayer.framePath = M.svgRect({ x: r.x, y: r.y }, { x: r.x + r.width, y: r.y + r.height }) + centre
        frameLayer.handlePath = handles
    }

    // --- drawing input ---

    // The moving point: an earlier input point, the drawing's own snap
    // point, the tracked point, else the mouse.
    function updateMoving(p) {
        var op = operation()
        var world = toWorld(p)
        if (dispatch)
            dispatch.worldMousePosition = qpt(world)
        snapPoint = null
        trackAngle = null
        if (op === "select" || op === "translate" || op === "scale" || op === "rotation" || op === "shear"
                || op === "manualSort")
            return
        var pts = inputPoints
        var snap = M.snapToInput(op, pts, p, factor(), offset())
        if (!snap && dispatch && typeof dispatch.getSnapPoint === "function") {
            var sp = dispatch.getSnapPoint(qpt(p))
            if (sp && (sp.x !== p.x || sp.y !== p.y))
                snap = toWorld(sp)
        }
        var moving = world
        if (snap) {
            snapPoint = snap
            moving = snap
        } else if (pts.length > 2) {
            var t = M.polarTrack(world, M.trackReference(op, pts), factor())
            if (t) {
                trackAngle = t.angle
                moving = t.point
            }
        }
        if (pts.length > 0) {
            pts[pts.length - 1] = M.pt(moving.x, moving.y)
            inputPoints = pts
        }
        if (op === "measure" && pts.length >= 3) {
            measureLabel.text = M.distance(pts[0], pts[pts.length - 1]).toFixed(4)
            measureLabel.visible = true
        }
        return moving
    }

    function drawNow(op, pts) {
        if (op === "drawPolyline")
            M.applyPolylineBulges(pts, factor(), offset())
        var list = qpts(M.entityPoints(op, pts, clockwise))
        clearInput()
        call(dispatch, "drawEntity", list)
    }

    function clickDrawing(op, p) {
        var pick = updateMoving(p)
        if (!pick)
            pick = toWorld(p)
        var pts = inputPoints
        var world = M.pt(pick.x, pick.y)
        if (op === "setStartPoint_noLead") {
            var ok = call(dispatch, "setStartPoint", [qpt(world), Qt.point(0, 0), qpt(world)], false)
            info(ok ? qsTr("修改图形起点成功") : qsTr("修改图形起点失败，请确保指定起始点位置在图形上"))
            clearInput()
            setOperation("select")
            return
        }
        if (op === "setReverseAngle") {
            call(dispatch, "setReverseAngle", qpt(world))
            return
        }
        if (op === "drawPoint") {
            drawNow(op, [world])
            return
        }
        if (op === "drawPolyline") {
            var seg = M.pt(0, arcSegment ? 1 : 0)
            if (pts.length === 0) {
                pts = [seg, world, M.pt(0, 0), M.pt(world.x, world.y)]
            } else {
                pts[pts.length - 1] = world
                pts[pts.length - 2] = seg
                pts.push(M.pt(0, 0), M.pt(world.x, world.y))
            }
            inputPoints = pts
            info(M.promptAfter(op, 1))
            return
        }
        var clicks = pts.length === 0 ? 1 : pts.length - 1
        if (pts.length === 0)
            pts = [world, M.pt(0, 0), M.pt(world.x, world.y)]
        else
            pts[pts.length - 1] = world
        if (clicks >= M.clicksToDraw(op)) {
            if (op === "measure") {
                info(M.measureText(pts[0], pts[pts.length - 1]))
                clearInput()
            } else {
                drawNow(op, pts)
            }
            return
        }
        if (clicks > 1)
            pts.push(M.pt(world.x, world.y))
        inputPoints = pts
        var prompt = M.promptAfter(op, clicks)
        if (prompt !== "")
            info(prompt)
    }

    // --- selection and handles ---

    function pressedPart(p) {
        if (mark && typeof mark.drawContains === "function") {
            if (!mark.drawContains(qpt(p)))
                return ""
            return mark.curSelectContains || ""
        }
        if (!hasSelection())
            return ""
        return M.framePart(M.boxToView(selectedBox(), factor(), offset()), p)
    }

    function startSelect(p) {
        var part = (!drawing() && !blockMode) ? pressedPart(p) : ""
        var dragOp = part !== "" ? M.dragOperation(part, rotateMode) : ""
        if (dragOp !== "") {
            dragPart = part
            dragBox = selectedBox()
            framePoints = [toWorld(p)]
            setOperation(dragOp)
            return
        }
        if (customSplitVisible())
            call(dispatch, "reset")
        banding = true
        bandStart = p
    }

    // The main window's dialog of a document, or null outside the main window.
    function windowDialog(file) {
        var w = view.Window.window
        return w && typeof w.dialog === "function" ? w.dialog(file) : null
    }

    function customSplitVisible() {
        var d = windowDialog("SplitBlockCustomDialog.qml")
        return d !== null && d !== undefined && d.visible === true
    }

    // Opens a dialog of the main window (EditDataDialog.qml on a page).
    function openDialog(file, page) {
        dialogRequested(file, page)
        var w = view.Window.window
        if (!w)
            return
        if (file === "EditDataDialog.qml" && typeof w.openEditData === "function")
            w.openEditData(page)
        else if (typeof w.openDialog === "function")
            w.openDialog(file)
    }

    function moveDrag(p) {
        var op = operation()
        var cur = toWorld(p)
        if (framePoints.length === 0)
            return
        var prev = framePoints[framePoints.length - 1]
        var first = framePoints[0]
        if (op === "translate") {
            framePoints = [first, cur]
            call(editing, "translatePaint", Qt.point(cur.x - first.x, cur.y - first.y))
        } else if (op === "scale") {
            framePoints = [first, cur]
        } else if (op === "rotation") {
            var c = { x: dragBox.x + dragBox.width / 2, y: dragBox.y + dragBox.height / 2 }
            var angle = M.rotationStep(c, prev, cur)
            if (angle !== 0 && isFinite(angle))
                call(dispatch, "rotateSelected", qpt(c), angle)
            framePoints = [first, cur]
        } else if (op === "shear") {
            var sh = M.handleShear(dragPart, selectedBox(), cur.x - prev.x, cur.y - prev.y)
            if (sh && (cur.x !== prev.x || cur.y !== prev.y))
                call(dispatch, "shearSelected", qpt(sh.ref), sh.ax, sh.ay)
            boxCache = null
            framePoints = [first, cur]
        }
    }

    function releaseLeft(p) {
        call(editing, "clearView")
        var op = operation()
        if (op === "select") {
            if (banding)
                call(dispatch, "select", qpt(bandStart), qpt(p))
            banding = false
            return
        }
        if (op !== "translate" && op !== "scale" && op !== "rotation" && op !== "shear")
            return
        var cur = toWorld(p)
        var first = framePoints.length > 0 ? framePoints[0] : cur
        var dx = cur.x - first.x, dy = cur.y - first.y
        if (op === "translate" && (dx !== 0 || dy !== 0))
            call(dispatch, "tanslateSelected", dx, dy)
        else if (op === "scale" && (dx !== 0 || dy !== 0)) {
            var k = M.handleScale(dragPart, dragBox, dx, dy)
            if (k)
                call(dispatch, "scaleSelected", qpt(k.ref), k.sx, k.sy)
        }
        framePoints = []
        dragPart = ""
        dragBox = null
        boxCache = null
        setOperation("select")
        call(mark, "updateList")
    }

    function cursorFor(p) {
        var op = operation()
        if (op === "scale")
            return M.cursorPart(dragPart)
        if (op !== "select" || !hasSelection())
            return "cross"
        var part = ""
        if (mark && typeof mark.drawContains === "function")
            part = mark.drawContains(qpt(p)) ? (mark.curSelectContains || "") : ""
        else
            part = M.framePart(M.boxToView(selectedBox(), factor(), offset()), p)
        return M.cursorPart(part)
    }

    function applyCursor(kind) {
        var shapes = { sizeAll: Qt.SizeAllCursor, fdiag: Qt.SizeFDiagCursor, bdiag: Qt.SizeBDiagCursor,
                       hor: Qt.SizeHorCursor, ver: Qt.SizeVerCursor, cross: Qt.CrossCursor }
        mouseArea.cursorShape = shapes[kind]
    }

    // --- notifications ---

    function finishPolylineOnReset() {
        if (operation() === "drawPolyline" && inputPoints.length > 4) {
            drawNow("drawPolyline", inputPoints)
        } else if (drawing()) {
            // Only input under way is cancelled; a click that clears the
            // selection says nothing.
            info(qsTr("取消"))
        }
        clearInput()
        cutPath = []
        paintInput()
        call(dv, "update")
    }

    Connections {
        target: view.dv
        ignoreUnknownSignals: true
        function onNotifyUpdate() {
            if (!view.dv.updatesHeld)
                view.onViewUpdate()
        }
        // The burst the canvas held back is refreshed once.
        function onUpdatesHeldChanged() {
            if (!view.dv.updatesHeld)
                view.onViewUpdate()
        }
        // The count is taken while the canvas paints, after the frame: the
        // handles follow it, so a deleted selection leaves none behind.
        function onSelectedCountChanged() {
            view.boxCache = null
            view.paintFrame()
        }
        // A held burst (an open fitting on its way) moves the rulers once, after it.
        function onFactorChanged() {
            if (!view.dv.updatesHeld)
                view.refreshRulers()
        }
        function onOffsetChanged() {
            if (!view.dv.updatesHeld)
                view.refreshRulers()
        }
    }
    Connections {
        target: view.dispatch
        ignoreUnknownSignals: true
        function onNotifyReset() { view.finishPolylineOnReset() }
        function onCurrentOperationChanged() {
            // A new operation starts without the points of the last one; the
            // view's own handle drags keep theirs.
            var op = view.operation()
            if (op !== "translate" && op !== "scale" && op !== "rotation" && op !== "shear")
                view.clearInput()
            view.paintInput()
        }
    }
    Connections {
        target: view.motion
        ignoreUnknownSignals: true
        function onNotifyCutterPosition(value) {
            if (!view.cutterObj || !view.cutterObj.isCutting())
                return
            var p = M.pt(value.x, value.y)
            if (view.cutterObj.isContourCut && view.platform) {
                p.x -= view.platform.cutHeadOffsetX
                p.y -= view.platform.cutHeadOffsetY
            }
            var path = view.cutPath
            path.push(p)
            view.cutPath = path
            view.paintInput()
        }
        function onCurrentXChanged() { view.paintInput() }
        function onCurrentYChanged() { view.paintInput() }
    }
    Connections {
        target: view.cutterObj
        ignoreUnknownSignals: true
        function onFinishedCut(nResult) {
            if (!view.cutterObj.isCutting()) {
                view.cutPath = []
                view.paintInput()
            }
        }
    }

    Keys.onEscapePressed: call(dispatch, "reset")

    Timer {
        id: fitTimer
        interval: 1
        running: true
        repeat: false
        onTriggered: view.call(view.dv, "fitCutRange")
    }

    Component.onCompleted: {
        var layers = [[camera, -4], [flyPreview, -4], [dv, -3], [blocks, -2], [editing, -1]]
        for (var i = 0; i < layers.length; ++i) {
            var item = layers[i][0]
            if (!item || item.parent === undefined || item.width === undefined)
                continue
            item.parent = drawArea
            item.x = 0
            item.y = 0
            item.width = Qt.binding(function () { return drawArea.width })
            item.height = Qt.binding(function () { return drawArea.height })
            item.z = layers[i][1]
        }
        refreshRulers()
    }
    onWidthChanged: refreshRulers()
    onHeightChanged: refreshRulers()

    Item {
        id: drawArea
        objectName: "drawArea"
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            color: "black"
            z: -300
        }

        Shape {
            id: inputLayer
            objectName: "inputLayer"
            anchors.fill: parent
            z: 1
            property string cyanPath: ""
            property string whitePath: ""
            property string trackPath: ""
            property string measurePath: ""
            property string bandPath: ""
            ShapePath {
                strokeColor: "transparent"
                fillColor: view.bandColor
                PathSvg { path: inputLayer.bandPath }
            }
            ShapePath {
                strokeColor: view.trackColor
                fillColor: "transparent"
                PathSvg { path: inputLayer.trackPath }
            }
            ShapePath {
                strokeColor: view.shapeColor
                fillColor: "transparent"
                PathSvg { path: inputLayer.whitePath }
            }
            ShapePath {
                strokeColor: view.measureColor
                fillColor: "transparent"
                PathSvg { path: inputLayer.measurePath }
            }
            ShapePath {
                strokeColor: view.machineColor
                fillColor: "transparent"
                PathSvg { path: inputLayer.cyanPath }
            }
        }

        Shape {
            id: frameLayer
            objectName: "frameLayer"
            anchors.fill: parent
            z: 2
            property string framePath: ""
            property string handlePath: ""
            ShapePath {
                strokeColor: view.handleColor
                fillColor: "transparent"
                PathSvg { path: frameLayer.framePath }
            }
            ShapePath {
                strokeColor: view.handleColor
                fillColor: view.handleColor
                PathSvg { path: frameLayer.handlePath }
            }
        }

        Text {
            id: measureLabel
            objectName: "measureLabel"
            z: 3
            visible: false
            color: "red"
            font.pixelSize: 14
            x: view.mousePos.x + 12
            y: view.mousePos.y + 12
        }
    }

    MouseArea {
        id: mouseArea
        objectName: "mainViewMouse"
        anchors.fill: parent
        z: 4
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
        cursorShape: Qt.CrossCursor

        onPressed: {
            view.forceActiveFocus()
            var p = Qt.point(mouse.x, mouse.y)
            view.mousePos = p
            if (mouse.button === Qt.LeftButton) {
                if (mouse.modifiers & Qt.ShiftModifier) {
                    view.call(view.mark, "getVerts")
                } else if (view.idle()) {
                    var op = view.operation()
                    if (op === "select")
                        view.startSelect(p)
                    else if (op === "manualSort")
                        view.call(view.sorter, "sort", p)
                    else if (op !== "translate" && op !== "scale" && op !== "rotation" && op !== "shear")
                        view.clickDrawing(op, p)
                }
            } else if (mouse.button === Qt.MiddleButton) {
                view.panAnchor = p
                cursorShape = Qt.ClosedHandCursor
            } else if (mouse.button === Qt.RightButton && view.idle()) {
                view.menuPos = p
                if (view.operation() === "manualSort")
                    sortMenu.popup(p.x, p.y)
                else
                    contextMenu.popup(p.x, p.y)
            }
            view.paintInput()
            view.repaintLayers()
        }
        onPositionChanged: {
            var p = Qt.point(mouse.x, mouse.y)
            view.mousePos = p
            if (mouse.buttons & Qt.MiddleButton) {
                view.call(view.dv, "move", Qt.point(p.x - view.panAnchor.x, p.y - view.panAnchor.y))
                view.panAnchor = p
            } else if ((mouse.buttons & Qt.LeftButton) && view.framePoints.length > 0) {
                view.moveDrag(p)
                view.applyCursor(view.cursorFor(p))
            } else {
                view.updateMoving(p)
                view.applyCursor(view.cursorFor(p))
            }
            view.paintInput()
            view.repaintLayers()
        }
        // The pointer coming back (from a menu, from outside the window) first
        // enters, which reports its place but no move: follow it from there.
        onEntered: {
            if (pressedButtons !== Qt.NoButton)
                return
            var p = Qt.point(mouseX, mouseY)
            view.mousePos = p
            view.updateMoving(p)
            view.applyCursor(view.cursorFor(p))
            view.paintInput()
            view.repaintLayers()
        }
        onReleased: {
            var p = Qt.point(mouse.x, mouse.y)
            view.mousePos = p
            if (mouse.button === Qt.LeftButton && view.idle())
                view.releaseLeft(p)
            else if (mouse.button === Qt.MiddleButton)
                cursorShape = Qt.CrossCursor
            view.paintInput()
            view.repaintLayers()
        }
        onDoubleClicked: {
            var p = Qt.point(mouse.x, mouse.y)
            if (mouse.button !== Qt.LeftButton)
                return
            // The second press has started a drag that has not moved yet: it ends here.
            if (view.framePoints.length === 1) {
                view.framePoints = []
                view.dragPart = ""
                view.dragBox = null
                view.setOperation("select")
            }
            if (view.operation() === "select" && view.hasSelection() && view.pressedPart(p) !== "")
                view.rotateMode = !view.rotateMode
            view.repaintLayers()
        }
        onWheel: {
            var p = Qt.point(wheel.x, wheel.y)
            if (wheel.angleDelta.y < 0)
                view.call(view.dv, "zoomOut", p)
            else if (wheel.angleDelta.y > 0)
                view.call(view.dv, "zoomIn", p)
            view.call(view.mark, "updateList")
            view.repaintLayers()
        }
    }

    // --- rulers ---

    // A ruler's numbers (refreshRulers): the majors shown (0 for a factor
    // that cannot be drawn), the minor step in pixels, ten of them in
    // hundredths of a millimetre, the first major's view position and its
    // tick number (a real: far from world 0 it outgrows an int). The majors
    // lie in a strip from the first one on, so a pan moves the strip alone.
    component RulerScale: Item {
        property bool vertical: false
        property int count: 0
        property real step: 0
        property real scaleStep: 0
        property real start: 0
        property real first: 0
        readonly property real tenStep: 10 * step
        // The ticks of the strip (MainViewMath.rulerTickLines), built anew
        // only with the step or the count.
        property var tickLines: []
    }

    // The ticks of a ruler's strip, in one shape: a pan moves the strip and
    // leaves the lines as they are.
    component RulerTicks: Shape {
        property var lines: []
        ShapePath {
            strokeColor: "#d0d0d0"
            fillColor: "transparent"
            PathMultiline { paths: lines }
        }
    }

    // The label of one major of a ruler.
    component RulerMajor: Item {
        id: major
        property bool vertical: false
        property real label: 0
        Text {
            // The left ruler's labels turn -90 degrees about their own top
            // left corner, reading upwards.
            x: major.vertical ? 1 : 3
            y: major.vertical ? -3 : 1
            transformOrigin: Item.TopLeft
            rotation: major.vertical ? -90 : 0
            text: major.label
            color: "#d0d0d0"
            font.pixelSize: 10
        }
    }

    RulerScale {
        id: topRuler
        objectName: "topRuler"
        x: 0
        y: view.rulersShown ? 0 : -25
        z: 10
        width: view.width
        height: 25
        Behavior on y { NumberAnimation { duration: 100 } }
        Rectangle { anchors.fill: parent; color: "#303030" }
        Item {
            objectName: "topRulerStrip"
            x: topRuler.start
            RulerTicks { lines: topRuler.count > 0 ? topRuler.tickLines : [] }
            Repeater {
                model: topRuler.count
                RulerMajor {
                    x: index * topRuler.tenStep
                    label: M.rulerLabel(topRuler.scaleStep, index + topRuler.first)
                }
            }
        }
        Rectangle {
            objectName: "topRulerMarker"
            x: view.mousePos.x
            width: 1
            height: 25
            color: view.rulerMarkColor
        }
    }

    RulerScale {
        id: leftRuler
        objectName: "leftRuler"
        vertical: true
        x: view.rulersShown ? 0 : -25
        y: 0
        z: 10
        width: 25
        height: view.height
        Behavior on x { NumberAnimation { duration: 100 } }
        Rectangle { anchors.fill: parent; color: "#303030" }
        Item {
            objectName: "leftRulerStrip"
            y: leftRuler.start
            RulerTicks { lines: leftRuler.count > 0 ? leftRuler.tickLines : [] }
            Repeater {
                model: leftRuler.count
                RulerMajor {
                    vertical: true
                    y: index * leftRuler.tenStep
                    // The world grows upwards, the ruler counts downwards.
                    label: M.rulerLabel(leftRuler.scaleStep, -index - leftRuler.first)
                }
            }
        }
        Rectangle {
            objectName: "leftRulerMarker"
            y: view.mousePos.y
            width: 25
            height: 1
            color: view.rulerMarkColor
        }
    }

    Rectangle {
        id: rulerSwitch
        objectName: "rulerSwitch"
        z: 11
        width: 25
        height: 25
        color: "#404040"
        border.color: "#808080"
        Text {
            anchors.centerIn: parent
            text: view.rulersShown ? "✓" : ""
            color: "white"
            font.pixelSize: 14
        }
        MouseArea {
            anchors.fill: parent
            onClicked: view.rulersShown = !view.rulersShown
        }
    }

    // --- menus ---

    function menuState() {
        var op = operation()
        return { selection: hasSelection(), operation: op, blockMode: blockMode,
                 showPreView: !!(preview && preview.showPreView), drawing: drawing() }
    }
    property var shown: M.menuVisibility({ selection: false, operation: "select", blockMode: false,
                                           showPreView: false, drawing: false })

    function rotateSelection(angle) {
        var b = selectedBox()
        call(dispatch, "rotateSelected", Qt.point(b.x + b.width / 2, b.y + b.height / 2), angle)
        call(mark, "updateList")
        call(dispatch, "reset")
    }
    function setZero(k) { call(dataModel, "setZero", k, !hasSelection()) }
    function menuWorld() { return toWorld(menuPos) }

    component Entry: MenuItem {
        property bool shownWhen: true
        visible: shownWhen
        height: shownWhen ? implicitHeight : 0
    }

    // An entry whose screen is still to come, as on the ribbon: off, and its
    // tooltip says why.
    component PendingEntry: PendingControl {
        id: pendingRoot
        property string entryName: ""
        property alias text: pendingItem.text
        property bool shownWhen: true
        visible: shownWhen
        implicitHeight: shownWhen ? pendingItem.implicitHeight : 0
        height: implicitHeight
        MenuItem {
            id: pendingItem
            objectName: pendingRoot.entryName
        }
    }

    Menu {
        id: contextMenu
        objectName: "contextMenu"
        onAboutToShow: view.shown = M.menuVisibility(view.menuState())

        Entry { objectName: "sizeAndCentre"; text: qsTr("尺寸和中心"); shownWhen: view.shown.sizeAndCentre
                onTriggered: view.info(M.sizeText(view.selectedBox())) }
        Entry { objectName: "drawData"; text: qsTr("参数作图"); shownWhen: view.shown.drawData
                onTriggered: view.openDialog("DrawDataDialog.qml", 0) }
        Entry { objectName: "zeroCentre"; text: qsTr("中心为零点"); shownWhen: view.shown.zero; onTriggered: view.setZero(0) }
        Entry { objectName: "zeroLeftTop"; text: qsTr("左上角为零点"); shownWhen: view.shown.zero; onTriggered: view.setZero(1) }
        Entry { objectName: "zeroLeftBottom"; text: qsTr("左下角为零点"); shownWhen: view.shown.zero; onTriggered: view.setZero(3) }
        Entry { objectName: "zeroRightTop"; text: qsTr("右上角为零点"); shownWhen: view.shown.zero; onTriggered: view.setZero(2) }
        Entry { objectName: "zeroRightBottom"; text: qsTr("右下角为零点"); shownWhen: view.shown.zero; onTriggered: view.setZero(4) }
        Entry { objectName: "rotate90"; text: qsTr("旋转90度"); shownWhen: view.shown.rotate90; onTriggered: view.rotateSelection(-90) }
        Entry { objectName: "rotate180"; text: qsTr("旋转180度"); shownWhen: view.shown.rotate180; onTriggered: view.rotateSelection(-180) }
        Entry { objectName: "rotate270"; text: qsTr("旋转270度"); shownWhen: view.shown.rotate90; onTriggered: view.rotateSelection(-270) }
        Entry { objectName: "rotateAny"; text: qsTr("旋转任意值"); shownWhen: view.shown.rotateAny
                onTriggered: view.openDialog("EditDataDialog.qml", 3) }
        Entry { objectName: "reverseVertices"; text: qsTr("顶点反序"); shownWhen: view.shown.reverseVertices
                onTriggered: view.call(view.mark, "vertexReversed") }
        Entry { objectName: "blockIndex"; text: qsTr("显示块编号"); shownWhen: view.shown.blockIndex
                onTriggered: view.toggleBlockIndex() }
        PendingEntry { entryName: "showRange"; text: qsTr("显示范围"); shownWhen: view.shown.showRange }
        Entry { objectName: "cutPreview"; text: qsTr("切割预览"); shownWhen: view.shown.cutPreview
                onTriggered: { view.call(view.preview, "getPosition", view.qpt(view.menuWorld()))
                               view.call(view.preview, "cutPreView") } }
        Entry { objectName: "deletePreview"; text: qsTr("删除预览"); shownWhen: view.shown.deletePreview
                onTriggered: view.call(view.preview, "deletePreView") }
        Entry { objectName: "laserHere"; text: qsTr("激光移到这里"); shownWhen: view.shown.laserHere
                onTriggered: { var w = view.menuWorld(); view.call(view.motion, "moveTo", w.x, w.y) } }
        Entry { objectName: "cameraHere"; text: qsTr("相机移到这里"); shownWhen: view.shown.cameraHere
                onTriggered: {
                    var w = view.menuWorld()
                    var ox = view.vision && typeof view.vision.offsetX === "number" ? view.vision.offsetX : 0
                    var oy = view.vision && typeof view.vision.offsetY === "number" ? view.vision.offsetY : 0
                    view.call(view.motion, "moveTo", w.x - ox, w.y - oy)
                } }
        Entry { objectName: "clockwise"; text: qsTr("顺时针"); shownWhen: view.shown.direction
                onTriggered: view.clockwise = true }
        Entry { objectName: "counterClockwise"; text: qsTr("逆时针"); shownWhen: view.shown.direction
                onTriggered: view.clockwise = false }
        Entry { objectName: "straightSegment"; text: qsTr("直线"); shownWhen: view.shown.segmentType
                onTriggered: view.setSegmentType(false) }
        Entry { objectName: "arcSegment"; text: qsTr("圆弧"); shownWhen: view.shown.segmentType
                onTriggered: view.setSegmentType(true) }
        Entry { objectName: "erase"; text: qsTr("删除"); shownWhen: view.shown.erase
                onTriggered: {
                    view.call(view.dispatch, "eraseSelected")
                    if (view.call(view.locator, "haveMark"))
                        view.call(view.locator, "resetData")
                    view.call(view.preview, "update")
                } }
        Entry { objectName: "confirm"; text: qsTr("确定"); shownWhen: view.shown.confirm
                onTriggered: view.confirmInput() }
        Entry { objectName: "cancel"; text: qsTr("取消"); shownWhen: view.shown.cancel
                onTriggered: { view.clearInput(); view.setOperation("select"); view.paintInput() } }
    }

    Menu {
        id: sortMenu
        objectName: "sortMenu"
        onAboutToShow: view.shown = M.menuVisibility(view.menuState())
        Entry { objectName: "sortBlockIndex"; text: qsTr("显示块编号"); shownWhen: view.blockMode
                onTriggered: view.toggleBlockIndex() }
        Entry { objectName: "resetAll"; text: qsTr("全部重排"); onTriggered: view.call(view.sorter, "resetAll") }
        Entry { objectName: "endSort"; text: qsTr("结束排序")
                onTriggered: { view.setOperation("select"); view.call(view.sorter, "endSort") } }
    }

    function toggleBlockIndex() {
        if (!blocks)
            return
        blocks.showBlockIndex = !blocks.showBlockIndex
        call(blocks, "update")
    }

    function setSegmentType(arc) {
        arcSegment = arc
        var pts = inputPoints
        // The flag of the segment being drawn: the one before the last fixed vertex.
        if (operation() === "drawPolyline" && pts.length >= 4) {
            pts[pts.length - 4] = M.pt(0, arc ? 1 : 0)
            inputPoints = pts
        }
        paintInput()
    }

    function confirmInput() {
        var op = operation()
        if (inputPoints.length > 0)
            drawNow(op, inputPoints)
        else
            setOperation("select")
        paintInput()
    }
}
