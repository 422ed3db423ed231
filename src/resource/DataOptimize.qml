import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The data page of the user settings: the data zero, what is done to a
// drawing when it is opened and its tolerances, the in-position tolerance and
// the switches of the process. Boxes and fields show userParaConfig; every
// edit goes to userParaManager.
Pane {
    id: root
    objectName: "dataOptimizePage"

    // key, label
    readonly property var switches: [
        ["startFinisReturnHome", qsTr("开机完成提示回零")],
        ["autoSplitBlock", qsTr("自动分块模式")],
        ["checkProcessFinishHome", qsTr("加工前检查回零是否完成")],
        ["eraseRepeatLine", qsTr("数据去除重线")],
        ["joinDrill", qsTr("数据合并")],
        ["dataCompare", qsTr("数据检查")],
        ["optimizeVerts", qsTr("优化顶点数")],
        ["splineToPolyline", qsTr("自动样条转多段")],
        ["optimIgnoreLayer", qsTr("忽略图层差异")],
        ["useAutoProcess", qsTr("启用自动化")]
    ]
    // key, label
    readonly property var tolerances: [
        ["pointEqualTol", qsTr("优化顶点公差:")],
        ["splineToPolylineTol", qsTr("样条转换精度:")],
        ["dataJoinOffset", qsTr("数据合并公差:")],
        ["inPlaceTol", qsTr("平台到位公差:")]
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Label { text: qsTr("数据零点:") }
            ComboBox {
                id: zeroBox
                objectName: "combo_dataZero"
                implicitWidth: 140
                model: [qsTr("中间"), qsTr("左上角"), qsTr("右上角"), qsTr("左下角"), qsTr("右下角"), qsTr("默认")]
                currentIndex: userParaConfig.dataZero
                onActivated: userParaManager.dataZero = index
                Connections {
                    target: userParaConfig
                    function onDataZeroChanged() { zeroBox.currentIndex = userParaConfig.dataZero }
                }
            }
        }

        GridLayout {
            columns: 3
            Repeater {
                model: root.switches
                CheckBox {
                    objectName: "check_" + modelData[0]
                    text: modelData[1]
                    checked: userParaConfig[modelData[0]]
                    onToggled: userParaManager[modelData[0]] = checked
                }
            }
            CheckBox {
                objectName: "check_layerRelation"
                text: qsTr("是否启用层关联")
                checked: userParaConfig.layerRelation === 1
                onToggled: userParaManager.layerRelation = checked ? 1 : 0
            }
        }

        GridLayout {
            columns: 4
            Repeater {
                model: root.tolerances
                RowLayout {
                    Layout.columnSpan: 2
                    Label {
                        text: modelData[1]
                        Layout.preferredWidth: Math.max(110, implicitWidth)
                    }
                    TextField {
                        objectName: "field_" + modelData[0]
                        Layout.preferredWidth: 100
                        selectByMouse: true
                        validator: RegularExpressionValidator { regularExpression: /[0-9]*\.?[0-9]*/ }
                        text: userParaConfig[modelData[0]]
                        onTextEdited: {
                            var value = parseFloat(text)
                            if (!isNaN(value))
                                userParaManager[modelData[0]] = value
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
