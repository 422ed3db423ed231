import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls 1.4 as QQC1
import QtQuick.Window 2.15

// "软件日志": the log rows of a time span, of one level or all, their count,
// clearing by level and the export of the whole table.
Window {
    id: root
    objectName: "logRecordDialog"
    flags: Qt.Dialog
    title: qsTr("软件日志")
    width: userParaConfig.language === 0 ? 680 : 660
    height: 500
    visible: false
    color: "#f0f0f0"

    signal openWindow()
    signal closeWindow()

    onOpenWindow: {
        show()
        requestActivate()
    }
    onCloseWindow: close()

    function query() {
        if (levelFilter.currentIndex === 0)
            sqliteList.logRecordQuery(startPicker.text, stopPicker.text)
        else
            sqliteList.byMsgTypeQuery(startPicker.text, stopPicker.text, levelFilter.currentText)
    }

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
    }

    Row {
        id: filterRow
        x: 10
        y: spanRow.y + spanRow.height + 10
        spacing: 20
        KComboBox {
            id: levelFilter
            objectName: "levelFilter"
            width: 140
            height: 28
            model: [qsTr("所有"), qsTr("警告"), qsTr("关键信息"), qsTr("致命错误"), qsTr("一般信息")]
        }
        KButton {
            objectName: "queryButton"
            height: 28
            text: qsTr("查询")
            onClicked: root.query()
        }
    }

    QQC1.TableView {
        id: table
        objectName: "logTable"
        x: 10
        y: filterRow.y + filterRow.height + 10
        width: root.width - 20
        height: root.height - y - 50
        visible: sqliteList.tableViewVisible
        model: tableModel
        QQC1.TableViewColumn { role: "dateTime"; title: qsTr("产生时间"); width: 160 }
        QQC1.TableViewColumn { role: "level"; title: qsTr("信息级别"); width: 120 }
        QQC1.TableViewColumn { role: "category"; title: qsTr("信息类别"); width: 120 }
        QQC1.TableViewColumn {
            role: "message"
            title: qsTr("信息内容")
            width: Math.max(100, table.viewport.width - 400)
        }
    }

    Row {
        x: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("记录总数:")
            font.bold: true
            font.pixelSize: 15
        }
        Text {
            objectName: "countText"
            anchors.verticalCenter: parent.verticalCenter
            text: sqliteList.count
            font.bold: true
            font.pixelSize: 15
        }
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
            onClicked: sqliteList.clearLogRecord(levelFilter.currentIndex)
        }
        KButton {
            objectName: "exportButton"
            text: qsTr("导出...")
            onClicked: sqliteList.exportData()
        }
    }
}
