/*
 * Checks the device settings object: its Qt properties with their change signals, its
 * bounds-checked access to the two per-axis lists, and its JSON form. The lists keep a fixed
 * length of 13 whatever is written to them. Signals are counted by a NotifyCounter attached to the
 * object before the writes.
 */
#include "settings/KDeviceConfig.h"

#include "SettingsTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

TEST(KDeviceConfig, MembersAndDefaults)
{
    KDeviceConfig c;
    const QMetaObject *mo = c.metaObject();
    // The order matters as well as the names, since the loop compares them with the properties by
    // index.
    const char *names[] = {"countPerUnit", "jogReverse", "wAxisCircleCount", "cutRangeLeft", "cutRangeTop",
                           "cutRangeRight", "cutRangeBottom", "secureHeight", "enableHeightController",
                           "enableVision", "enableDoublePlatform", "cutRangeLeft2", "cutRangeTop2",
                           "cutRangeRight2", "cutRangeBottom2", "maxPower"};
    // propertyOffset() skips the properties inherited from the base class, such as objectName.
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 16);
    for (int i = 0; i < 16; ++i) {
        const QMetaProperty p = mo->property(mo->propertyOffset() + i);
        EXPECT_STREQ(p.name(), names[i]);
        EXPECT_EQ(p.notifySignal().methodSignature(), QByteArray(names[i]) + "Changed()");
    }
    EXPECT_EQ(c.countPerUnit(), QList<double>(SettingAccess::filled(13, 1000.0)));
    EXPECT_EQ(c.jogReverse(), QList<bool>(SettingAccess::filled(13, false)));
    EXPECT_EQ(c.wAxisCircleCount(), 200000.0);
    EXPECT_EQ(c.cutRangeTop(), 3000.0);
    EXPECT_EQ(c.cutRangeRight(), 1500.0);
    EXPECT_EQ(c.cutRangeRight2(), -1500.0);
    EXPECT_TRUE(c.enableHeightController());
    EXPECT_FALSE(c.enableVision());
    EXPECT_EQ(c.maxPower(), 3000.0);
    EXPECT_EQ(KDeviceConfig::instance(), KDeviceConfig::instance());
}

TEST(KDeviceConfig, ElementRules)
{
    KDeviceConfig c;
    SettingsTest::NotifyCounter counter(&c);
    // Valid indexes are 0 to 12. Reading outside them gives 0 or false, and writing returns false
    // without a signal.
    EXPECT_EQ(c.countPerUnitGetAt(13), 0.0);
    EXPECT_EQ(c.countPerUnitGetAt(12), 1000.0);
    EXPECT_FALSE(c.countPerUnitSetAt(13, 5));
    EXPECT_FALSE(c.jogReverseGetAt(-1));
    EXPECT_FALSE(c.jogReverseSetAt(-1, true));
    EXPECT_EQ(counter.total(), 0);
    // The value is already 1000, yet countPerUnitSetAt() signals anyway. setCountPerUnit(), tested
    // below, stays silent when nothing changes.
    EXPECT_TRUE(c.countPerUnitSetAt(4, 1000));
    EXPECT_EQ(counter.count("countPerUnit"), 1);
    EXPECT_TRUE(c.jogReverseSetAt(12, true));
    EXPECT_TRUE(c.jogReverseGetAt(12));
    EXPECT_EQ(counter.count("jogReverse"), 1);

    counter.clear();
    c.setCountPerUnit(1, 1000);
    EXPECT_EQ(counter.total(), 0);
    c.setCountPerUnit(1, 2000);
    EXPECT_EQ(counter.count("countPerUnit"), 1);
    EXPECT_EQ(c.countPerUnitGetAt(1), 2000.0);
    c.setCountPerUnit(20, 5);
    c.setCountPerUnit(-1, 5);
    // The one signal comes from the change to 2000; the writes to 20 and -1 neither signal nor
    // lengthen the list.
    EXPECT_EQ(counter.total(), 1);
    EXPECT_EQ(c.countPerUnit().size(), 13);

    // The slot is reachable from QML by its overloaded name.
    ASSERT_TRUE(QMetaObject::invokeMethod(&c, "setCountPerUnit", Q_ARG(int, 2), Q_ARG(double, -500.0)));
    EXPECT_EQ(c.countPerUnitGetAt(2), -500.0);
}

TEST(KDeviceConfig, JsonSection)
{
    KDeviceConfig c;
    const QJsonObject defaults = c.toJson();
    EXPECT_EQ(defaults.size(), 16);
    EXPECT_EQ(defaults.value("countPerUnit").toArray().size(), 13);
    EXPECT_TRUE(defaults.value("jogReverse").toArray().at(0).isBool());
    EXPECT_EQ(defaults.value("cutRangeRight2").toDouble(), -1500.0);

    SettingsTest::NotifyCounter counter(&c);
    // Each key tests one rule: a list that is too short, a number in place of a bool, a number
    // given as text, and one correct value.
    c.fromJson(QJsonObject{{"countPerUnit", QJsonArray{500}},
                           {"jogReverse", QJsonArray{1, true}},
                           {"maxPower", "3000"},
                           {"enableVision", 1},
                           {"enableDoublePlatform", true}});
    EXPECT_EQ(c.countPerUnitGetAt(0), 500.0);
    // Elements that the short array does not reach keep their old values.
    EXPECT_EQ(c.countPerUnitGetAt(1), 1000.0);
    EXPECT_FALSE(c.jogReverseGetAt(0));
    EXPECT_TRUE(c.jogReverseGetAt(1));
    EXPECT_EQ(counter.count("jogReverse"), 2); // one per element written
    // A scalar key with the wrong type is not skipped: the text "3000" turns the setting into 0
    // and does not keep the default of 3000.
    EXPECT_EQ(c.maxPower(), 0.0);
    EXPECT_FALSE(c.enableVision());
    EXPECT_TRUE(c.enableDoublePlatform());

    QJsonArray long20;
    for (int i = 0; i < 20; ++i)
        long20.append(i);
    // The longer array is cut at 13 entries. A value that is not an array leaves the list as it
    // was, unlike a wrongly typed scalar.
    c.fromJson(QJsonObject{{"countPerUnit", long20}, {"jogReverse", "yes"}});
    EXPECT_EQ(c.countPerUnit().size(), 13);
    EXPECT_EQ(c.countPerUnitGetAt(12), 12.0);
    EXPECT_TRUE(c.jogReverseGetAt(1));

    c.setCutRangeLeft(-12.5);
    KDeviceConfig d;
    d.fromJson(c.toJson());
    // Comparing the JSON forms covers all 16 settings at once, including the ones changed earlier
    // in this test.
    EXPECT_EQ(d.toJson(), c.toJson());
}
