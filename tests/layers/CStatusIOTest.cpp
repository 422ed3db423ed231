#include "layers/CStatusIO.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/ParamTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QJsonObject hardware(const QJsonObject &section) { return {{"hardwareConfig", section}}; }

QStringList names(const QMap<int, QString> &byPort)
{
    QStringList list;
    for (int port = 0; port < CStatusIO::PortCount; ++port)
        list << byPort.value(port);
    return list;
}

} // namespace

// Port names from the IO map: function j's name on its port; ports outside the
// card's 16, non-integers (port 0) and functions without a name handled.
TEST(CStatusIO, PortNamesFromTheMap)
{
    CStatusIO status;
    EXPECT_EQ(status.inputIOName(), names({}));

    QJsonArray ports;
    for (int j = 0; j < 40; ++j)
        ports.append(-1);
    ports[4] = 3;     // 急停
    ports[0] = 40;    // no such port
    ports[1] = -7;
    ports[2] = 1.5;   // not an integer: port 0
    ports[35] = 9;    // a reserve entry: no name
    const struct {
        QJsonObject document;
        QStringList inputs;
    } rows[] = {
        {hardware({{"gpioInput", ports}}), names({{3, "急停"}, {0, "安全光栅"}})},
        {hardware({{"gpioInput", QJsonArray{3, -1, 0}}}), names({{3, "开始"}, {0, "安全光栅"}})},
        {hardware({{"gpioInput", QJsonArray{5, 5}}}), names({{5, "停止"}})}, // the later function shows
        {QJsonObject{{"other", 1}}, names({{5, "停止"}})},                  // no section: unchanged
        {hardware({}), names({})},                                          // no map: all empty
    };
    for (const auto &row : rows) {
        QSignalSpy spy(&status, &CStatusIO::inputIONameChanged);
        status.loadIONames(row.document, QStringLiteral("gpioInput"));
        EXPECT_EQ(status.inputIOName(), row.inputs);
        EXPECT_EQ(spy.count(), 0);
    }

    status.loadIONames(hardware({{"gpioInput", QJsonArray{2}}, {"gpioOutput", QJsonArray{-1, 15, 16}}}),
                       QStringLiteral("gpioOutput"));
    EXPECT_EQ(status.outputIOName(), names({{15, "黄灯"}}));
    EXPECT_EQ(status.inputIOName(), names({})); // the inputs untouched
}

// The function names come from the hardware configuration's lists, whatever
// they hold; a function past the end of the list names nothing.
TEST(CStatusIO, FunctionNamesFromTheConfiguredLists)
{
    CHardwareConfig::instance()->setInputIONameList({"A", "B", "C"});
    CHardwareConfig::instance()->setOutputIONameList({"X"});
    CStatusIO status;
    status.setOutputIOName(names({{9, "kept"}}));
    status.loadIONames(hardware({{"gpioInput", QJsonArray{3, -1, 0, 7}}}), QStringLiteral("gpioInput"));
    EXPECT_EQ(status.inputIOName(), names({{0, "C"}, {3, "A"}}));
    EXPECT_EQ(status.outputIOName(), names({{9, "kept"}})) << "the outputs untouched";

    status.loadIONames(hardware({{"gpioOutput", QJsonArray{16, 4}}}), QStringLiteral("gpioOutput"));
    EXPECT_EQ(status.outputIOName(), names({})) << "port 16 skipped, function 1 has no name";
    EXPECT_EQ(status.inputIOName(), names({{0, "C"}, {3, "A"}}));
}

// A write compares under the lock and signals only a change.
TEST(CStatusIO, WritesSignalOnlyAChange)
{
    CStatusIO status;
    QSignalSpy inputs(&status, &CStatusIO::inputIONameChanged);
    QSignalSpy outputs(&status, &CStatusIO::outputIONameChanged);
    status.setInputIOName(names({{2, "a"}}));
    status.setInputIOName(names({{2, "a"}}));
    status.setOutputIOName(names({}));
    EXPECT_EQ(inputs.count(), 1);
    EXPECT_EQ(outputs.count(), 0);
}

TEST(CStatusIO, UpdateIOReloadsAndAnnounces)
{
    ParamTest::createStore();
    ASSERT_TRUE(VarnokFile::instance()->writeJson(
        QStringLiteral("{\"hardwareConfig\": {\"gpioOutput\": [7, 7, 2]}}"), 0));
    CStatusIO *status = CStatusIO::instance();
    QStringList order;
    QObject::connect(status, &CStatusIO::inputIONameChanged, [&] { order << "input"; });
    QObject::connect(status, &CStatusIO::outputIONameChanged, [&] { order << "output"; });
    status->updateIO();
    EXPECT_EQ(order, (QStringList{"input", "output"}));
    EXPECT_EQ(status->outputIOName(), names({{7, "红灯"}, {2, "绿灯"}})); // repeat dropped first
    EXPECT_EQ(CHardwareConfig::instance()->gpioOutput().mid(0, 3), (QList<int>{7, -1, 2}));

    order.clear();
    status->updateIO(); // nothing changed: both announced all the same
    EXPECT_EQ(order, (QStringList{"input", "output"}));
}

// The store's load of the hardware table hands the view its ports, inputs
// and outputs, with the repeats the store drops.
TEST(CStatusIO, PortNamesFollowTheStoredTable)
{
    ParamTest::createStore();
    const QJsonObject table = hardware({{"gpioInput", QJsonArray{3, 3}}, {"gpioOutput", QJsonArray{-1, 15}}});
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(table).toJson()), 0));
    Preferences::instance()->hardwareConfigInit();
    CStatusIO *status = CStatusIO::instance();
    EXPECT_EQ(status->inputIOName(), names({{3, "开始"}}));
    EXPECT_EQ(status->outputIOName(), names({{15, "黄灯"}}));
}
