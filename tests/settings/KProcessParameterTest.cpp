/*
 * Checks KProcessParameter, which holds 72 list properties with one element per layer, plus the
 * scalar layerCurrentIndex. One table of names and default values, kept in property order, drives
 * the checks on reflection, fresh objects and JSON output, so its row order matters. Values are
 * then moved by three routes: slots that touch one element, JSON for the whole object, and a file
 * holding a single layer that is exported or imported through a dialog. The file tests share a
 * fixture in which the dialog answer is queued before the call, and signals, warnings and stored
 * values are compared afterwards.
 */
#include "settings/KProcessParameter.h"

#include "common/KNotifyChannel.h"

#include "SettingsTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// One row per list property. The row's position is compared with the property index, and the type
// held in the QVariant also matters: toJson's test looks at it to tell int lists from the others.
struct Catalogue { const char *name; QVariant value; };

// Element defaults by property position.
const Catalogue defaults[] = {
    {"lineSpeed", 200.0}, {"lineAccelerate", 3000.0}, {"arcAccelerate", 3000.0}, {"liftHeight", 10.0},
    {"nozzleHeight", 5.0}, {"laserPower", 100.0}, {"laserFreq", 30000.0}, {"laserDuty", 50.0},
    {"focusHeight", 0.0}, {"stopTime", 0.0}, {"airPressure", 0.0}, {"usePSO", false}, {"dotPitch", 5.0},
    {"laserOffDelay", 0.0}, {"airType", 0}, {"leadLineSpeed", 200.0}, {"leadLaserPower", 0.0},
    {"leadLaserFreq", 30000.0}, {"leadLaserDuty", 50.0}, {"leadUsePSO", false}, {"leadDotPitch", 5.0},
    {"punchLevel", 0},
    {"isEnabledFollowTime1", false}, {"followTime1", 2000.0}, {"nozzleHeight1", 10.0}, {"laserPower1", 100.0},
    {"laserFreq1", 30000.0}, {"laserDuty1", 50.0}, {"focusHeight1", 0.0}, {"stopTime1", 0.0},
    {"followSpeed1", 30.0}, {"airPressure1", 0.0}, {"isPunchAir1", false}, {"punchAirTime1", 0.0},
    {"isEnabledFollowTime2", false}, {"followTime2", 2000.0}, {"nozzleHeight2", 10.0}, {"laserPower2", 100.0},
    {"laserFreq2", 30000.0}, {"laserDuty2", 50.0}, {"focusHeight2", 0.0}, {"stopTime2", 0.0},
    {"followSpeed2", 30.0}, {"airPressure2", 0.0}, {"isPunchAir2", false}, {"punchAirTime2", 0.0},
    {"isEnabledFollowTime3", false}, {"followTime3", 2000.0}, {"nozzleHeight3", 10.0}, {"laserPower3", 100.0},
    {"laserFreq3", 30000.0}, {"laserDuty3", 50.0}, {"focusHeight3", 0.0}, {"stopTime3", 0.0},
    {"followSpeed3", 30.0}, {"airPressure3", 0.0}, {"isPunchAir3", false}, {"punchAirTime3", 0.0},
    {"lineSpeed1", 200.0}, {"lineAccelerate1", 3000.0}, {"arcAccelerate1", 3000.0}, {"usePSO1", false},
    {"dotPitch1", 5.0}, {"maxTinyLen", 200.0}, {"maxTinyAng", 0.3}, {"isEnableFreqCurse", false},
    {"isEnablePowerCurse", false}, {"isConstHeightCut", false}, {"placeMaterialType", QString()},
    {"placeThickness", QString()}, {"placeNozzle", QString()}, {"userText", QString()},
};

// The property arrives as a QVariant around a typed list such as QList<double>, which Qt converts
// element by element to a QVariantList. An unknown name gives an empty list, so callers check the
// size before they loop; otherwise a mistyped name would pass without comparing anything.
QVariantList listOf(const KProcessParameter &p, const char *name)
{
    return p.property(name).value<QVariantList>();
}

// Gives every element of every list a value that differs per layer and per property.
void fillDistinct(KProcessParameter &p)
{
    const QMetaObject *mo = p.metaObject();
    // The bound stops one short because the last property, layerCurrentIndex, is a plain int and
    // not a list. The index i goes into otherValue so that lists with equal defaults end up
    // different and a value landing in the wrong list is noticed. ASSERT_TRUE returns from this
    // helper only, so the calling test carries on after a failed write.
    for (int i = mo->propertyOffset(); i < mo->propertyCount() - 1; ++i)
        ASSERT_TRUE(mo->property(i).write(&p, SettingsTest::otherValue(mo->property(i).read(&p), i)));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty result as an empty file. That is enough
    // here, since the caller expects the text to start with an opening brace.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The order of declarations in the class is fixed by this test. Relative to the offsets, methods 0
// to 71 are the list signals, 72 is the signal of layerCurrentIndex, 73 is
// notifyDownloadCurseData, 74 to 217 are getter and setter pairs, and 218 and 219 are import and
// export. Adding or moving a property, signal or slot shifts these numbers.
TEST(KProcessParameter, MetaObjectLayout)
{
    KProcessParameter p;
    const QMetaObject *mo = p.metaObject();
    // The offsets skip what is inherited from QObject, such as objectName, so the positions below
    // count only the class's own members.
    const int po = mo->propertyOffset();
    const int mOff = mo->methodOffset();
    ASSERT_EQ(mo->propertyCount() - po, 73);
    ASSERT_EQ(mo->methodCount() - mOff, 220);
    for (int k = 0; k < 72; ++k) {
        const QMetaProperty prop = mo->property(po + k);
        EXPECT_STREQ(prop.name(), defaults[k].name) << k;
        EXPECT_TRUE(prop.isReadable() && prop.isWritable());
        // notifySignalIndex counts from the start of the whole meta-object, inherited methods
        // included, which is why mOff is added to k.
        EXPECT_EQ(prop.notifySignalIndex(), mOff + k) << k;
        // Each list owns two neighbouring slots, getter first. For k = 22, isEnabledFollowTime1,
        // they sit at 74 + 44 = 118 and 119 past the method offset.
        const QMetaMethod get = mo->method(mOff + 74 + 2 * k);
        const QMetaMethod set = mo->method(mOff + 75 + 2 * k);
        EXPECT_EQ(get.name(), QByteArray(defaults[k].name) + "GetAt");
        EXPECT_EQ(set.name(), QByteArray(defaults[k].name) + "SetAt");
        EXPECT_EQ(get.methodType(), QMetaMethod::Slot);
        EXPECT_EQ(get.parameterNames(), QList<QByteArray>({"idx"}));
        EXPECT_EQ(set.parameterNames(), QList<QByteArray>({"idx", "value"}));
    }
    // Spot checks written out by hand, independent of the defaults table. They mark the edges of
    // the numbered groups: each group has 12 properties, so the first runs from 22 to 33 and the
    // third ends at 57.
    const struct { int index; const char *name; } positions[] = {
        {22, "isEnabledFollowTime1"}, {33, "punchAirTime1"}, {34, "isEnabledFollowTime2"},
        {57, "punchAirTime3"}, {62, "dotPitch1"}, {71, "userText"}, {72, "layerCurrentIndex"}};
    for (const auto &row : positions)
        EXPECT_STREQ(mo->property(po + row.index).name(), row.name);
    EXPECT_EQ(mo->property(po + 72).notifySignalIndex(), mOff + 72);
    EXPECT_EQ(mo->method(mOff + 73).methodSignature(), QByteArray("notifyDownloadCurseData(int)"));
    EXPECT_EQ(mo->method(mOff + 218).methodSignature(), QByteArray("importProcessParameter(int)"));
    EXPECT_EQ(mo->method(mOff + 219).methodSignature(), QByteArray("exportProcessParameter(int)"));
    EXPECT_EQ(mo->method(mOff + 218).parameterNames(), QList<QByteArray>({"layerIndex"}));

    // The map starts each unseen type at zero, so the increments need no setup. The expected
    // counts add up to the 73 properties: 54 + 12 + 2 + 4 + 1.
    std::map<QByteArray, int> types;
    for (int k = 0; k < 73; ++k)
        ++types[mo->property(po + k).typeName()];
    EXPECT_EQ(types["QList<double>"], 54);
    EXPECT_EQ(types["QList<bool>"], 12);
    EXPECT_EQ(types["QList<int>"], 2);
    EXPECT_EQ(types["QList<QString>"], 4);
    EXPECT_EQ(types["int"], 1);
}

TEST(KProcessParameter, FreshObjectHoldsTheCatalogueDefaults)
{
    KProcessParameter p;
    EXPECT_EQ(p.layerCurrentIndex(), 1);
    for (const Catalogue &row : defaults) {
        const QVariantList list = listOf(p, row.name);
        // The size is asserted first because the loop below would accept an empty list. Valid
        // layer indices on a fresh object therefore run from 0 to 16.
        ASSERT_EQ(list.size(), 17) << row.name;
        for (const QVariant &v : list)
            EXPECT_EQ(v, row.value) << row.name;
    }
    // The shared instance must be one and the same object on each call. The other tests build
    // their own KProcessParameter, so that a value changed in one can't leak into another.
    EXPECT_EQ(KProcessParameter::instance(), KProcessParameter::instance());
}

TEST(KProcessParameter, ElementSlots)
{
    KProcessParameter p;
    SettingsTest::NotifyCounter counter(&p);
    // Starting from -1 shows that the zero really came from the slot. Had the call by name found
    // nothing, d would still be -1.
    double d = -1;
    QMetaObject::invokeMethod(&p, "lineSpeedGetAt", Q_RETURN_ARG(double, d), Q_ARG(int, -1));
    EXPECT_EQ(d, 0.0);
    QMetaObject::invokeMethod(&p, "lineSpeedGetAt", Q_RETURN_ARG(double, d), Q_ARG(int, 17));
    EXPECT_EQ(d, 0.0);
    QMetaObject::invokeMethod(&p, "lineSpeedGetAt", Q_RETURN_ARG(double, d), Q_ARG(int, 16));
    EXPECT_EQ(d, 200.0);
    // An index outside the list yields the zero value of the element type: false, 0, an empty
    // string or 0.0. A caller can't tell this from a stored zero by the result alone.
    EXPECT_FALSE(p.usePSOGetAt(17));
    EXPECT_EQ(p.airTypeGetAt(99), 0);
    EXPECT_EQ(p.userTextGetAt(17), QString());
    EXPECT_EQ(p.maxTinyAngGetAt(0), 0.3);

    bool ok = true;
    QMetaObject::invokeMethod(&p, "laserPowerSetAt", Q_RETURN_ARG(bool, ok), Q_ARG(int, 17), Q_ARG(double, 50));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(p.laserPowerSetAt(-1, 50));
    EXPECT_EQ(counter.total(), 0);
    // Both refused writes, at 17 and -1, must leave the list as it was: 17 elements of 100,
    // neither grown nor altered.
    EXPECT_EQ(p.laserPower(), QList<double>(SettingAccess::filled(17, 100.0)));

    EXPECT_TRUE(p.laserPowerSetAt(3, 100)); // unchanged value still announced
    EXPECT_EQ(counter.count("laserPower"), 1);
    EXPECT_TRUE(p.userTextSetAt(16, QStringLiteral("板材")));
    EXPECT_TRUE(p.airTypeSetAt(2, 3));
    EXPECT_TRUE(p.usePSO1SetAt(0, true));
    EXPECT_EQ(p.userTextGetAt(16), QStringLiteral("板材"));
    EXPECT_EQ(p.airTypeGetAt(2), 3);
    EXPECT_TRUE(p.usePSO1GetAt(0));
    EXPECT_EQ(counter.total(), 4);
}

TEST(KProcessParameter, WholeListWriteAndCurrentLayer)
{
    KProcessParameter p;
    SettingsTest::NotifyCounter counter(&p);
    // Writing back an equal list is silent, unlike the element slots, which announce even an
    // unchanged value. The same silence holds for layerCurrentIndex, whose default is already 1.
    p.setLineSpeed(p.lineSpeed());
    p.setLayerCurrentIndex(1);
    EXPECT_EQ(counter.total(), 0);

    // The list setter takes a list of another length as it is, without padding it to 17. Element
    // access then follows the current length, so index 5 is already out of range for these five
    // values.
    p.setLineSpeed({1, 2, 3, 4, 5});
    EXPECT_EQ(counter.count("lineSpeed"), 1);
    EXPECT_EQ(p.lineSpeed().size(), 5);
    EXPECT_EQ(p.lineSpeedGetAt(5), 0.0);
    EXPECT_FALSE(p.lineSpeedSetAt(5, 9));
    EXPECT_EQ(counter.count("lineSpeed"), 1);

    // The current layer index is not checked against the number of layers; a negative number is
    // stored and announced like any other.
    p.setLayerCurrentIndex(-3);
    EXPECT_EQ(p.layerCurrentIndex(), -3);
    EXPECT_EQ(counter.count("layerCurrentIndex"), 1);
}

TEST(KProcessParameter, ToJsonWritesEveryListAndAnEmptyIndex)
{
    KProcessParameter p;
    p.setLayerCurrentIndex(4);
    p.userTextSetAt(1, QStringLiteral("文字"));
    const QJsonObject o = p.toJson();
    EXPECT_EQ(o.size(), 73);
    for (const Catalogue &row : defaults) {
        const QJsonArray a = o.value(row.name).toArray();
        ASSERT_EQ(a.size(), 17) << row.name;
        // JSON has one number type, so an int default such as the 0 of airType is turned into a
        // double before the comparison.
        EXPECT_EQ(a.at(0).toVariant(), row.value.userType() == QMetaType::Int ? QVariant(row.value.toDouble()) : row.value)
            << row.name;
    }
    EXPECT_TRUE(o.value("airType").toArray().at(0).isDouble());
    EXPECT_TRUE(o.value("usePSO").toArray().at(0).isBool());
    EXPECT_EQ(o.value("userText").toArray().at(1).toString(), QStringLiteral("文字"));
    // The key is present but holds an empty array, although the index was set to 4 above. The
    // current layer is thus not carried by the JSON.
    EXPECT_EQ(o.value("layerCurrentIndex"), QJsonValue(QJsonArray()));
}

TEST(KProcessParameter, FromJsonConversions)
{
    KProcessParameter p;
    SettingsTest::NotifyCounter counter(&p);
    p.fromJson(QJsonObject());
    EXPECT_EQ(counter.total(), 0);

    // Only laserPower is taken. Its two array items are written one by one, giving two signals,
    // and the third element keeps its default of 100. A bare number for a list, the
    // layerCurrentIndex key and an unknown key are skipped without a signal.
    p.fromJson(QJsonObject{{"laserPower", QJsonArray{50, 60}}, {"lineSpeed", 300}, {"layerCurrentIndex", 7},
                           {"unknown", QJsonArray{1}}});
    EXPECT_EQ(counter.count("laserPower"), 2);
    EXPECT_EQ(counter.total(), 2);
    EXPECT_EQ(p.laserPower().mid(0, 3), QList<double>({50, 60, 100}));
    EXPECT_EQ(p.lineSpeedGetAt(0), 200.0);
    EXPECT_EQ(p.layerCurrentIndex(), 1);

    counter.clear();
    // The two int lists convert differently. airType cuts off the fraction, so 2.9 becomes 2 and
    // -2.9 becomes -2, while punchLevel takes only whole numbers that fit an int, so 2.5 and 1e20
    // become 0. Elsewhere a wrong JSON type gives the zero value: 1 is not true, 5 is not a string
    // and "7" is not a number.
    p.fromJson(QJsonObject{{"airType", QJsonArray{2.9, -2.9, "x"}},
                           {"punchLevel", QJsonArray{3, 2.5, 4.0, 1e20}},
                           {"usePSO", QJsonArray{1, true}},
                           {"userText", QJsonArray{"abc", 5}},
                           {"dotPitch", QJsonArray{"7", QJsonValue::Null, 2.5}}});
    EXPECT_EQ(p.airType().mid(0, 3), QList<int>({2, -2, 0}));
    EXPECT_EQ(p.punchLevel().mid(0, 4), QList<int>({3, 0, 4, 0}));
    EXPECT_EQ(p.usePSO().mid(0, 2), QList<bool>({false, true}));
    EXPECT_EQ(p.userText().mid(0, 2), QList<QString>({"abc", ""}));
    EXPECT_EQ(p.dotPitch().mid(0, 3), QList<double>({0, 0, 2.5}));
    EXPECT_EQ(counter.count("airType"), 3);
    EXPECT_EQ(counter.count("punchLevel"), 4);

    // Equal values still announce every element; longer arrays stop at the list's end.
    counter.clear();
    QJsonArray same, twenty;
    for (int i = 0; i < 17; ++i)
        same.append(3000);
    for (int i = 0; i < 20; ++i)
        twenty.append(i);
    p.fromJson(QJsonObject{{"lineAccelerate", same}, {"maxTinyLen", twenty}});
    EXPECT_EQ(counter.count("lineAccelerate"), 17);
    EXPECT_EQ(counter.count("maxTinyLen"), 17);
    EXPECT_EQ(p.maxTinyLen().size(), 17);
    // The source array held 0 to 19. Index 16 is the last one filled, and the items 17, 18 and 19
    // are dropped.
    EXPECT_EQ(p.maxTinyLenGetAt(16), 16.0);

    // A list written shorter keeps its length.
    p.setFocusHeight({1, 2, 3});
    counter.clear();
    p.fromJson(QJsonObject{{"focusHeight", twenty}});
    // The limit is the current size of the list and not the usual 17: of twenty items only the
    // first three are written, with one signal each.
    EXPECT_EQ(p.focusHeight(), QList<double>({0, 1, 2}));
    EXPECT_EQ(counter.count("focusHeight"), 3);
}

TEST(KProcessParameter, JsonRoundTrip)
{
    KProcessParameter a;
    fillDistinct(a);
    a.setLayerCurrentIndex(9);
    // Going through real text, and not just the QJsonObject, also covers what writing and parsing
    // do to numbers and strings.
    const QByteArray text = QJsonDocument(a.toJson()).toJson();
    KProcessParameter b;
    b.fromJson(QJsonDocument::fromJson(text).object());
    // The 9 set on the source object is lost on the way, so the target keeps its own starting
    // value of 1. The loop below leaves this last property out for that reason.
    EXPECT_EQ(b.layerCurrentIndex(), 1);
    const QMetaObject *mo = a.metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount() - 1; ++i)
        EXPECT_TRUE(SettingsTest::same(mo->property(i).read(&a), mo->property(i).read(&b))) << mo->property(i).name();
}

// GoogleTest builds a new fixture for each test, so p starts from its defaults and the dialog and
// warning records start empty. The spy listens on the shared notification channel, since warnings
// are sent there and not by p itself.
class ProcessParameterStoreFile : public ::testing::Test
{
protected:
    KProcessParameter p;
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy warnings{KNotifyChannel::instance(), &KNotifyChannel::notifyWarning};
    QString path(const char *name) const { return QDir(VarnokTest::workDir()).filePath(name); }
};

TEST_F(ProcessParameterStoreFile, LayerObjectHoldsSeventyKeys)
{
    const QJsonObject o = p.layerToJson(3);
    // A layer object holds one plain value per list. Of the 72 lists, lineAccelerate1 and
    // arcAccelerate1 are left out, which gives 70.
    EXPECT_EQ(o.size(), 70);
    EXPECT_FALSE(o.contains("lineAccelerate1"));
    EXPECT_FALSE(o.contains("arcAccelerate1"));
    EXPECT_FALSE(o.contains("layerCurrentIndex"));
    EXPECT_EQ(o.value("laserFreq").toDouble(), 30000.0);
    EXPECT_TRUE(o.value("usePSO1").isBool());
    EXPECT_TRUE(o.value("placeNozzle").isString());
    // An index outside 0 to 16 gives an empty object, not one filled with zero values.
    EXPECT_TRUE(p.layerToJson(17).isEmpty());
    EXPECT_TRUE(p.layerToJson(-1).isEmpty());

    // A list written shorter than the layer index drops its member instead of reading past it.
    p.setLaserPower({1, 2});
    EXPECT_EQ(p.layerToJson(3).size(), 69);
    SettingsTest::NotifyCounter counter(&p);
    // The import side follows the same rule: laserPower has no element 3, so its value is dropped
    // and the list is not extended, while laserFreq is written. That leaves exactly one signal.
    p.layerFromJson(QJsonObject{{"laserPower", 5}, {"laserFreq", 5}}, 3);
    EXPECT_EQ(p.laserPower(), QList<double>({1, 2}));
    EXPECT_EQ(p.laserFreqGetAt(3), 5.0);
    EXPECT_EQ(counter.total(), 1);
}

TEST_F(ProcessParameterStoreFile, ExportLayerThreeImportIntoLayerFive)
{
    fillDistinct(p);
    // A bool has only two values, so layers 3 and 5 could agree by chance. Forcing them apart
    // makes the copy visible in usePSO1.
    p.usePSO1SetAt(3, true);
    p.usePSO1SetAt(5, false);
    const QJsonObject before = p.toJson();

    // The answer has to be queued before the call, because the export asks for the file name while
    // it runs.
    dialogs.answerNextFile(path("layer3.vkp"));
    p.exportProcessParameter(3);
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    const KInteraction::FileRequest request = dialogs.fileRequests().at(0);
    EXPECT_EQ(request.mode, KInteraction::SaveFile);
    EXPECT_EQ(request.caption, QStringLiteral("导出工艺参数"));
    EXPECT_EQ(request.filter, QStringLiteral("VarnokCut Store (*.vkp)"));
    EXPECT_TRUE(request.directory.isEmpty());
    const QByteArray text = readAll(path("layer3.vkp"));
    EXPECT_TRUE(text.startsWith("{\n    \"")) << text.left(40).constData(); // indented
    EXPECT_EQ(QJsonDocument::fromJson(text).object(), p.layerToJson(3));

    dialogs.answerNextFile(path("layer3.vkp"));
    p.importProcessParameter(5);
    EXPECT_EQ(dialogs.fileRequests().at(1).mode, KInteraction::OpenFile);
    EXPECT_EQ(dialogs.fileRequests().at(1).caption, QStringLiteral("导入工艺参数"));
    EXPECT_EQ(p.layerToJson(5), p.layerToJson(3));
    EXPECT_TRUE(p.usePSO1GetAt(5));

    const QJsonObject after = p.toJson();
    // Walks through each element of each list. Only layer 5 may change, and it must equal what
    // layer 3 held before; the two lists left out of the file stay as they were there too.
    // layerCurrentIndex is an empty array, so the inner loop does nothing for it.
    for (auto it = before.begin(); it != before.end(); ++it) {
        const QJsonArray b = it.value().toArray(), a = after.value(it.key()).toArray();
        const bool copied = it.key() != "lineAccelerate1" && it.key() != "arcAccelerate1" && it.key() != "layerCurrentIndex";
        for (int layer = 0; layer < b.size(); ++layer) {
            const QJsonValue expected = (layer == 5 && copied) ? b.at(3) : b.at(layer);
            EXPECT_EQ(a.at(layer), expected) << it.key().toStdString() << " layer " << layer;
        }
    }
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(ProcessParameterStoreFile, ImportConversionsAndSignals)
{
    SettingsTest::NotifyCounter counter(&p);
    // The layer's own values: no change, no signal.
    VarnokTest::writeFile("same.vkp", QJsonDocument(p.layerToJson(2)).toJson(QJsonDocument::Compact));
    dialogs.answerNextFile(path("same.vkp"));
    p.importProcessParameter(2);
    // Importing one layer is silent for equal values, whereas fromJson announces each element it
    // writes.
    EXPECT_EQ(counter.total(), 0);

    VarnokTest::writeFile("one.vkp", R"({"userText": 5, "punchLevel": 3.9, "laserPower": "x", "airType": 2.7,
                                          "lineAccelerate1": 1, "extra": true})");
    dialogs.answerNextFile(path("one.vkp"));
    // Here punchLevel 3.9 becomes 3, although fromJson turns a fraction into 0 for the same list.
    // The number given for userText becomes an empty string, which it already held, so only three
    // of the six keys cause a signal. lineAccelerate1 is ignored even when a file contains it.
    p.importProcessParameter(4);
    EXPECT_EQ(p.laserPowerGetAt(4), 0.0);
    EXPECT_EQ(p.airTypeGetAt(4), 2);
    EXPECT_EQ(p.punchLevelGetAt(4), 3);
    EXPECT_EQ(p.lineAccelerate1GetAt(4), 3000.0);
    EXPECT_EQ(p.laserPowerGetAt(3), 100.0);
    EXPECT_EQ(counter.emitted(), QStringList({"airType", "laserPower", "punchLevel"}));
    EXPECT_EQ(counter.total(), 3);
    EXPECT_EQ(warnings.count(), 0);
}

TEST_F(ProcessParameterStoreFile, CancelAndFailuresChangeNothing)
{
    SettingsTest::NotifyCounter counter(&p);
    const QJsonObject before = p.toJson();
    // A null content means no file is written first, an empty file name stands for a cancelled
    // dialog, and a null warning means that none is expected. The dialogs column is 0 for a bad
    // layer index because that is checked before the user is asked. Broken JSON and a valid array
    // at the top level give the same message.
    const struct { const char *content; const char *file; int layer; bool exportIt; int dialogs; const char *warning; } cases[] = {
        {nullptr, "", 3, true, 1, nullptr},                       // cancelled export
        {nullptr, "", 3, false, 1, nullptr},                      // cancelled import
        {nullptr, "", 17, true, 0, "导出工艺参数失败：图层序号无效"},
        {nullptr, "", -1, false, 0, "导入工艺参数失败：图层序号无效"},
        {nullptr, "missing.vkp", 3, false, 1, "导入工艺参数失败：无法打开文件"},
        {"{\"laserPower\": [", "broken.vkp", 3, false, 1, "导入工艺参数失败：文件格式错误"},
        {"[1, 2]", "array.vkp", 3, false, 1, "导入工艺参数失败：文件格式错误"},
        {nullptr, "no/such/folder/x.vkp", 3, true, 1, "导出工艺参数失败：无法写入文件"},
    };
    // The request list is not reset between cases, so the expected size is a running sum that
    // reaches 6 at the end.
    int asked = 0;
    for (const auto &c : cases) {
        warnings.clear();
        if (c.content)
            VarnokTest::writeFile(c.file, c.content);
        if (c.dialogs)
            dialogs.answerNextFile(*c.file ? path(c.file) : QString());
        if (c.exportIt)
            p.exportProcessParameter(c.layer);
        else
            p.importProcessParameter(c.layer);
        asked += c.dialogs;
        EXPECT_EQ(dialogs.fileRequests().size(), asked) << c.file << " " << c.layer;
        if (c.warning) {
            // Asserted, not just expected, because the next lines index into the first recorded
            // warning.
            ASSERT_EQ(warnings.count(), 1) << c.warning;
            EXPECT_EQ(warnings.at(0).at(0).toString(), QString::fromUtf8(c.warning));
            EXPECT_EQ(warnings.at(0).at(1).toInt(), 0);
        } else {
            EXPECT_EQ(warnings.count(), 0);
        }
    }
    EXPECT_EQ(counter.total(), 0);
    EXPECT_EQ(p.toJson(), before);
    // Export does not create missing folders; it reports that the file can't be written.
    EXPECT_FALSE(QFile::exists(path("no/such/folder/x.vkp")));
}

// Keys are matched by name, so their order and the layout of the text have no influence. A key
// that is missing leaves the layer's value alone, as isEnableFreqCurse shows. Layer 0 is also the
// lowest valid index.
TEST_F(ProcessParameterStoreFile, HandWrittenFileInAnotherOrderOnOneLine)
{
    VarnokTest::writeFile("hand.vkp", R"({"userText":"手写","usePSO1":true,"lineSpeed":123.5,"isEnablePowerCurse":true})");
    dialogs.answerNextFile(path("hand.vkp"));
    p.importProcessParameter(0);
    EXPECT_EQ(p.userTextGetAt(0), QStringLiteral("手写"));
    EXPECT_TRUE(p.usePSO1GetAt(0));
    EXPECT_EQ(p.lineSpeedGetAt(0), 123.5);
    EXPECT_TRUE(p.isEnablePowerCurseGetAt(0));
    EXPECT_FALSE(p.isEnableFreqCurseGetAt(0));
}

TEST(KProcessParameter, QmlSeesListsAsSequences)
{
    KProcessParameter p;
    QQmlEngine engine;
    // The context property must be set before create(), since the bindings look it up at that
    // point. The engine is declared after p and so is destroyed before it.
    engine.rootContext()->setContextProperty("processParameter", &p);
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\n"
                      "QtObject {\n"
                      "  property real speed: processParameter.lineSpeed[16]\n"
                      "  property bool pso: processParameter.usePSO[2]\n"
                      "  property string text: processParameter.userText[1]\n"
                      "  property int air: processParameter.airType[0]\n"
                      "  Component.onCompleted: {\n"
                      "    processParameter.laserPowerSetAt(3, 42)\n"
                      "    processParameter.usePSOSetAt(2, true)\n"
                      "    processParameter.userTextSetAt(1, 'abc')\n"
                      "    processParameter.airType = [5, 6]\n"
                      "  }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // lineSpeed is never written here, so its binding keeps the default. The other three bindings
    // were evaluated before onCompleted ran and show the new values only because each write emits
    // the notify signal. The JavaScript array replaces the whole airType list, leaving two
    // elements.
    EXPECT_EQ(root->property("speed").toDouble(), 200.0);
    EXPECT_EQ(p.laserPowerGetAt(3), 42.0);
    EXPECT_TRUE(root->property("pso").toBool());
    EXPECT_EQ(root->property("text").toString(), QStringLiteral("abc"));
    EXPECT_EQ(p.airType(), QList<int>({5, 6}));
    EXPECT_EQ(root->property("air").toInt(), 5);
}
