import QtQuick 2.15

// Recording stand-ins of the services the canvas view talks to. Each keeps
// the calls it received as {name, args} in calls.
QtObject {
    id: root

    function record(obj, name, args) {
        var list = obj.calls
        list.push({ name: name, args: Array.prototype.slice.call(args) })
        obj.calls = list
    }

    property Item drawingView: Item {
        property real factor: 10
        property point offset: Qt.point(100, 600)
        property int selectedCount: 0
        property var calls: []
        property var infos: []
        signal notifyUpdate()
        signal notifyDrawInfo(string text)
        onNotifyDrawInfo: { var l = infos; l.push(text); infos = l }
        function fitCutRange() { root.record(this, "fitCutRange", arguments) }
        function move(d) { root.record(this, "move", arguments) }
        function zoomIn(p) { root.record(this, "zoomIn", arguments) }
        function zoomOut(p) { root.record(this, "zoomOut", arguments) }
        function update() { root.record(this, "update", arguments) }
    }

    property QtObject actionDispatch: QtObject {
        property string currentOperation: "select"
        property point worldMousePosition
        property rect box: Qt.rect(0, 0, 0, 0)
        property bool startPointAnswer: true
        property var calls: []
        signal notifyReset()
        function getSelectedBox() { return box }
        function getSnapPoint(p) { return p }
        function drawEntity(pts) { root.record(this, "drawEntity", arguments) }
        function setStartPoint(pts, lead) { root.record(this, "setStartPoint", arguments); return startPointAnswer }
        function select(a, b) { root.record(this, "select", arguments) }
        function tanslateSelected(dx, dy) { root.record(this, "tanslateSelected", arguments) }
        function scaleSelected(r, sx, sy) { root.record(this, "scaleSelected", arguments) }
        function rotateSelected(r, a) { root.record(this, "rotateSelected", arguments) }
        function shearSelected(r, ax, ay) { root.record(this, "shearSelected", arguments) }
        function eraseSelected() { root.record(this, "eraseSelected", arguments) }
        function reset() {
            root.record(this, "reset", arguments)
            if (currentOperation === "drawPolyline")
                notifyReset()
        }
    }

    property QtObject markAction: QtObject {
        property string curSelectContains: ""
        property var calls: []
        function drawContains(p) { return curSelectContains !== "" }
        function updateList() { root.record(this, "updateList", arguments) }
        function getSortedProperty() { root.record(this, "getSortedProperty", arguments) }
        function getVerts() { root.record(this, "getVerts", arguments) }
        function vertexReversed() { root.record(this, "vertexReversed", arguments) }
    }

    property QtObject motionControlManager: QtObject {
        property real currentX: 0
        property real currentY: 0
        property var calls: []
        signal notifyCutterPosition(point value)
        function moveTo(x, y) { root.record(this, "moveTo", arguments); return true }
    }

    property QtObject cutter: QtObject {
        property bool cutting: false
        property bool isContourCut: false
        signal finishedCut(int nResult)
        function isCutting() { return cutting }
    }

    property QtObject processAction: QtObject { property bool enableProcessBtnCtrl: true }
    property QtObject platformParameter: QtObject {
        property real cutHeadOffsetX: 1.5
        property real cutHeadOffsetY: -2
    }
    property QtObject visionView: QtObject {
        property real offsetX: 3
        property real offsetY: 4
    }
    property QtObject dataModelManger: QtObject {
        property bool blocks: false
        property var calls: []
        function splitBlockModel() { return blocks }
        function setZero(k, all) { root.record(this, "setZero", arguments) }
    }
    property QtObject cutPreView: QtObject {
        property bool showPreView: false
        property var calls: []
        function getPosition(p) { root.record(this, "getPosition", arguments) }
        function cutPreView() { root.record(this, "cutPreView", arguments) }
        function deletePreView() { root.record(this, "deletePreView", arguments) }
        function update() { }
    }
    property QtObject manualSort: QtObject {
        property var calls: []
        function sort(p) { root.record(this, "sort", arguments) }
        function resetAll() { root.record(this, "resetAll", arguments) }
        function endSort() { root.record(this, "endSort", arguments) }
    }
}
