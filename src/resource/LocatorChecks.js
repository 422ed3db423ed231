.pragma library

// The locator fields a saved vision set-up must hold: the first failing field
// is reset to its default and named in a box; false then, and nothing may be
// saved.
function fieldsValid(view, style) {
    var checks = [
        ["hsMinscaleRatio", 0.1, 10, 0.8, qsTr("最小缩放比例输入错误，请输入一个0.1到10.0的数！")],
        ["hsMaxscaleRatio", 0.1, 10, 1.2, qsTr("最大缩放比例输入错误，请输入一个0.1到10.0的数！")],
        ["recognizeLevel", 0, 10, 5, qsTr("识别等级输入错误，请输入一个0到10的数！")],
        ["locatorLevel", 0, 10, 5, qsTr("定位级别输入错误，请输入一个0到10的数！")],
        ["hsMinAngle", -180, 180, -10, qsTr("最小角度输入错误，请输入一个-180到180的数！")],
        ["hsMaxAngle", -180, 180, 10, qsTr("最大角度输入错误，请输入一个-180到180的数！")]
    ]
    for (var i = 0; i < checks.length; ++i) {
        var c = checks[i]
        if (!style.inputChecked(view[c[0]], c[1], c[2], c[4])) {
            view[c[0]] = c[3]
            return false
        }
    }
    return true
}
