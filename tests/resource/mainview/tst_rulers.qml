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
        var t = M.rulerTicks(d.factor, 0, 400, false)
        fuzzyCompare(t.step, d.step, 1e-9)
        compare(t.scaleStep, d.scaleStep)
        // Ten minor ticks between majors, 4 to 40 px apart.
        verify(t.step >= 4 && t.step <= 40)
        compare(t.minors.length, 9 * t.majors.length)
    }

    function test_labelsInWholeMillimetres() {
        var t = M.rulerTicks(250, 130, 800, false)
        compare(t.start, -120)
        compare(t.offset, -1)
        var byPos = {}
        for (var i = 0; i < t.majors.length; ++i)
            byPos[t.majors[i].pos] = t.majors[i].label
        compare(byPos[-120], -1)
        compare(byPos[130], 0)
        compare(byPos[380], 1)
        compare(byPos[630], 2)
        // Minor ticks 25 px apart, the fifth one longer.
        compare(t.minors[0].pos, -95)
        compare(t.minors[0].length, 5)
        compare(t.minors[4].pos, 5)
        compare(t.minors[4].length, 10)
        compare(t.majors.length, 800 / 40 + 1)
    }

    function test_verticalCountsUpwards() {
        // World 0 at 130 px from the top: the world grows upwards, so labels fall downwards.
        var t = M.rulerTicks(250, 130, 400, true)
        var byPos = {}
        for (var i = 0; i < t.majors.length; ++i)
            byPos[t.majors[i].pos] = t.majors[i].label
        compare(byPos[-120], 1)
        compare(byPos[130], 0)
        compare(byPos[380], -1)
    }

    function test_negativeOrigin() {
        var t = M.rulerTicks(250, -30, 400, false)
        var byPos = {}
        for (var i = 0; i < t.majors.length; ++i)
            byPos[t.majors[i].pos] = t.majors[i].label
        compare(byPos[-30], 0)
        compare(byPos[220], 1)
    }

    function test_fractionalLabels() {
        var t = M.rulerTicks(4000, 0, 200, false)
        compare(t.majors[1].label, 0)
        compare(t.majors[2].label, 0.1)
        compare(t.majors[4].label, 0.3)
    }

    function test_badFactor_data() {
        return [ { tag: "0", f: 0 }, { tag: "-1", f: -1 }, { tag: "inf", f: Infinity }, { tag: "nan", f: NaN } ]
    }
    function test_badFactor(d) {
        compare(M.rulerStep(d.f), null)
        var t = M.rulerTicks(d.f, 100, 800, false)
        compare(t.majors.length, 0)
        compare(t.minors.length, 0)
    }
}
