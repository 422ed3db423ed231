.pragma library

// The canvas view's arithmetic: rulers, snapping, polar tracking, polyline
// bulges, the handle tables and the point lists of the drawing operations.
// Points are plain {x, y} objects; "view" means pixels with y downwards,
// "world" millimetres with y upwards.

var SNAP_PX = 5
var TRACK_PX = 3
var TRACK_RAD = 0.034
var TINY_BULGE = 1e-9

function pt(x, y) { return { x: x, y: y } }

function finite(v) { return typeof v === "number" && isFinite(v) }

// A drawing point on screen: (factor * x + offset.x, offset.y - factor * y).
function toView(p, factor, offset) { return pt(factor * p.x + offset.x, offset.y - factor * p.y) }
function toWorld(p, factor, offset) { return pt((p.x - offset.x) / factor, (offset.y - p.y) / factor) }

// --- rulers ---
// Plain numbers only: the rulers follow every pan and zoom step, and what
// they build there the engine must collect.

// Minor tick spacing in pixels, 4 to 40; 0 for a factor that cannot be drawn.
function rulerMinorStep(factor) {
    if (!finite(factor) || factor <= 0)
        return 0
    var step = factor
    while (step > 40)
        step /= 10
    while (step < 4)
        step *= 10
    return step
}

// The world length of ten minor ticks in hundredths of a millimetre.
function rulerScaleStep(step, factor) { return Math.round(step * 1000 / factor) }

// The view position of a ruler's first major tick: the last one a whole ten
// steps before the view's edge. origin is the view coordinate of world 0.
function rulerStart(origin, tenStep) { return (origin % tenStep) - tenStep }

// The tick number (from world 0, along the view) of the major at start.
function rulerFirst(start, origin, tenStep) { return Math.round((start - origin) / tenStep) }

// Majors along a ruler of the given length in pixels.
function rulerMajors(length) { return Math.floor(Math.max(length, 0) / 40) + 1 }

// The label of major tick number k, in millimetres.
function rulerLabel(scaleStep, k) { return scaleStep * k / 100 }

// The ticks of a strip of majors from the first one's place on: each major
// 20 px long, its fifth minor 10 px, the others 5 px, from the ruler's inner
// edge (25 px) outwards, through the middle of a pixel, to a thousandth of a
// pixel as the other paths are. Lines for a PathMultiline.
function rulerTickLines(step, majors, vertical) {
    var lines = []
    for (var i = 0; i < 10 * majors; ++i) {
        var j = i % 10
        var at = num(i * step + 0.5)
        var end = 25 - (j === 0 ? 20 : j === 5 ? 10 : 5)
        lines.push(vertical ? [Qt.point(25, at), Qt.point(end, at)] : [Qt.point(at, 25), Qt.point(at, end)])
    }
    return lines
}

// --- snapping and tracking ---

// Whether entry i of the input list is a point one can snap to: never the
// last two entries, for polylines only vertices, otherwise not the flag.
function snapCandidate(operation, count, i) {
    if (i >= count - 2)
        return false
    if (operation === "drawPolyline")
        return i % 2 === 1
    return i !== 1
}

// The first earlier input point within 5 px of the mouse (view position)
// in both directions, or null.
function snapToInput(operation, pts, mouse, factor, offset) {
    for (var i = 0; i < pts.length; ++i) {
        if (!snapCandidate(operation, pts.length, i))
            continue
        var v = toView(pts[i], factor, offset)
        if (Math.abs(v.x - mouse.x) < SNAP_PX && Math.abs(v.y - mouse.y) < SNAP_PX)
            return pt(pts[i].x, pts[i].y)
    }
    return null
}

// The reference of polar tracking: the entry three places before the end,
// the centre while the third point of an arc or ellipse is placed (that
// entry is then the direction flag).
function trackReference(operation, pts) {
    if (pts.length <= 2)
        return null
    if (operation === "drawPolyline")
        return pts[pts.length - 3]
    return pts[0]
}

// Polar tracking of the world point m from the world point p: the track
// angle in degrees and the point on that line at the mouse's distance,
// or null when the direction is not near a multiple of 90 degrees.
function polarTrack(m, p, factor) {
    var dx = (m.x - p.x) * factor
    var dy = (m.y - p.y) * factor
    var angle
    if (Math.abs(dx) < TRACK_PX)
        angle = dy >= 0 ? Math.PI / 2 : 3 * Math.PI / 2
    else if (Math.abs(dy) < TRACK_PX)
        angle = dx >= 0 ? 0 : Math.PI
    else
        angle = Math.atan2(dy, dx)
    // Near a multiple of 90 degrees from either side.
    var quarter = Math.round(angle / (Math.PI / 2))
    if (Math.abs(angle - quarter * Math.PI / 2) >= TRACK_RAD)
        return null
    var q = ((quarter % 4) + 4) % 4
    var dist = Math.sqrt((m.x - p.x) * (m.x - p.x) + (m.y - p.y) * (m.y - p.y))
    var ux = [1, 0, -1, 0][q]
    var uy = [0, 1, 0, -1][q]
    return { angle: q * 90, point: pt(p.x + ux * dist, p.y + uy * dist) }
}

// --- polyline bulges (view pixels, y downwards) ---

// Bulges of the segments between consecutive vertices; arcs[i] tells
// whether segment i (vertex i to i + 1) is an arc. Every arc continues the
// running direction of the segment before it. Also returns the arc centres.
function polylineBulges(verts, arcs) {
    var a1 = 0
    var bulges = []
    var centres = []
    for (var i = 0; i + 1 < verts.length; ++i) {
        var p1 = verts[i]
        var p2 = verts[i + 1]
        var bulge = 0
        var centre = null
        if (arcs[i]) {
            var a2 = Math.atan2(p2.y - p1.y, p2.x - p1.x)
            bulge = Math.tan((Math.PI - 2 * (a2 - a1)) / 4)
            // A chord straight along the running direction is no arc: its
            // centre would lie at infinity.
            if (!finite(bulge) || Math.abs(bulge) < TINY_BULGE)
                bulge = 0
        }
        if (bulge === 0) {
            a1 = Math.atan2(p1.y - p2.y, p1.x - p2.x) + Math.PI / 2
        } else {
            var b = 0.5 * (1 / bulge - bulge)
            centre = pt(0.5 * ((p1.x + p2.x) - (p1.y - p2.y) * b), 0.5 * ((p1.y + p2.y) + (p1.x - p2.x) * b))
            a1 = Math.atan2(p2.y - centre.y, p2.x - centre.x) + (bulge >= 0 ? Math.PI : 0)
        }
        bulges.push(bulge)
        centres.push(centre)
    }
    return { bulges: bulges, centres: centres }
}

// Writes the bulges of a polyline input list (pairs of flag and vertex, in
// world millimetres) into its flags, computed in view pixels.
function applyPolylineBulges(pts, factor, offset) {
    var verts = []
    var arcs = []
    for (var i = 0; i + 1 < pts.length; i += 2) {
        verts.push(toView(pts[i + 1], factor, offset))
        arcs.push(pts[i].y === 1)
    }
    var r = polylineBulges(verts, arcs)
    for (var k = 0; k < r.bulges.length; ++k)
        pts[2 * k].x = r.bulges[k]
    return r
}

// --- handles ---

// The fixed point and factors of a scale handle drag by (dx, dy) world mm
// on the selection box {x, y, width, height} (y upwards). A direction with
// no extent keeps its size.
function handleScale(part, box, dx, dy) {
    var x = box.x, y = box.y, w = box.width, h = box.height
    function f(num, den) { return den !== 0 && finite(num / den) ? num / den : 1 }
    switch (part) {
    case "rightBottom": return { ref: pt(x, y + h), sx: f(w + dx, w), sy: f(h - dy, h) }
    case "rightTop": return { ref: pt(x, y), sx: f(w + dx, w), sy: f(h + dy, h) }
    case "leftBottom": return { ref: pt(x + w, y + h), sx: f(w - dx, w), sy: f(h - dy, h) }
    case "leftTop": return { ref: pt(x + w, y), sx: f(w - dx, w), sy: f(h + dy, h) }
    case "cRight": return { ref: pt(x, y + h / 2), sx: f(w + dx, w), sy: 1 }
    case "cLeft": return { ref: pt(x + w, y + h / 2), sx: f(w - dx, w), sy: 1 }
    case "cTop": return { ref: pt(x + w / 2, y), sx: 1, sy: f(h + dy, h) }
    case "cBottom": return { ref: pt(x + w / 2, y + h), sx: 1, sy: f(h - dy, h) }
    }
    return null
}

// One shear step of an edge handle by (dx, dy) world mm from the previous
// point. A direction with no extent is not sheared.
function handleShear(part, box, dx, dy) {
    var x = box.x, y = box.y, w = box.width, h = box.height
    function t(num, den) { return den !== 0 && finite(num / den) ? num / den : 0 }
    switch (part) {
    case "cBottom": return { ref: pt(x + w / 2, y + h), ax: t(-dx, w), ay: 0 }
    case "cTop": return { ref: pt(x + w / 2, y), ax: t(dx, w), ay: 0 }
    case "cLeft": return { ref: pt(x + w, y + h / 2), ax: 0, ay: t(-dy, h) }
    case "cRight": return { ref: pt(x, y + h / 2), ax: 0, ay: t(dy, h) }
    }
    return null
}

function isCorner(part) {
    return part === "leftTop" || part === "leftBottom" || part === "rightTop" || part === "rightBottom"
}

function isEdge(part) { return part === "cLeft" || part === "cRight" || part === "cTop" || part === "cBottom" }

// The drag a press on a part of the selection frame starts.
function dragOperation(part, rotateMode) {
    if (part === "center")
        return "translate"
    if (!rotateMode)
        return isCorner(part) || isEdge(part) ? "scale" : ""
    if (isCorner(part))
        return "rotation"
    return isEdge(part) ? "shear" : ""
}

// One rotation step in degrees about c from the previous to the current
// world point, kept within (-180, 180].
function rotationStep(c, prev, cur) {
    var a = (Math.atan2(cur.y - c.y, cur.x - c.x) - Math.atan2(prev.y - c.y, prev.x - c.x)) * 180 / Math.PI
    if (a > 180)
        a -= 360
    else if (a <= -180)
        a += 360
    return a
}

function cursorPart(part) {
    switch (part) {
    case "center": return "sizeAll"
    case "rightBottom": case "leftTop": return "fdiag"
    case "rightTop": case "leftBottom": return "bdiag"
    case "cLeft": case "cRight": return "hor"
    case "cTop": case "cBottom": return "ver"
    }
    return "cross"
}

// The selection box in view pixels: {x, y, width, height} with y downwards.
function boxToView(box, factor, offset) {
    var tl = toView(pt(box.x, box.y + box.height), factor, offset)
    return { x: tl.x, y: tl.y, width: box.width * factor, height: box.height * factor }
}

// The eight 10 x 10 px handles set 7 px outside the corners and edge
// middles of a view rectangle, by part name.
function frameHandles(r) {
    var l = r.x - 7, t = r.y - 7, rr = r.x + r.width + 7, b = r.y + r.height + 7
    var cx = r.x + r.width / 2, cy = r.y + r.height / 2
    function h(x, y) { return { x: x - 5, y: y - 5, width: 10, height: 10 } }
    return {
        leftTop: h(l, t), rightTop: h(rr, t), leftBottom: h(l, b), rightBottom: h(rr, b),
        cTop: h(cx, t), cBottom: h(cx, b), cLeft: h(l, cy), cRight: h(rr, cy)
    }
}

function inRect(r, p) { return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height }

// The part of the selection frame under a view point, or "" when outside.
function framePart(r, p) {
    var hs = frameHandles(r)
    for (var name in hs) {
        if (inRect(hs[name], p))
            return name
    }
    return inRect(r, p) ? "center" : ""
}

// --- point lists ---

var FLAG_OPERATIONS = ["drawCircle", "drawArc", "drawEllipse", "drawRect", "drawRunway"]

// A copy of the input list as drawEntity takes it: the direction flag of
// circles, arcs, ellipses, rectangles and runways set from the clockwise switch.
function entityPoints(operation, pts, clockwise) {
    var out = pts.map(function (p) { return pt(p.x, p.y) })
    if (FLAG_OPERATIONS.indexOf(operation) >= 0 && out.length > 1)
        out[1] = pt(clockwise ? 1 : 0, 0)
    return out
}

// Clicks after which a drawing operation hands its points over.
function clicksToDraw(operation) {
    switch (operation) {
    case "drawPoint": return 1
    case "drawArc": case "drawEllipse": return 3
    case "drawPolyline": return 0
    }
    return 2
}

// The prompt after the n-th click (1-based) of an operation, or "".
function promptAfter(operation, n) {
    if (operation === "drawPolyline")
        return qsTranslate("MainViewMath", "请指定下一点")
    if (n !== 1 && !(n === 2 && (operation === "drawArc" || operation === "drawEllipse")))
        return ""
    switch (operation) {
    case "drawCircle": return qsTranslate("MainViewMath", "请指定圆上的一点")
    case "drawLine": case "measure": return n === 1 ? qsTranslate("MainViewMath", "请指定终点") : ""
    case "drawRect": case "drawRunway": return qsTranslate("MainViewMath", "请指定对角")
    case "drawArc":
        return n === 1 ? qsTranslate("MainViewMath", "请指定起点") : qsTranslate("MainViewMath", "请指定终点")
    case "drawEllipse":
        return n === 1 ? qsTranslate("MainViewMath", "请指定X轴长") : qsTranslate("MainViewMath", "请指定Y轴长")
    }
    return ""
}

function distance(a, b) { return Math.sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)) }

function measureText(a, b) {
    return qsTranslate("MainViewMath", "测量长度:%1 横距:%2 竖距:%3").arg(distance(a, b).toFixed(4))
           .arg(Math.abs(b.x - a.x).toFixed(4)).arg(Math.abs(b.y - a.y).toFixed(4))
}

function sizeText(box) {
    return qsTranslate("MainViewMath", "尺寸：%1 , %2  中心：%3 , %4").arg(box.width.toFixed(3))
           .arg(box.height.toFixed(3)).arg((box.x + box.width / 2).toFixed(3)).arg((box.y + box.height / 2).toFixed(3))
}

// --- context menu ---

// Which entries the context menu shows. s: {selection, operation,
// blockMode, showPreView}.
function menuVisibility(s) {
    var sel = s.selection
    var select = s.operation === "select"
    var op = s.operation
    var turning = op === "drawCircle" || op === "drawArc" || op === "drawEllipse"
    return {
        sizeAndCentre: sel && select,
        drawData: select,
        zero: select,
        rotate90: sel && select && !s.blockMode,
        rotate180: sel && !s.blockMode,
        rotateAny: sel && select && !s.blockMode,
        reverseVertices: sel && select,
        blockIndex: s.blockMode && select,
        showRange: sel && select,
        cutPreview: select,
        deletePreview: s.showPreView && select,
        laserHere: select,
        cameraHere: select,
        direction: turning && s.drawing,
        segmentType: op === "drawPolyline" && s.drawing,
        erase: sel && !s.blockMode,
        confirm: !select,
        cancel: !select
    }
}

// --- painting ---

function num(v) { return Math.round(v * 1000) / 1000 }

function svgCircle(c, r) {
    if (!(r > 0))
        return ""
    return "M " + num(c.x + r) + " " + num(c.y) + " A " + num(r) + " " + num(r) + " 0 1 1 " + num(c.x - r) + " "
           + num(c.y) + " A " + num(r) + " " + num(r) + " 0 1 1 " + num(c.x + r) + " " + num(c.y) + " "
}

function svgEllipse(c, rx, ry) {
    if (!(rx > 0) || !(ry > 0))
        return ""
    return "M " + num(c.x + rx) + " " + num(c.y) + " A " + num(rx) + " " + num(ry) + " 0 1 1 " + num(c.x - rx) + " "
           + num(c.y) + " A " + num(rx) + " " + num(ry) + " 0 1 1 " + num(c.x + rx) + " " + num(c.y) + " "
}

function svgLine(a, b) { return "M " + num(a.x) + " " + num(a.y) + " L " + num(b.x) + " " + num(b.y) + " " }

function svgRect(a, b) {
    return "M " + num(a.x) + " " + num(a.y) + " L " + num(b.x) + " " + num(a.y) + " L " + num(b.x) + " " + num(b.y)
           + " L " + num(a.x) + " " + num(b.y) + " Z "
}

function svgCross(c, arm) {
    return svgLine(pt(c.x - arm, c.y - arm), pt(c.x + arm, c.y + arm))
           + svgLine(pt(c.x - arm, c.y + arm), pt(c.x + arm, c.y - arm))
}

function svgPolyline(vs) {
    if (vs.length < 2)
        return ""
    var s = "M " + num(vs[0].x) + " " + num(vs[0].y)
    for (var i = 1; i < vs.length; ++i)
        s += " L " + num(vs[i].x) + " " + num(vs[i].y)
    return s + " "
}

// An arc of a bulge between two view points (y downwards): a positive
// bulge turns anticlockwise on screen.
function svgBulgeArc(p1, p2, bulge) {
    if (bulge === 0)
        return " L " + num(p2.x) + " " + num(p2.y)
    var chord = distance(p1, p2)
    var theta = 4 * Math.atan(Math.abs(bulge))
    var r = chord / (2 * Math.sin(theta / 2))
    if (!finite(r) || r <= 0)
        return " L " + num(p2.x) + " " + num(p2.y)
    return " A " + num(r) + " " + num(r) + " 0 " + (Math.abs(bulge) > 1 ? 1 : 0) + " " + (bulge > 0 ? 0 : 1) + " "
           + num(p2.x) + " " + num(p2.y)
}

// The slot of a runway between two view corners: half circles of half the
// height at the ends (of half the width when it stands upright).
function svgRunway(a, b) {
    var l = Math.min(a.x, b.x), r = Math.max(a.x, b.x), t = Math.min(a.y, b.y), bt = Math.max(a.y, b.y)
    var w = r - l, h = bt - t
    if (w <= 0 || h <= 0)
        return svgLine(a, b)
    if (w >= h) {
        var rad = h / 2
        return "M " + num(l + rad) + " " + num(t) + " L " + num(r - rad) + " " + num(t) + " A " + num(rad) + " "
               + num(rad) + " 0 0 1 " + num(r - rad) + " " + num(bt) + " L " + num(l + rad) + " " + num(bt) + " A "
               + num(rad) + " " + num(rad) + " 0 0 1 " + num(l + rad) + " " + num(t) + " Z "
    }
    var rv = w / 2
    return "M " + num(r) + " " + num(t + rv) + " L " + num(r) + " " + num(bt - rv) + " A " + num(rv) + " " + num(rv)
           + " 0 0 1 " + num(l) + " " + num(bt - rv) + " L " + num(l) + " " + num(t + rv) + " A " + num(rv) + " "
           + num(rv) + " 0 0 1 " + num(r) + " " + num(t + rv) + " Z "
}

// An arc about c from direction a1 to direction a2 (view radians, y
// downwards) in the chosen sense on screen.
function svgArc(c, r, a1, a2, clockwise) {
    if (!(r > 0))
        return ""
    var sweep = a2 - a1
    // On screen (y downwards) a growing angle turns clockwise.
    if (clockwise) {
        while (sweep <= 0) sweep += 2 * Math.PI
    } else {
        while (sweep >= 0) sweep -= 2 * Math.PI
    }
    var s = pt(c.x + r * Math.cos(a1), c.y + r * Math.sin(a1))
    var e = pt(c.x + r * Math.cos(a2), c.y + r * Math.sin(a2))
    return "M " + num(s.x) + " " + num(s.y) + " A " + num(r) + " " + num(r) + " 0 "
           + (Math.abs(sweep) > Math.PI ? 1 : 0) + " " + (clockwise ? 1 : 0) + " " + num(e.x) + " " + num(e.y) + " "
}
