import QtQuick 2.15
import QtTest 1.15
import "qrc:/MainViewMath.js" as M

TestCase {
    name: "Rulers"

    function test_steps_data() {
        return [
            { tag: "250", factor: 250, step: 25, scaleStep: 100 },
            { tag: "4000", factor: 4000, step: 40, scaleStep: 10 },
            { tag: "0.5", factor: 0.5, step: 5, scaleStep: 10000 },
            { tag: "4", factor: 4, step: 4, scaleStep: 1000 },
            { tag: "41", factor: 41, step: 4.1, scaleStep: 100 },
        ]
    }
    function test_steps(d) {
        var step = M.rulerMinorStep(d.factor)
        fuzzyCompare(step, d.step, 1e-9)
        compare(M.rulerScaleStep(step, d.factor), d.scaleStep)
        verify(step >= 4 && step <= 40)
    }

    // World 0 at 130 px, 250 px a millimetre: the first major a whole ten
    // steps before the edge, labelled in whole millimetres.
    function test_labelsInWholeMillimetres() {
        var step = M.rulerMinorStep(250)
        var start = M.rulerStart(130, 10 * step)
        var first = M.rulerFirst(start, 130, 10 * step)
        compare(start, -120)
        compare(first, -1)
        var scaleStep = M.rulerScaleStep(step, 250)
        // Majors i at start + 250 i.
        compare(M.rulerLabel(scaleStep, 0 + first), -1)
        compare(M.rulerLabel(scaleStep, 1 + first), 0)
        compare(M.rulerLabel(scaleStep, 2 + first), 1)
        compare(M.rulerLabel(scaleStep, 3 + first), 2)
        compare(M.rulerMajors(800), 800 / 40 + 1)
    }

    function test_negativeOrigin() {
        var start = M.rulerStart(-30, 250)
        var first = M.rulerFirst(start, -30, 250)
        // Major 1 lies at world 0, major 2 at 1 mm.
        compare(start + 250, -30)
        compare(M.rulerLabel(100, 1 + first), 0)
        compare(M.rulerLabel(100, 2 + first), 1)
    }

    function test_fractionalLabels() {
        var step = M.rulerMinorStep(4000)
        var scaleStep = M.rulerScaleStep(step, 4000)
        compare(M.rulerLabel(scaleStep, 0), 0)
        compare(M.rulerLabel(scaleStep, 1), 0.1)
        compare(M.rulerLabel(scaleStep, 3), 0.3)
    }

    function test_badFactor_data() {
        return [ { tag: "0", f: 0 }, { tag: "-1", f: -1 }, { tag: "inf", f: Infinity }, { tag: "nan", f: NaN } ]
    }
    function test_badFactor(d) {
        compare(M.rulerMinorStep(d.f), 0)
    }

    // Ten ticks a major through the middle of pixels from the inner edge:
    // the major 20 px, the fifth minor 10 px, the others 5 px.
    function test_tickLines() {
        var top = M.rulerTickLines(25, 2, false)
        compare(top.length, 20)
        var ends = []
        for (var j = 0; j < 20; ++j) {
            compare(top[j].length, 2)
            compare(top[j][0].x, j * 25 + 0.5)
            compare(top[j][1].x, j * 25 + 0.5)
            compare(top[j][0].y, 25)
            ends.push(top[j][1].y)
        }
        compare(ends, [5, 20, 20, 20, 20, 15, 20, 20, 20, 20, 5, 20, 20, 20, 20, 15, 20, 20, 20, 20])
        var left = M.rulerTickLines(25, 2, true)
        compare(left[15][0].x, 25)
        compare(left[15][1].x, 15)
        compare(left[15][0].y, 375.5)
        compare(left[15][1].y, 375.5)
        compare(M.rulerTickLines(25, 0, false).length, 0)
    }
}
