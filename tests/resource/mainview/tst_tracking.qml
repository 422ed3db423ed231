import QtQuick 2.15
import QtTest 1.15
import "qrc:/MainViewMath.js" as M

TestCase {
    name: "Tracking"

    // factor 10 px/mm, world origin at view (0, 0): world (x, y) is view (10x, -10y).
    readonly property real f: 10
    readonly property var o: ({ x: 0, y: 0 })

    function test_horizontalAndVertical() {
        var p = M.pt(0, 0)
        // 2 px above the horizontal, 50 px to the right.
        var t = M.polarTrack(M.pt(5, 0.2), p, f)
        compare(t.angle, 0)
        fuzzyCompare(t.point.x, Math.sqrt(25 + 0.04), 1e-12)
        compare(t.point.y, 0)
        // 2 px left of the vertical, below.
        t = M.polarTrack(M.pt(-0.2, -5), p, f)
        compare(t.angle, 270)
        compare(t.point.x, 0)
        fuzzyCompare(t.point.y, -Math.sqrt(25 + 0.04), 1e-12)
        // Far from any axis: no track.
        compare(M.polarTrack(M.pt(3, 4), p, f), null)
    }

    function test_angleBound_data() {
        return [
            { tag: "0.03 over 90", off: 0.03, snaps: true },
            { tag: "0.03 under 90", off: -0.03, snaps: true },
            { tag: "0.04 over 90", off: 0.04, snaps: false },
            { tag: "0.04 under 90", off: -0.04, snaps: false },
        ]
    }
    function test_angleBound(d) {
        // 1000 px away so the 3 px band does not decide.
        var a = Math.PI / 2 + d.off
        var m = M.pt(100 * Math.cos(a), 100 * Math.sin(a))
        var t = M.polarTrack(m, M.pt(0, 0), f)
        compare(t !== null, d.snaps)
        if (t) {
            compare(t.angle, 90)
            compare(t.point.x, 0)
            fuzzyCompare(t.point.y, 100, 1e-9)
        }
    }

    function test_snapToEarlierVertex() {
        // Polyline: flag, v0 (0,0), flag, v1 (10,0), flag, moving.
        var pts = [M.pt(0, 0), M.pt(0, 0), M.pt(0, 0), M.pt(10, 0), M.pt(0, 0), M.pt(0.3, 0.3)]
        // Mouse 3 px off v0 on both axes: v0 wins (tracking from v1 would put it on the horizontal).
        var s = M.snapToInput("drawPolyline", pts, M.pt(3, -3), f, o)
        compare(s.x, 0)
        compare(s.y, 0)
        // 6 px off: nothing.
        compare(M.snapToInput("drawPolyline", pts, M.pt(6, 0), f, o), null)
        // Flags are never targets even when they lie under the mouse.
        pts = [M.pt(0, 0), M.pt(5, 5), M.pt(0, 0), M.pt(10, 0), M.pt(0, 0), M.pt(0, 0)]
        compare(M.snapToInput("drawPolyline", pts, M.pt(0, 0), f, o), null)
    }

    function test_lastTwoNeverTargets() {
        // A line: start, flag, moving; only the start can be a target.
        var pts = [M.pt(0, 0), M.pt(0, 0), M.pt(4, 4)]
        compare(M.snapToInput("drawLine", pts, M.pt(40, -40), f, o), null)
        var s = M.snapToInput("drawLine", pts, M.pt(1, 1), f, o)
        compare(s.x, 0)
        // A polyline's moving vertex and the last fixed one before its flag.
        pts = [M.pt(0, 0), M.pt(0, 0), M.pt(0, 0), M.pt(10, 0)]
        compare(M.snapToInput("drawPolyline", pts, M.pt(100, 0), f, o), null)
        // An arc's flag is no target while the third point is placed.
        pts = [M.pt(5, 5), M.pt(0, 0), M.pt(10, 0), M.pt(10, 0)]
        compare(M.snapToInput("drawArc", pts, M.pt(0, 0), f, o), null)
    }

    function test_trackReference() {
        compare(M.trackReference("drawLine", [M.pt(1, 2), M.pt(0, 0)]), null)
        compare(M.trackReference("drawLine", [M.pt(1, 2), M.pt(0, 0), M.pt(3, 3)]).x, 1)
        // Third point of an arc: the centre, not the flag.
        compare(M.trackReference("drawArc", [M.pt(1, 2), M.pt(1, 0), M.pt(5, 5), M.pt(6, 6)]).y, 2)
        var poly = [M.pt(0, 0), M.pt(0, 0), M.pt(0, 0), M.pt(7, 8), M.pt(0, 0), M.pt(9, 9)]
        compare(M.trackReference("drawPolyline", poly).x, 7)
    }
}
