.pragma library

// The number an editing field passes: an empty or non-numeric text gives 0.
function value(text) {
    var t = String(text).trim()
    var v = Number(t)
    return t === "" || isNaN(v) ? 0 : v
}

// Refuses in block mode with the page's own text; true when the edit may go on.
function allowed(dataModelManger, messageBox, warning) {
    if (dataModelManger.splitBlockModel()) {
        messageBox.qmlWarning(warning)
        return false
    }
    return true
}

// A number typed in full (no trailing text), or NaN.
function number(text) {
    var t = String(text).trim()
    if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(t))
        return NaN
    var v = Number(t)
    return isFinite(v) ? v : NaN
}

// A whole number an int property can hold, or NaN.
function whole(text) {
    var t = String(text).trim()
    var n = /^[+-]?\d+$/.test(t) ? parseInt(t, 10) : NaN
    return Math.abs(n) <= 2147483647 ? n : NaN
}
