#include "SettingsSnapshot.h"

#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "settings/KUserSetting.h"

#include <gtest/gtest.h>

namespace {

// The device configuration, the test cut and the mark locator are left out:
// writing their start-up values back between the card tests makes a later
// buffered run lose its card link now and then.
QList<QObject *> settingsObjects()
{
    return {CGlobalParameter::instance(),         CUserParaConfig::instance(),
            LayerParameter::instance(),           LaserSettingParameter::instance(),
            PlatformSettingParameter::instance(), KUserSetting::instance(),
            CameraSettingParameter::instance(),   MotorSettingParameter::instance(),
            CHardwareConfig::instance(),          GalvoSettingParameter::instance()};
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

