#include "SettingsSnapshot.h"

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/CutTest.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"

#include <gtest/gtest.h>

namespace {

QList<QObject *> settingsObjects()
{
    return {CGlobalParameter::instance(),      CapPara::instance(),
            CUserParaConfig::instance(),       LayerParameter::instance(),
            LaserSettingParameter::instance(), Fly2DCutPara::instance(),
            PlatformSettingParameter::instance(), KUserSetting::instance(),
            KDeviceConfig::instance(),         CameraSettingParameter::instance(),
            MotorSettingParameter::instance(), CHardwareConfig::instance(),
            DualPlatAutoProcess::instance(),   CutTest::instance(),
            CMarkLocatorAction::instance(),    GalvoSettingParameter::instance()};
}

// Takes the start-up settings before the first test of the binary and writes
// them back after each test.
class SettingsRestorer : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        if (!m_taken) {
            m_snapshot = SettingsSnapshot::take();
            m_taken = true;
        }
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        if (m_taken)
            m_snapshot.restore();
    }

    SettingsSnapshot m_snapshot;
    bool m_taken = false;
};

const bool restorerInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SettingsRestorer);
    return true;
}();

} // namespace

SettingsSnapshot SettingsSnapshot::take()
{
    SettingsSnapshot s;
    for (QObject *object : settingsObjects()) {
        const QMetaObject *meta = object->metaObject();
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (p.isReadable() && p.isWritable() && !p.isConstant())
                s.m_values.append({object, p, p.read(object)});
        }
    }
    return s;
}

void SettingsSnapshot::restore() const
{
    for (const Value &v : m_values)
        v.property.write(v.object, v.value);
}

