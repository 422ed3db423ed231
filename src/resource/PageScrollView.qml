import QtQuick 2.15
import QtQuick.Controls 2.15

// A page that scrolls down when it is taller than its view, with the bar
// shown then: a bar that shows only under the mouse hides that more follows.
// The bar lies over the page's right edge; barRoom is what a page leaves
// free for it.
ScrollView {
    id: view
    clip: true
    contentWidth: availableWidth
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    readonly property real barRoom: ScrollBar.vertical.policy === ScrollBar.AlwaysOn ? ScrollBar.vertical.width : 0
}
