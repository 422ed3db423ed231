import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls 1.4 as QQC1
import QtQuick.Window 2.15

// "生产记录": the production rows of a time span with their totals, clearing
// and the export of the whole table.
Window {
    id: root
    objectName: "capLogDialog"
    flags: Qt.Dialog
    title: qsTr("生产记录")
    width: 820
    height: 520
    visible: false
    color: "#f0f0f0"

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()

    Row {
        id: spanRow
        x: 10
        y: 10
        spacing: 20
        LogSpanPicker {
            id: startPicker
            objectName: "startPicker"
            caption: qsTr("从")
        }
        LogSpanPicker {
            id: stopPicker
            objectName: "stopPicker"
            caption: qsTr("到")
            time: "23:59:59"
        }
        KButton {
            objectName: "queryButton"
            height: 33
            text: qsTr("查询")
            onClicked: sqliteList.capLogQuery(startPicker.text, stopPicker.text)
        }
    }

    QQC1.TableView {
        id: table
        objectName: "capLogTable"
        x: 10
        y: spanRow.y + spanRow.height + 10
        width: root.width - 20
        height: root.height - y - 50
        visible: sqliteList.capLogVisible
        model: capLogTableModel
        QQC1.TableViewColumn { role: "HappenTime"; title: qsTr("生产时间"); width: 128 }
        QQC1.TableViewColumn { role: "FileName"; title: qsTr("文件名称"); width: 128 }
        QQC1.TableViewColumn { role: "UseTime"; title: qsTr("加工用时"); width: 128 }
        QQC1.TableViewColumn { role: "ProcessCount"; title: qsTr("加工数量"); width: 128 }
        QQC1.TableViewColumn { role: "Size"; title: qsTr("加工尺寸"); width: 128 }
        QQC1.TableViewColumn { role: "Area"; title: qsTr("加工面积"); width: 128 }
        QQC1.TableViewColumn { role: "Power"; title: qsTr("加工功率"); width: 128 }
        QQC1.TableViewColumn { role: "Freq"; title: qsTr("加工频率"); width: 128 }
        QQC1.TableViewColumn { role: "Speed"; title: qsTr("加工速度"); width: 128 }
        QQC1.TableViewColumn { role: "CutCount"; title: qsTr("加工遍数"); width: 128 }
    }

    Row {
        x: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 8
        Text { text: qsTr("总文件数:"); font.bold: true; font.pixelSize: 15 }
        Text { objectName: "fileCountText"; text: sqliteList.capLogCount; font.bold: true; font.pixelSize: 15 }
        Item { width: 16; height: 1 }
        Text { text: qsTr("总加工数:"); font.bold: true; font.pixelSize: 15 }
        Text { objectName: "processCountText"; text: sqliteList.processCount; font.bold: true; font.pixelSize: 15 }
        Item { width: 16; height: 1 }
        Text { text: qsTr("总加工面积:"); font.bold: true; font.pixelSize: 15 }
        Text { objectName: "processAreaText"; text: sqliteList.processArea; font.bold: true; font.pixelSize: 15 }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 10
        KButton {
            objectName: "clearButton"
            text: qsTr("数据重置")
            onClicked: sqliteList.clearCapLog()
        }
        KButton {
            objectName: "exportButton"
            text: qsTr("导出...")
            onClicked: sqliteList.exportCapLogData()
        }
    }
}
