/*
 * Checks KUserSetting, a set of 184 properties of mixed types, by walking its meta-object and by
 * trying chosen values. Stored settings travel through toJson and fromJson, while the list of
 * recent files takes a separate path: the same two calls write and read it in recentFiles.dat.
 * Tests of those calls therefore also depend on what that file holds. The remaining tests cover
 * when signals are sent, access to single list elements, the order and limit of recent files, and
 * bindings from QML.
 */
#include "settings/KUserSetting.h"

#include "SettingsTestSupport.h"
#include "VarnokTest.h"

#include <QFile>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Properties that toJson must leave out. The 21 names here and the 163 keys expected in the JSON
// add up to the 184 properties, so a new property has to be counted on one side or the other.
// recentFile is listed because it is missing from the JSON, although it is kept in its own file.
const QSet<QString> notStored = {
    "remainManualSortType", "releaseOrReverseTol", "isEnableFast", "findEdgeAxisX_pt1", "findEdgeAxisX_pt2",
    "findEdgeAxisY_pt1", "placeOrginPoint", "placeAngle", "isPlaceInit", "handMicroJoint",
    "automaticMicroJoint", "currentVisionGroup", "maxVisionGroup", "isRepeateCut", "remainRepeateCutCount",
    "isAllowBreakPointCut", "isBreakPointLocating", "isBreakPointCutPunch", "manualOrderIndex",
    "hatchBoundCvtArc", "recentFile",
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, which matters where an empty list
    // is expected to produce an existing file with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(KUserSetting, MetaObjectHoldsEveryPropertyWithItsSignal)
{
    KUserSetting s;
    const QMetaObject *mo = s.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 184);
    std::map<QByteArray, int> types;
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        EXPECT_TRUE(p.isReadable() && p.isWritable()) << p.name();
        ASSERT_TRUE(p.hasNotifySignal()) << p.name();
        // Each signal is named after its property and carries no arguments, so a listener has to
        // read the new value through the getter.
        EXPECT_EQ(p.notifySignal().methodSignature(), QByteArray(p.name()) + "Changed()");
        ++types[p.typeName()];
    }
    // The counts add up to 184: 87 + 54 + 29 + 6 + 5 + 2 + 1. Changing the type of a property
    // moves one from one line to another.
    EXPECT_EQ(types["double"], 87);
    EXPECT_EQ(types["bool"], 54);
    EXPECT_EQ(types["int"], 29);
    EXPECT_EQ(types["QList<double>"], 6);
    EXPECT_EQ(types["QPointF"], 5);
    EXPECT_EQ(types["QString"], 2);
    EXPECT_EQ(types["QStringList"], 1);
    // Declaration order is the table's.
    EXPECT_STREQ(mo->property(mo->propertyOffset()).name(), "dockedType");
    EXPECT_STREQ(mo->property(mo->propertyCount() - 1).name(), "hatchBoundCvtArc");
}

TEST(KUserSetting, ConstructionGivesTheTableDefaults)
{
    KUserSetting s;
    const struct { const char *name; QVariant value; } table[] = {
        {"dockedType", 1}, {"csType", 1}, {"jumpSpeed", 500.0}, {"jumpAcc", 200.0},
        {"checkEdgLineAccelerate", 3000.0}, {"runBorderSpeed", 150.0}, {"defaultAirPre", 3.0},
        {"globleFollowHeight", 8.0}, {"defualtJsEditPath", QStringLiteral("C:\\Windows\\notepad.exe")},
        {"sortByLayer", true}, {"startPointRatio", 0.5}, {"releaseOrReverseTol", 0.05},
        {"microJointCount", 4}, {"splineToPolylineTol", 0.05}, {"findEdgeAxisX_pt2", QPointF(900, 300)},
        {"findEdgeAxisY_pt1", QPointF(400, 1300)}, {"laserDeviceConnectInfo", QStringLiteral("COM0")},
        {"maxVisionGroup", 32}, {"cutAfterAutoReturned", true}, {"mutiCircle", 2},
        {"yAxisSlaveMoterNum", 3}, {"yAxisIsTwoDrive", true}, {"zAxisMainMoterNum", 4},
        {"fastValue", 100.0}, {"hatchBoundCvtArc", true}, {"onlyCutSelected", false},
        {"currentRelativeZero", QPointF(0, 0)}, {"recentFile", QStringList()},
    };
    // Looked up by string, so each name has to match the declared spelling exactly; an unknown
    // name gives an invalid QVariant and fails the comparison.
    for (const auto &row : table)
        EXPECT_EQ(s.property(row.name), row.value) << row.name;
    // There are two list lengths: cutNumb and laserOpenDelay have 17 elements, the zero and tag
    // point lists have 11. The tests on index limits below rely on this difference.
    EXPECT_EQ(s.cutNumb(), QList<double>(SettingAccess::filled(17, 1.0)));
    EXPECT_EQ(s.laserOpenDelay(), QList<double>(SettingAccess::filled(17, 0.0)));
    for (const QList<double> &l : {s.relativeZerosX(), s.relativeZerosY(), s.tagPointX(), s.tagPointY()})
        EXPECT_EQ(l, QList<double>(SettingAccess::filled(11, 0.0)));
}

TEST(KUserSetting, SettersAnnounceOnlyChanges)
{
    KUserSetting s;
    SettingsTest::NotifyCounter counter(&s);
    const QMetaObject *mo = s.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QVariant current = p.read(&s);
        // Each property is written twice: first with its own value, which must stay silent, then
        // with a different one, which must be announced exactly once.
        ASSERT_TRUE(p.write(&s, current)) << p.name();
        EXPECT_EQ(counter.count(p.name()), 0) << p.name();
        const QVariant other = SettingsTest::otherValue(current, i);
        ASSERT_TRUE(p.write(&s, other)) << p.name();
        EXPECT_EQ(counter.count(p.name()), 1) << p.name();
        EXPECT_TRUE(SettingsTest::same(p.read(&s), other)) << p.name();
    }
    // One signal per property in total also shows that no setter sets off the signal of another
    // property.
    EXPECT_EQ(counter.total(), 184);

    counter.clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is not equal to itself, so the setter's check for a change succeeds each time and the
    // second, identical write is announced as well.
    s.setJumpSpeed(nan);
    s.setJumpSpeed(nan);
    s.setPlaceAngle(nan);
    s.setPlaceAngle(nan);
    EXPECT_EQ(counter.count("jumpSpeed"), 2);
    EXPECT_EQ(counter.count("placeAngle"), 2);
}

// Covers three kinds of write: a scalar setter, an element slot and a whole list. The lambdas run
// directly inside the setter call, so a signal sent too early would make the test hang and not
// just fail.
TEST(KUserSetting, SignalsComeAfterTheLockIsReleased)
{
    KUserSetting s;
    QStringList seen;
    QList<double> seenList;
    // A slot that reads back through the getters would deadlock if the
    // signal were emitted under the (non-recursive) mutex.
    QObject::connect(&s, &KUserSetting::laserDeviceConnectInfoChanged, [&] { seen << s.laserDeviceConnectInfo(); });
    QObject::connect(&s, &KUserSetting::cutNumbChanged, [&] { seenList = s.cutNumb(); });
    QObject::connect(&s, &KUserSetting::recentFileChanged, [&] { seen << s.recentFile(); });
    s.setLaserDeviceConnectInfo(QStringLiteral("COM3"));
    s.cutNumbSetAt(2, 4);
    s.setRecentFile({QStringLiteral("/a.dxf")});
    EXPECT_EQ(seen, QStringList({"COM3", "/a.dxf"}));
    ASSERT_EQ(seenList.size(), 17);
    EXPECT_EQ(seenList.at(2), 4.0);
}

TEST(KUserSetting, ElementSlotsThroughTheMetaObject)
{
    KUserSetting s;
    SettingsTest::NotifyCounter counter(&s);
    struct Get { const char *slot; int idx; double expected; };
    s.tagPointXSetAt(10, 7.5);
    counter.clear();
    // The index limit depends on the list: 11 is already outside tagPointX, while 16 is still the
    // last element of cutNumb. Starting value at -99 proves that a returned 0 came from the slot.
    for (const Get &g : {Get{"tagPointXGetAt", 11, 0}, Get{"tagPointXGetAt", 10, 7.5}, Get{"tagPointXGetAt", -1, 0},
                         Get{"cutNumbGetAt", 16, 1}, Get{"cutNumbGetAt", 17, 0}, Get{"laserOpenDelayGetAt", 0, 0},
                         Get{"relativeZerosYGetAt", 11, 0}}) {
        double value = -99;
        ASSERT_TRUE(QMetaObject::invokeMethod(&s, g.slot, Q_RETURN_ARG(double, value), Q_ARG(int, g.idx))) << g.slot;
        EXPECT_EQ(value, g.expected) << g.slot << " " << g.idx;
    }
    struct Set { const char *slot; const char *list; int idx; bool ok; };
    for (const Set &c : {Set{"tagPointXSetAt", "tagPointX", -1, false}, Set{"tagPointYSetAt", "tagPointY", 11, false},
                         Set{"relativeZerosXSetAt", "relativeZerosX", 0, true},
                         Set{"laserOpenDelaySetAt", "laserOpenDelay", 17, false},
                         Set{"cutNumbSetAt", "cutNumb", 3, true}}) {
        counter.clear();
        // Starts as the opposite of the expected answer, so a slot that returned nothing would be
        // caught.
        bool ok = !c.ok;
        // cutNumb element 3 already holds 1: the write still announces itself.
        ASSERT_TRUE(QMetaObject::invokeMethod(&s, c.slot, Q_RETURN_ARG(bool, ok), Q_ARG(int, c.idx), Q_ARG(double, 1.0)));
        EXPECT_EQ(ok, c.ok) << c.slot << " " << c.idx;
        EXPECT_EQ(counter.total(), c.ok ? 1 : 0) << c.slot;
        EXPECT_EQ(counter.count(c.list), c.ok ? 1 : 0) << c.slot;
    }
    // A refused write at index 17 must not lengthen laserOpenDelay, and a successful one at 0 must
    // not change the size of relativeZerosX.
    EXPECT_EQ(s.relativeZerosX().size(), 11);
    EXPECT_EQ(s.laserOpenDelay().size(), 17);
}

TEST(KUserSetting, ToJsonWritesExactlyTheStoredMembers)
{
    KUserSetting s;
    const QJsonObject o = s.toJson();
    EXPECT_EQ(o.size(), 163);
    const QMetaObject *mo = s.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        // Tested in both directions: a property in notStored must be absent, and each other one
        // must be present under its own name.
        EXPECT_EQ(o.contains(name), !notStored.contains(name)) << p.name();
        if (!o.contains(name))
            continue;
        const QJsonValue v = o.value(name);
        const QByteArray t = p.typeName();
        if (t == "double" || t == "int")
            EXPECT_TRUE(v.isDouble()) << p.name();
        else if (t == "bool")
            EXPECT_TRUE(v.isBool()) << p.name();
        else if (t == "QString")
            EXPECT_TRUE(v.isString()) << p.name();
        else
            EXPECT_TRUE(v.isArray()) << p.name();
    }
    EXPECT_EQ(o.value("cutNumb").toArray().size(), 17);
    EXPECT_EQ(o.value("tagPointY").toArray().size(), 11);
    // A point is stored as an array of two numbers, x first.
    EXPECT_EQ(o.value("currentRelativeZero").toArray(), QJsonArray({0.0, 0.0}));
    EXPECT_EQ(o.value("defualtJsEditPath").toString(), QStringLiteral("C:\\Windows\\notepad.exe"));
    // The fallback of -1 tells a stored 0 from a key that is missing or not a number.
    EXPECT_EQ(o.value("manaulMicroJointLength").toDouble(-1), 0.0);
}

TEST(KUserSetting, FromJsonConversions)
{
    KUserSetting s;
    SettingsTest::NotifyCounter counter(&s);
    // fromJson also reads recentFiles.dat, so the zero count holds only while that file is absent
    // or lists no names.
    s.fromJson(QJsonObject());
    EXPECT_EQ(counter.total(), 0);

    struct Case { const char *key; QJsonValue json; QVariant expected; };
    // Most expected values differ from the defaults, which shows that a value of the wrong type
    // overwrites the setting with zero, false or an empty string. csType takes whole numbers only,
    // so 2.5 gives 0, while manualFindEdgeType cuts off the fraction, so -2.7 gives -2. 1e12 does
    // not fit an int and becomes 0. A point fills a missing or unusable coordinate with 0.
    const Case cases[] = {
        {"csType", 2.5, 0},
        {"csType", 7, 7},
        {"dockedType", 1e12, 0},
        {"manualFindEdgeType", 2.5, 2},
        {"manualFindEdgeType", -2.7, -2},
        {"manualFindEdgeType", "3", 0},
        {"jumpSpeed", "500", 0.0},
        {"jumpSpeed", 750.5, 750.5},
        {"sortByLayer", 1, false},
        {"sortNoReverse", true, true},
        {"laserDeviceConnectInfo", 5, QString()},
        {"defualtJsEditPath", "/usr/bin/gedit", QStringLiteral("/usr/bin/gedit")},
        {"currentRelativeZero", QJsonArray{5}, QPointF(5, 0)},
        {"currentRelativeZero", QJsonArray{"a", 4}, QPointF(0, 4)},
        {"currentRelativeZero", 3, QPointF(0, 0)},
    };
    for (const Case &c : cases) {
        // A new object for each case keeps repeated keys, such as csType, from seeing the value
        // left by the case before.
        KUserSetting t;
        t.fromJson(QJsonObject{{c.key, c.json}});
        EXPECT_EQ(t.property(c.key), c.expected) << c.key;
    }

    counter.clear();
    s.fromJson(QJsonObject{{"relativeZerosX", QJsonArray{1, 2}}});
    EXPECT_EQ(counter.count("relativeZerosX"), 2);
    EXPECT_EQ(counter.total(), 2);
    QList<double> expected = SettingAccess::filled(11, 0.0);
    expected[0] = 1;
    expected[1] = 2;
    EXPECT_EQ(s.relativeZerosX(), expected);

    counter.clear();
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(i + 100);
    // The array runs from 100 to 119 and tagPointY has 11 elements, so the last one written is 110
    // at index 10. In cutNumb the string and the bool both become 0, and the fourth element keeps
    // its default of 1. The bare number for laserOpenDelay is ignored.
    s.fromJson(QJsonObject{{"tagPointY", twenty}, {"cutNumb", QJsonArray{"x", true, 3}}, {"laserOpenDelay", 4}});
    EXPECT_EQ(s.tagPointY().size(), 11);
    EXPECT_EQ(s.tagPointY().last(), 110.0);
    EXPECT_EQ(counter.count("tagPointY"), 11);
    EXPECT_EQ(s.cutNumb().mid(0, 4), QList<double>({0, 0, 3, 1}));
    EXPECT_EQ(s.cutNumb().size(), 17);
    EXPECT_EQ(counter.count("laserOpenDelay"), 0);

    // Same value: the setter emits nothing.
    counter.clear();
    s.fromJson(QJsonObject{{"jumpAcc", 200}, {"qmlWarning", true}});
    EXPECT_EQ(counter.total(), 0);
}

TEST(KUserSetting, RoundTripRestoresEveryStoredProperty)
{
    KUserSetting a;
    const QMetaObject *mo = a.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        ASSERT_TRUE(p.write(&a, SettingsTest::otherValue(p.read(&a), i))) << p.name();
    }
    a.setJumpSpeed(0.1 + 0.2); // not exactly representable in decimal
    a.setCompensateExpand(1e-300);
    // Besides returning the JSON, this call writes the recent files of a to disk. It must run
    // before b.fromJson, which reads them back from there.
    const QJsonObject saved = a.toJson();

    KUserSetting b;
    b.fromJson(QJsonObject::fromVariantMap(saved.toVariantMap()));
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const QString name = QString::fromLatin1(p.name());
        // Properties that are not stored keep the defaults in b and so must differ from a, where
        // each one was changed. recentFile is the exception: it is absent from the JSON but
        // returns through its own file.
        if (notStored.contains(name) && name != "recentFile")
            EXPECT_FALSE(SettingsTest::same(p.read(&b), p.read(&a))) << p.name();
        else
            EXPECT_TRUE(SettingsTest::same(p.read(&b), p.read(&a)))
                << p.name() << ": " << SettingsTest::text(p.read(&b)) << " / " << SettingsTest::text(p.read(&a));
    }
}

// The four blocks share recentFiles.dat and must run in this order, since the last one removes the
// file that the third has written. The bare file name is resolved against the current directory.
TEST(KUserSetting, RecentFilesFile)
{
    {
        KUserSetting s;
        s.toJson();
        EXPECT_EQ(readFile("recentFiles.dat"), QByteArray());
        // An empty file reads as an empty list, not as one empty name.
        SettingsTest::NotifyCounter counter(&s);
        s.fromJson(QJsonObject());
        EXPECT_TRUE(s.recentFile().isEmpty());
        EXPECT_EQ(counter.total(), 0);
    }
    {
        KUserSetting s;
        s.setRecentFile({QStringLiteral("/jobs/零件.dxf"), QStringLiteral("/jobs/b.dxf")});
        s.toJson();
        // Names are joined with "|" in UTF-8, with no separator at the end and no line break.
        EXPECT_EQ(readFile("recentFiles.dat"), QStringLiteral("/jobs/零件.dxf|/jobs/b.dxf").toUtf8());
        KUserSetting t;
        t.fromJson(QJsonObject());
        EXPECT_EQ(t.recentFile(), s.recentFile());
    }
    {
        VarnokTest::writeFile("recentFiles.dat", "|/a.dxf||/b|c.dxf|");
        KUserSetting s;
        s.fromJson(QJsonObject());
        // A name that held "|" comes back as two names; empty parts are dropped.
        EXPECT_EQ(s.recentFile(), QStringList({"/a.dxf", "/b", "c.dxf"}));
    }
    {
        ASSERT_TRUE(QFile::remove("recentFiles.dat"));
        KUserSetting s;
        s.setRecentFile({QStringLiteral("/kept.dxf")});
        s.fromJson(QJsonObject());
        // A missing file leaves the current list alone, in contrast to an empty file, which reads
        // as an empty list.
        EXPECT_EQ(s.recentFile(), QStringList({"/kept.dxf"}));
    }
}

TEST(KUserSetting, RecordingRecentFiles)
{
    KUserSetting s;
    SettingsTest::NotifyCounter counter(&s);
    s.recordRecentFile(QStringLiteral("/a.dxf"));
    s.recordRecentFile(QStringLiteral("/b.dxf"));
    s.recordRecentFile(QStringLiteral("/a.dxf"));
    // The newest name comes first. Recording /a.dxf again moves it to the front and does not add
    // it twice.
    EXPECT_EQ(s.recentFile(), QStringList({"/a.dxf", "/b.dxf"}));
    counter.clear();
    s.recordRecentFile(QStringLiteral("/a.dxf"));
    // The name is already at the front, so the list stays the same and nothing is announced.
    EXPECT_EQ(counter.total(), 0);
    for (int i = 0; i < 20; ++i)
        s.recordRecentFile(QStringLiteral("/f%1.dxf").arg(i));
    // The list is capped at 20. With /a.dxf and /b.dxf already in it, the twenty new names would
    // make 22, so the two oldest fall off the end.
    EXPECT_EQ(s.recentFile().size(), 20);
    EXPECT_EQ(s.recentFile().first(), QStringLiteral("/f19.dxf"));
    EXPECT_FALSE(s.recentFile().contains("/a.dxf"));
    EXPECT_FALSE(s.recentFile().contains("/b.dxf"));
    s.forgetRecentFile(QStringLiteral("/f5.dxf"));
    EXPECT_EQ(s.recentFile().size(), 19);
}

TEST(KUserSetting, QmlBindsAndCallsElementSlots)
{
    KUserSetting s;
    QQmlEngine engine;
    // Set before the component is created, because its bindings read userSetting during create().
    engine.rootContext()->setContextProperty("userSetting", &s);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property real speed: userSetting.jumpSpeed\n"
                      "  property int zeros: userSetting.relativeZerosX.length\n"
                      "  Component.onCompleted: {\n"
                      "    userSetting.cutNumbSetAt(2, 5)\n"
                      "    userSetting.relativeZerosX = [1, 2, 3]\n"
                      "  }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("speed").toDouble(), 500.0);
    EXPECT_EQ(s.cutNumbGetAt(2), 5.0);
    // A list of another length replaces the list; the element slots follow it.
    EXPECT_EQ(s.relativeZerosX(), QList<double>({1, 2, 3}));
    // The binding first saw the default length of 11 and followed the signal sent when QML
    // assigned the shorter list. Index 3 is now out of range and index 2 is the last valid one.
    EXPECT_EQ(root->property("zeros").toInt(), 3);
    EXPECT_FALSE(s.relativeZerosXSetAt(3, 1));
    EXPECT_TRUE(s.relativeZerosXSetAt(2, 9));
    // A change made from C++ after creation reaches the binding too, through the notify signal of
    // jumpSpeed.
    s.setJumpSpeed(800);
    EXPECT_EQ(root->property("speed").toDouble(), 800.0);
}
