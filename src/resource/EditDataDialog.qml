import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The edit-data dialog: one of six pages by aliasIndex (0 array, 1 translate,
// 2 scale, 3 rotate, 4 mirror, 5 shear). After an applied edit the marking
// list is refreshed and the editor returns to selecting.
Window {
    id: dialog
    objectName: "editDataDialog"
    flags: Qt.Dialog
    modality: Qt.NonModal
    // 360, or what a page's English captions need.
    width: Math.max(360, Math.ceil(content.implicitWidth) + 20)
    height: 320
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: pageTitles[aliasIndex] !== undefined ? pageTitles[aliasIndex] : ""

    property int aliasIndex: 0
    readonly property var pageTitles: [qsTr("阵列"), qsTr("平移"), qsTr("缩放"), qsTr("旋转"), qsTr("镜像"), qsTr("倾斜")]

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        refreshPage()
        dialog.show()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()
    onAliasIndexChanged: refreshPage()

    function refreshPage() {
        var page = pages.children[pages.currentIndex]
        if (page && page.refresh)
            page.refresh()
    }

    function afterEdit() {
        markAction.updateList()
        actionDispatch.reset()
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        Label {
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
