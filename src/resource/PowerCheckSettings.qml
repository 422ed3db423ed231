import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15

// The meter and compensation settings both power check dialogs show.
GridLayout {
    objectName: "powerCheckSettings"
    columns: 3
    columnSpacing: 6

    // A field writes its property only when the text is a number.
    function number(text) {
        var v = Number(text)
        return text.length > 0 && isFinite(v) ? v : NaN
    }

    Label { text: qsTr("当前功率:") }
    TextField {
        objectName: "field_curPower"
        text: powerCheckNew.curPower
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.curPower = v }
    }
    Item { width: 1 }
    Label { text: qsTr("校正系数:") }
    TextField {
        objectName: "field_caliFactor"
        text: powerCheckNew.caliFactor
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.caliFactor = v }
    }
    Button { objectName: "button_getPower2"; text: qsTr("计算"); onClicked: powerCheckNew.getPower2() }
    Label { text: qsTr("参考功率:") }
    TextField {
        objectName: "field_refPower"
        text: powerCheckNew.refPower
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.refPower = v }
    }
    Button { objectName: "button_getPower"; text: qsTr("获取"); onClicked: powerCheckNew.getPower() }
    Label { text: qsTr("检测频次:") }
    TextField {
        objectName: "field_powerCheckFreq"
        text: powerCheckNew.powerCheckFreq
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.powerCheckFreq = v }
    }
    Label { text: qsTr("次") }
    Label { text: qsTr("功率最大差值:") }
    TextField {
        objectName: "field_powerMaxOffset"
        text: powerCheckNew.powerMaxOffset
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.powerMaxOffset = v }
    }
    Item { width: 1 }
    Label { text: qsTr("激光稳定时间:") }
    TextField {
        objectName: "field_laserStabyTime"
        text: powerCheckNew.laserStabyTime
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.laserStabyTime = v }
    }
    Item { width: 1 }
    Label { text: qsTr("自动补偿公差:") }
    TextField {
        objectName: "field_powerAutoOffset"
        text: powerCheckNew.powerAutoOffset
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.powerAutoOffset = v }
    }
    Item { width: 1 }
    Label { text: qsTr("功率因子补偿步长:") }
    TextField {
        objectName: "field_powerAutoOffsetStep"
        text: powerCheckNew.powerAutoOffsetStep
        onEditingFinished: { var v = number(text); if (!isNaN(v)) powerCheckNew.powerAutoOffsetStep = v }
    }
    Item { width: 1 }
    CheckBox {
        objectName: "check_usePowerAutoOffset"
        Layout.columnSpan: 2
        text: qsTr("使用功率自动补偿")
        checked: powerCheckNew.usePowerAutoOffset
        onToggled: powerCheckNew.usePowerAutoOffset = checked
    }
    Button { objectName: "button_savePowerCheck"; text: qsTr("保存"); onClicked: powerCheckNew.saveSetup() }
}
