import QtQuick 2.15
import QtTest 1.15
import "qrc:/MainViewMath.js" as M

TestCase {
    name: "Tables"

    function views(list) { return list.map(function (p) { return M.pt(p[0], p[1]) }) }

    function test_semicircleAfterStraight() {
        var r = M.polylineBulges(views([[0, 0], [100, 0], [100, 100]]), [false, true])
        compare(r.bulges[0], 0)
        fuzzyCompare(r.bulges[1], -1, 1e-12)
    }

    function test_straightOnArcStaysFinite() {
        var r = M.polylineBulges(views([[0, 0], [0, 100], [0, 200], [100, 200]]), [false, true, true])
        compare(r.bulges[0], 0)
        compare(r.bulges[1], 0)
        fuzzyCompare(r.bulges[2], 1, 1e-12)
        for (var i = 0; i < r.bulges.length; ++i)
            verify(isFinite(r.bulges[i]))
    }

    // The tangent at the start of an arc segment, from its centre and the
    // screen sense of its bulge (positive turns anticlockwise on screen).
    function startTangent(p1, c, bulge) {
        var rx = p1.x - c.x, ry = p1.y - c.y
        var t = bulge > 0 ? M.pt(ry, -rx) : M.pt(-ry, rx)
        var len = Math.sqrt(t.x * t.x + t.y * t.y)
        return M.pt(t.x / len, t.y / len)
    }

    function test_arcContinuesSegment_data() {
        return [
            { tag: "right then down", pts: [[0, 0], [100, 0], [100, 100]] },
            { tag: "right then up-right", pts: [[0, 0], [100, 0], [180, -60]] },
            { tag: "diagonal then left", pts: [[0, 0], [70, 30], [10, 90]] },
            { tag: "up then right", pts: [[0, 100], [0, 0], [50, 10]] },
        ]
    }
    function test_arcContinuesSegment(d) {
        var v = views(d.pts)
        var r = M.polylineBulges(v, [false, true])
        var b = r.bulges[1]
        verify(b !== 0)
        var t = startTangent(v[1], r.centres[1], b)
        var len = M.distance(v[0], v[1])
        fuzzyCompare(t.x, (v[1].x - v[0].x) / len, 1e-9)
        fuzzyCompare(t.y, (v[1].y - v[0].y) / len, 1e-9)
        // The centre is as far from both ends.
        fuzzyCompare(M.distance(r.centres[1], v[1]), M.distance(r.centres[1], v[2]), 1e-9)
    }

    function test_polylineListFlags() {
        // World points under factor 1 with the world origin at view (0, 200):
        // view (0,0),(100,0),(100,100) are world (0,200),(100,200),(100,100).
        var pts = [M.pt(0, 0), M.pt(0, 200), M.pt(0, 1), M.pt(100, 200), M.pt(0, 0), M.pt(100, 100)]
        M.applyPolylineBulges(pts, 1, { x: 0, y: 200 })
        compare(pts[0].x, 0)
        fuzzyCompare(pts[2].x, -1, 1e-12)
        compare(pts[2].y, 1)
    }

    function box(x, y, w, h) { return { x: x, y: y, width: w, height: h } }

    function test_scaleTable_data() {
        var b = box(10, 20, 40, 30)
        return [
            { tag: "leftBottom", part: "leftBottom", b: b, dx: -4, dy: -3, ref: [50, 50], sx: 1.1, sy: 1.1 },
            { tag: "rightBottom", part: "rightBottom", b: b, dx: 4, dy: -3, ref: [10, 50], sx: 1.1, sy: 1.1 },
            { tag: "rightTop", part: "rightTop", b: b, dx: 4, dy: 3, ref: [10, 20], sx: 1.1, sy: 1.1 },
            { tag: "leftTop", part: "leftTop", b: b, dx: -4, dy: 3, ref: [50, 20], sx: 1.1, sy: 1.1 },
            { tag: "cRight", part: "cRight", b: b, dx: 4, dy: 9, ref: [10, 35], sx: 1.1, sy: 1 },
            { tag: "cLeft", part: "cLeft", b: b, dx: -4, dy: 9, ref: [50, 35], sx: 1.1, sy: 1 },
            { tag: "cTop", part: "cTop", b: b, dx: 9, dy: 3, ref: [30, 20], sx: 1, sy: 1.1 },
            { tag: "cBottom", part: "cBottom", b: b, dx: 9, dy: -3, ref: [30, 50], sx: 1, sy: 1.1 },
            // A vertical line and a point keep the direction with no extent.
            { tag: "zero width", part: "rightBottom", b: box(5, 5, 0, 30), dx: 4, dy: -3, ref: [5, 35], sx: 1, sy: 1.1 },
            { tag: "point", part: "leftTop", b: box(5, 5, 0, 0), dx: 4, dy: -3, ref: [5, 5], sx: 1, sy: 1 },
        ]
    }
    function test_scaleTable(d) {
        var k = M.handleScale(d.part, d.b, d.dx, d.dy)
        fuzzyCompare(k.ref.x, d.ref[0], 1e-12)
        fuzzyCompare(k.ref.y, d.ref[1], 1e-12)
        fuzzyCompare(k.sx, d.sx, 1e-12)
        fuzzyCompare(k.sy, d.sy, 1e-12)
    }

    function test_shearTable_data() {
        var b = box(10, 20, 40, 30)
        return [
            { tag: "cTop", part: "cTop", b: b, dx: 4, dy: 7, ref: [30, 20], ax: 0.1, ay: 0 },
            { tag: "cBottom", part: "cBottom", b: b, dx: 4, dy: 7, ref: [30, 50], ax: -0.1, ay: 0 },
            { tag: "cLeft", part: "cLeft", b: b, dx: 7, dy: 3, ref: [50, 35], ax: 0, ay: -0.1 },
            { tag: "cRight", part: "cRight", b: b, dx: 7, dy: 3, ref: [10, 35], ax: 0, ay: 0.1 },
            { tag: "zero width", part: "cBottom", b: box(0, 0, 0, 10), dx: 4, dy: 0, ref: [0, 10], ax: 0, ay: 0 },
            { tag: "zero height", part: "cRight", b: box(0, 0, 10, 0), dx: 0, dy: 4, ref: [0, 0], ax: 0, ay: 0 },
        ]
    }
    function test_shearTable(d) {
        var s = M.handleShear(d.part, d.b, d.dx, d.dy)
        fuzzyCompare(s.ref.x, d.ref[0], 1e-12)
        fuzzyCompare(s.ref.y, d.ref[1], 1e-12)
        fuzzyCompare(s.ax, d.ax, 1e-12)
        fuzzyCompare(s.ay, d.ay, 1e-12)
    }

    function test_dragOperations() {
        compare(M.dragOperation("center", false), "translate")
        compare(M.dragOperation("leftTop", false), "scale")
        compare(M.dragOperation("cLeft", false), "scale")
        compare(M.dragOperation("center", true), "translate")
        compare(M.dragOperation("rightBottom", true), "rotation")
        compare(M.dragOperation("cTop", true), "shear")
        compare(M.dragOperation("", true), "")
    }

    function test_rotationStepWraps() {
        var c = M.pt(0, 0)
        fuzzyCompare(M.rotationStep(c, M.pt(1, 0), M.pt(0, 1)), 90, 1e-12)
        // Crossing the negative x axis is a small step, not a turn of 360 degrees less.
        fuzzyCompare(M.rotationStep(c, M.pt(-1, 0.01), M.pt(-1, -0.01)), 2 * Math.atan(0.01) * 180 / Math.PI, 1e-9)
    }

    function test_framePart() {
        var r = { x: 100, y: 100, width: 40, height: 20 }
        compare(M.framePart(r, M.pt(93, 93)), "leftTop")
        compare(M.framePart(r, M.pt(147, 127)), "rightBottom")
        compare(M.framePart(r, M.pt(120, 93)), "cTop")
        compare(M.framePart(r, M.pt(120, 110)), "center")
        compare(M.framePart(r, M.pt(300, 110)), "")
    }

    function test_pointLists() {
        var pts = [M.pt(1, 2), M.pt(0, 0), M.pt(3, 4)]
        var out = M.entityPoints("drawCircle", pts, true)
        compare(out[1].x, 1)
        out = M.entityPoints("drawLine", pts, true)
        compare(out[1].x, 0)
        compare(pts[1].x, 0)
        compare(M.measureText(M.pt(0, 0), M.pt(3, -4)), "测量长度:5.0000 横距:3.0000 竖距:4.0000")
        compare(M.sizeText(box(1, 2, 4, 6)), "尺寸：4.000 , 6.000  中心：3.000 , 5.000")
    }
}
