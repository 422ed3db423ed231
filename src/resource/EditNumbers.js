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
