/*
 * Checks the per-layer parameter lists that CLayerParaManager holds and LayerParameter mirrors: 51
 * keys with 13 elements each. Loads go in through the manager's fromJson(), which writes the lists
 * element by element, and the back-end then shows the same values. The key table drives the
 * property, size and signal checks, so a new key has to be added there at its place in the order.
 * FromJsonTable works on the two singletons and expects them at their starting values, while the
 * write and thread tests use a manager of their own.
 */
#include "layers/LayerParameter.h"
#include "machineparams/CLayerParaManager.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "settings/SettingAccess.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// The 51 keys in table order with their element types.
const std::vector<std::pair<const char *, const char *>> kKeys = {
    {"power", "int"}, {"markSpeed", "int"}, {"freq", "int"}, {"jumpSpeed", "double"}, {"pulse", "double"},
    {"jumpDelay", "int"}, {"headHeight", "double"}, {"markDelay", "int"}, {"repeatCnt", "int"},
    {"polygonDelay", "int"}, {"turnCnt", "int"}, {"laserOnDelay", "int"}, {"laserOffDelay", "int"},
    {"laserOnDelayMs", "int"}, {"laserOffDelayMs", "int"}, {"layerDelay", "int"}, {"startLineLength", "int"},
    {"backLineLength", "int"}, {"enablePlatformMove", "bool"}, {"countForPlatformMove", "int"},
    {"platformMovZDis", "double"}, {"noCutTheLayerDirll", "bool"}, {"useLengthCompenstate", "bool"},
    {"flyProcDesVel", "double"}, {"flyMaxInterpAcc", "double"}, {"flyJumpDesVel", "double"},
    {"flyFillDist", "double"}, {"flyFillLength", "double"}, {"processMode", "int"}, {"flyScanWorkMode", "int"},
    {"lineSpeed", "double"}, {"cutHeadJumpSpeed", "double"}, {"lineAccelerate", "double"},
    {"arcAccelerate", "double"}, {"dutyCycle", "double"}, {"sortIndex", "int"},
    {"spwmFsInitPluseWide", "double"}, {"spwmFsPluseWideStep", "double"}, {"enableSpwmFps", "bool"},
    {"cutOrder", "int"}, {"flyScanOrderX", "int"}, {"flyScanOrderY", "int"}, {"powerFactor", "double"},
    {"speedFactor", "double"}, {"lowFreq", "double"}, {"laserCtrlMode", "int"}, {"flyPathType", "int"},
    {"pointSpacingFactor", "double"}, {"pulseWidthFactor", "double"}, {"galvoFollowSpeed", "int"},
    {"enableGvPso", "bool"},
};

// Builds the property type names from the element types, so "int" becomes "QList<int>". The result
// owns the text, and a caller that takes constData() from it has to keep the vector alive.
std::vector<QByteArray> listTypes()
{
    std::vector<QByteArray> types;
    for (const auto &k : kKeys)
        types.push_back(QByteArray("QList<") + k.second + ">");
    return types;
}

// Wraps the settings helper so that the result is a QList<T>, the type the getters are compared
// with and the setters take.
template <class T>
QList<T> filled(int n, T v)
{
    return QList<T>(SettingAccess::filled<T>(n, v));
}

} // namespace

TEST(LayerParaManager, FreshListsAndPropertyOrder)
{
    // Held in a local because the rows below are built from constData() pointers into these byte
    // arrays.
    const std::vector<QByteArray> types = listTypes();
    std::vector<ParamTest::PropertyRow> rows;
    for (size_t i = 0; i < kKeys.size(); ++i)
        rows.push_back({kKeys[i].first, types[i].constData()});
    CLayerParaManager manager;
    ParamTest::expectProperties(manager, rows);
    // The back-end adds the dialog state the store reads and writes.
    std::vector<ParamTest::PropertyRow> backend = rows;
    // The back-end must offer the 51 list properties first and these 12 after them, 63 in all, in
    // exactly this order.
    backend.insert(backend.end(), {{"configFileName", "QStringList"}, {"indepLayerParaFileName", "QStringList"},
                                   {"configFileNameCount", "int"}, {"indepLayerParaFileNameCount", "int"},
                                   {"currentIndex", "int"}, {"addFileName", "QString"}, {"delFileName", "QString"},
                                   {"cutFileName", "QString"}, {"isSave", "bool"}, {"useOrdinateCut", "bool"},
                                   {"ordinateCutIndex", "int"}, {"ctrlEnable", "bool"}});
    ParamTest::expectProperties(LayerParameter(), backend);

    for (const auto &k : kKeys)
        EXPECT_EQ(SettingsTest::plain(manager.property(k.first)).toList().size(), 13) << k.first;
    EXPECT_EQ(manager.power(), filled(13, 50));
    EXPECT_EQ(manager.freq(), filled(13, 50000));
    EXPECT_EQ(manager.speedFactor(), filled(13, 99.0));
    EXPECT_EQ(manager.flyPathType(), filled(13, 1));
    EXPECT_EQ(manager.galvoFollowSpeed(), filled(13, 45));
    EXPECT_EQ(manager.enableGvPso(), filled(13, false));
    // The back-end starts with the same lists.
    LayerParameter layers;
    for (const auto &k : kKeys)
        EXPECT_TRUE(SettingsTest::same(manager.property(k.first), layers.property(k.first))) << k.first;
}

TEST(LayerParaManager, FromJsonTable)
{
    CLayerParaManager *manager = CLayerParaManager::instance();
    LayerParameter *layers = LayerParameter::instance();
    NotifyCounter managerSignals(manager);
    NotifyCounter layerSignals(layers);

    // Nothing to load: no list changes, yet the back-end copies and refreshes.
    manager->fromJson(QJsonObject());
    EXPECT_EQ(managerSignals.total(), 0);
    EXPECT_EQ(layerSignals.total(), 51);
    for (const auto &k : kKeys)
        EXPECT_EQ(layerSignals.count(k.first), 1) << k.first; // 50 refreshes and processModeChanged

    // The rows run in order on the same manager, so a row sees what earlier ones left. An element
    // of the wrong kind is not skipped but stored as zero or false: 1.5 in an int list gives 0,
    // "8" in a double list gives 0.0, and 1 in a bool list gives false. A value that is not an
    // array changes nothing. The emits column counts array elements, not changes, which is why
    // thirteen equal freq values still give 13 signals.
    const struct {
        const char *key;
        QJsonValue value;
        QVariant expected; // the whole list after the load
        int emits;
    } table[] = {
        {"power", QJsonArray{60}, QVariant::fromValue(QList<int>{60, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}), 1},
        {"freq", QJsonArray{50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000},
         QVariant::fromValue(filled(13, 50000)), 13},
        {"markSpeed", "x", QVariant::fromValue(filled(13, 800)), 0},
        {"markSpeed", QJsonObject{{"0", 1}}, QVariant::fromValue(filled(13, 800)), 0},
        {"jumpDelay", QJsonArray{1.5, 2}, QVariant::fromValue(QList<int>{0, 2, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300}), 2},
        {"jumpSpeed", QJsonArray{7, "8"}, QVariant::fromValue(QList<double>{7.0, 0.0, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}), 2},
        {"enableGvPso", QJsonArray{1, true}, QVariant::fromValue(QList<bool>{false, true, false, false, false, false, false, false, false, false, false, false, false}), 2},
        {"turnCnt", QJsonArray{QJsonValue::Null}, QVariant::fromValue(QList<int>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 1},
        {"pulse", QJsonArray{QJsonValue::Null}, QVariant::fromValue(QList<double>{0.0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}), 1},
        {"enablePlatformMove", QJsonArray{QJsonValue::Null, true}, QVariant::fromValue(QList<bool>{false, true, false, false, false, false, false, false, false, false, false, false, false}), 2},
    };
    for (const auto &row : table) {
        // Both counters start from zero for each row, otherwise signals of the previous load would
        // be added in.
        managerSignals.clear();
        layerSignals.clear();
        manager->fromJson(QJsonObject{{row.key, row.value}});
        EXPECT_TRUE(SettingsTest::same(manager->property(row.key), row.expected))
            << row.key << ": " << SettingsTest::text(manager->property(row.key));
        EXPECT_EQ(managerSignals.count(row.key), row.emits) << row.key;
        EXPECT_EQ(managerSignals.total(), row.emits) << row.key;
        EXPECT_TRUE(SettingsTest::same(layers->property(row.key), row.expected)) << row.key;
        // The back-end announces processMode once per load, whichever key the row carries and even
        // when the manager emitted nothing.
        EXPECT_EQ(layerSignals.count("processMode"), 1);
    }
}

TEST(LayerParaManager, SurplusElementsAreDropped)
{
    CLayerParaManager *manager = CLayerParaManager::instance();
    QSignalSpy power(manager, &CLayerParaManager::powerChanged);
    // Holds 1 to 20, so a stored value tells which position it came from: elements 1 to 13 are
    // kept, 14 to 20 are dropped without a signal.
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(i + 1);
    manager->fromJson({{"power", twenty}, {"speedFactor", QJsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}});
    const QList<int> stored = manager->power();
    ASSERT_EQ(stored.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(stored.at(i), i + 1);
    EXPECT_EQ(power.count(), 13);
    EXPECT_EQ(manager->speedFactor().size(), 13);
    EXPECT_EQ(manager->speedFactor().last(), 13.0);
    EXPECT_EQ(LayerParameter::instance()->power(), stored);
}

TEST(LayerParaManager, WholeListWrites)
{
    CLayerParaManager manager;
    QSignalSpy power(&manager, &CLayerParaManager::powerChanged);
    // Writing a list equal to the stored one stays silent. A list that differs in a single element
    // gives one signal for the whole list, unlike fromJson(), which signals per element.
    manager.setPower(filled(13, 50));
    EXPECT_EQ(power.count(), 0);
    QList<int> list = filled(13, 50);
    list[7] = 51;
    manager.setPower(list);
    EXPECT_EQ(power.count(), 1);
    manager.setPower(list);
    EXPECT_EQ(power.count(), 1);
    // QML writes an element as a read, a change and a whole-list write.
    ASSERT_TRUE(manager.setProperty("power", QVariant::fromValue(filled(12, 50))));
    // The setter does not enforce the length: a list of 12 is stored as it comes and counts as a
    // change, although 13 elements have the same values as before.
    EXPECT_EQ(power.count(), 2);
    EXPECT_EQ(manager.power().size(), 12);
}

TEST(LayerParaManager, ConcurrentListsStayWhole)
{
    CLayerParaManager manager;
    const int rounds = 10000;
    std::atomic<bool> torn{false};
    // Each thread writes one key and reads the other's; every list it sees is
    // whole: 13 equal elements of a value its writer wrote.
    auto work = [&](bool first) {
        // A read that comes before the other thread's first write sees the starting list, which
        // also has 13 equal elements, so the check holds from the first round on.
        for (int i = 1; i <= rounds; ++i) {
            if (first) {
                manager.setPower(filled(13, i));
                const QList<double> other = manager.jumpSpeed();
                // The size is tested first so that first() is never called on an empty list.
                torn = torn || other.size() != 13 || other.count(other.first()) != 13;
            } else {
                manager.setJumpSpeed(filled(13, double(i)));
                const QList<int> other = manager.power();
                torn = torn || other.size() != 13 || other.count(other.first()) != 13;
            }
        }
    };
    QThread *a = QThread::create(work, true);
    QThread *b = QThread::create(work, false);
    a->start();
    b->start();
    ASSERT_TRUE(a->wait(60000));
    ASSERT_TRUE(b->wait(60000));
    delete a;
    delete b;
    EXPECT_FALSE(torn);
    // Each key has only one writer, so after both threads have ended the lists must hold the value
    // of the last round, 10000.
    EXPECT_EQ(manager.power(), filled(13, rounds));
    EXPECT_EQ(manager.jumpSpeed(), filled(13, double(rounds)));
}
