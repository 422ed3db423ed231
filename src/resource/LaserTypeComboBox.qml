import QtQuick 2.15
import QtQuick.Controls 2.15

// The laser models; the list index is the laser type the factory builds.
FittedComboBox {
    objectName: "combo_laserType"
    model: [
        qsTr("01-CO2激光器"),
        qsTr("02-无需串口控制激光器"),
        qsTr("03-光波纳秒激光器"),
        qsTr("04-SP激光器"),
        qsTr("05-英谷Pluse355激光器"),
        qsTr("06-MOPA光纤激光器"),
        qsTr("07-华日Q352激光器"),
        qsTr("08-华日POPLAR355激光器"),
        qsTr("09-华日35512激光器"),
        qsTr("10-英谷GRACE355激光器"),
        qsTr("11-PI激光器"),
        qsTr("12-JPT光纤激光器"),
        qsTr("13-EDGEWAVE SN_0910激光器"),
        qsTr("14-EDGEWAVE BX激光器"),
        qsTr("15-华快皮秒激光器"),
        qsTr("16-光波皮秒激光器"),
        qsTr("17-JPT_SEAL355激光器"),
        qsTr("18-HAIMUXING激光器"),
        qsTr("19-英谷皮秒激光器"),
        qsTr("20-国神激光器"),
        qsTr("21-卓镭激光器"),
        qsTr("22-华日OLAIVE_35510激光器"),
        qsTr("23-贝林激光器"),
        qsTr("24-罗根激光器"),
        qsTr("25-贝林Telent控制激光器"),
        qsTr("26-凯普林激光器")
    ]
    minimumWidth: 260
}
