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
    // Table 0: {"hardwareConfig": CHardwareConfig::toJson()}; logs
    // "硬件配置参数保存成功" after every successful write.
    bool saveHardwareConfig();
    // Table 0 into the hardware configuration: repeated ports dropped from the
    // parsed document (inputs, then outputs), the status view's port names,
    // then CHardwareConfigManager. The stored text keeps its repeats.
    void loadHardwareConfig();
    void hardwareConfigInit();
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
    // Table 3: {"CapParameter": CapPara::toJson()}; logs "卷料参数保存成功" and
    // clears CapPara's isSave when it was set.
    bool saveCapParameters();
    // Table 3's "CapParameter" into CapParaManager.
    void capParaInit();
    // Table 4: {"DualPlatformParameter": DualPlatAutoProcess::toJson()}; logs
    // "双平台参数保存成功" and clears DualPlatAutoProcess's isSave when it was set.
    bool saveDualPlatformParameters();
    // Table 4's "DualPlatformParameter" into CDualPlatformParaManager.
    void dualPlatformInit();
    // Table 6 from Fly2DCutPara and FlyCutPara; logs "飞行参数保存成功" and
    // clears Fly2DCutPara's isSave when it was set.
    bool saveFlyParameters();
    // Table 6's "fly2DCutParameter", then "flyCutParameter", into their managers.
    void flyParaInit();

private:
    // Indented JSON text of the table's object into the store; logs the failure.
    bool writeTable(int index, const QJsonObject &object);
    // The table's object; an empty object when the table holds no JSON object.
    QJsonObject readTable(int index);
};
