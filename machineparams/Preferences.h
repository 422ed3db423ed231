#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// Moves the machine parameter groups between the parameter store (JQFile) and
// the objects that hold them (QML "preferences"): a load hands each section of
// a table to its manager's fromJson, a save writes the whole table from the
// back-ends' toJson. A save returns whether the table really reached the store;
// a failed one is logged and leaves the owner's isSave flag set.
class Preferences : public QObject
{
    Q_OBJECT

public:
    explicit Preferences(QObject *parent = nullptr);
    static Preferences *instance();

public slots:
    // Table 1 from the galvo, camera, platform, laser and motor back-ends; logs
    // "设备参数保存成功" and clears the galvo back-end's isSave when it was set.
    bool saveDeviceParameters();
    // Table 1's sections into their managers: galvo, camera, platform, laser, motor.
    void deviceParaInit();
    // Table 2 from CUserParaConfig, CGalvoCalib and CPowerCheckNew; logs
    // "用户配置参数保存成功" and clears CUserParaConfig's isSave when it was set.
    bool saveUserParaConfig();
    // Table 2's sections: "userParaConfig", "galvoCalib", "powerCheck".
    void userParaConfigInit();
    // Table 5: {"globalParameter": CGlobalParameter::toJson()}.
    bool saveGlobalParameters();
    // Table 5's "globalParameter" into CGlobalParaManager.
    void loadGlobalParameters();

private:
    // Indented JSON text of the table's object into the store; logs the failure.
    bool writeTable(int index, const QJsonObject &object);
    // The table's object; an empty object when the table holds no JSON object.
    QJsonObject readTable(int index);
};
