.pragma library

// Gives a dialog window of fixed size (no resize handle) a new size. A window
// manager holds a shown window to the size limits it was last given and
// refuses a resize past them, so the limits move first: the upper one before
// the lower when growing, the lower one first when shrinking.
function fixSize(window, width, height) {
    width = Math.ceil(width)
    height = Math.ceil(height)
    moveLimits(window, "minimumWidth", "maximumWidth", width)
    moveLimits(window, "minimumHeight", "maximumHeight", height)
    window.width = width
    window.height = height
}

// Both limits of one dimension to value, never crossing each other.
function moveLimits(window, lower, upper, value) {
    if (value > window[upper]) {
        window[upper] = value
        window[lower] = value
    } else {
        window[lower] = value
        window[upper] = value
    }
}

// The position that keeps a window of the given size inside the area
// (x, y, width, height): as close to (x, y) as it may be, the top left corner
// inside when the window is larger than the area.
function inside(x, y, width, height, area) {
    return Qt.point(Math.max(area.x, Math.min(x, area.x + area.width - width)),
                    Math.max(area.y, Math.min(y, area.y + area.height - height)))
}
