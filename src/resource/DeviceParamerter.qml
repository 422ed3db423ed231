import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

// The device parameters: one page by aliasIndex (0 galvo, 1 camera,
// 2 platform, 3 laser, 4 motor). The pages keep their state between openings.
Window {
    id: dialog
    objectName: "deviceParamerter"
    flags: Qt.Dialog
    modality: Qt.NonModal
    width: 960
    // Fits a 1366 x 768 screen with a taskbar; taller pages scroll.
    height: 670
    // Fixed: a window manager then draws no resize handle along the bottom.
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#f0f0f0"
    title: qsTr("设备参数")

    property int aliasIndex: 0

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }
    onCloseWindow: dialog.close()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TabBar {
            id: pageTabs
            objectName: "pageTabs"
            Layout.fillWidth: true
            currentIndex: dialog.aliasIndex
            onCurrentIndexChanged: dialog.aliasIndex = currentIndex
            TabButton { objectName: "pageTab_galvo"; text: qsTr("振镜") }
            TabButton { objectName: "pageTab_camera"; text: qsTr("相机") }
            TabButton { objectName: "pageTab_platform"; text: qsTr("平台") }
            TabButton { objectName: "pageTab_laser"; text: qsTr("激光器") }
            TabButton { objectName: "pageTab_motor"; text: qsTr("电机") }
        }

        StackLayout {
            id: pages
            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: dialog.aliasIndex

            PageScrollView {
                id: galvoScroll
                contentHeight: galvoPage.implicitHeight
                GalvoParameter {
                    id: galvoPage
                    width: galvoScroll.availableWidth - galvoScroll.barRoom
                }
            }
            PageScrollView {
                id: cameraScroll
                contentHeight: cameraPage.implicitHeight
                CameraParameter {
                    id: cameraPage
                    width: cameraScroll.availableWidth - cameraScroll.barRoom
                }
            }
            PageScrollView {
                id: platformScroll
                contentHeight: platformPage.implicitHeight
                PlatformParameter {
                    id: platformPage
                    width: platformScroll.availableWidth - platformScroll.barRoom
                }
            }
            PageScrollView {
                id: laserScroll
                contentHeight: laserPage.implicitHeight
                LaserParameter {
                    id: laserPage
                    width: laserScroll.availableWidth - laserScroll.barRoom
                }
            }
            PageScrollView {
                id: motorScroll
                contentHeight: motorPage.implicitHeight
                MotorParameter {
                    id: motorPage
                    width: motorScroll.availableWidth - motorScroll.barRoom
                }
            }
        }
    }
}
