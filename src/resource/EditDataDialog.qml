import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15
import "WindowFit.js" as WindowFit

// The edit-data dialog: one of six pages by aliasIndex (0 array, 1 translate,
// 2 scale, 3 rotate, 4 mirror, 5 shear). After an applied edit the marking
// list is refreshed and the editor returns to selecting.
Window {
    id: dialog
    objectName: "editDataDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    // Fixed to the shown page's fields (fitToPage): a window manager then
    // draws no resize handle along the bottom.
    width: 240
    height: 120
    minimumWidth: 240
    maximumWidth: 240
    minimumHeight: 120
    maximumHeight: 120
    color: "#f0f0f0"
    title: pageTitles[aliasIndex] !== undefined ? pageTitles[aliasIndex] : ""

    property int aliasIndex: 0
    readonly property var pageTitles: [qsTr("阵列"), qsTr("平移"), qsTr("缩放"), qsTr("旋转"), qsTr("镜像"), qsTr("倾斜")]

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refreshPage()
        fitToPage()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()
    onAliasIndexChanged: {
        refreshPage()
        fitToPage()
    }
    Component.onCompleted: fitToPage()

    readonly property Item currentPage: pages.children[pages.currentIndex] || null
    readonly property int margins: 10
    // A frame's title bar keeps room for the page's title.
    readonly property int narrowest: 240

    function refreshPage() {
        if (currentPage && currentPage.refresh)
            currentPage.refresh()
    }

    // The window as large as the shown page's fields under the title.
    function fitToPage() {
        if (!currentPage)
            return
        WindowFit.fixSize(dialog,
                          Math.max(narrowest, Math.max(pageTitle.implicitWidth, currentPage.implicitWidth) + 2 * margins),
                          pageTitle.implicitHeight + content.spacing + currentPage.implicitHeight + 2 * margins)
    }

    Connections {
        target: dialog.currentPage
        function onImplicitWidthChanged() { dialog.fitToPage() }
        function onImplicitHeightChanged() { dialog.fitToPage() }
    }

    function afterEdit() {
        markAction.updateList()
        actionDispatch.reset()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: dialog.margins
        Label {
            id: pageTitle
            objectName: "editDataTitle"
            text: dialog.title
            font.bold: true
        }
        StackLayout {
            id: pages
            objectName: "editDataPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: dialog.aliasIndex
            EditRegularArray { onApplied: dialog.afterEdit() }
            EditTranslateDialog { onApplied: dialog.afterEdit() }
            EditScaleDialog { onApplied: dialog.afterEdit() }
            EditRotationDialog { onApplied: dialog.afterEdit() }
            EditMirrorDialog { onApplied: dialog.afterEdit() }
            EditShearDialog { onApplied: dialog.afterEdit() }
        }
    }
}
