/*
 * Checks the layer parameter object, whose lists hold 13 entries each, by itself and together with
 * CLayerParaManager. Values are put into the object or the manager, then a step such as
 * setDutyCycle, syncFromParaManager, roundValues or toJson reworks or copies them, and the
 * resulting lists and change signals are compared. Tests of defaults and plain setters build their
 * own LayerParameter, while tests that involve the manager use the shared instances, whose values
 * carry over from one test to the next.
 */
#include "layers/LayerParameter.h"

#include "machineparams/CLayerParaManager.h"

#include "tests/settings/SettingsTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QVector>

#include <atomic>
#include <clocale>

#include <gtest/gtest.h>

namespace {

// The order counts as well as the names: it is compared with the declaration order in the
// meta-object. These 51 names are also the number of lists that toJson is expected to write.
const QStringList kKeys{
    "power", "markSpeed", "freq", "jumpSpeed", "pulse", "jumpDelay", "headHeight", "markDelay", "repeatCnt",
    "polygonDelay", "turnCnt", "laserOnDelay", "laserOffDelay", "laserOnDelayMs", "laserOffDelayMs", "layerDelay",
    "startLineLength", "backLineLength", "enablePlatformMove", "countForPlatformMove", "platformMovZDis",
    "noCutTheLayerDirll", "useLengthCompenstate", "flyProcDesVel", "flyMaxInterpAcc", "flyJumpDesVel",
    "flyFillDist", "flyFillLength", "processMode", "flyScanWorkMode", "lineSpeed", "cutHeadJumpSpeed",
    "lineAccelerate", "arcAccelerate", "dutyCycle", "sortIndex", "spwmFsInitPluseWide", "spwmFsPluseWideStep",
    "enableSpwmFps", "cutOrder", "flyScanOrderX", "flyScanOrderY", "powerFactor", "speedFactor", "lowFreq",
    "laserCtrlMode", "flyPathType", "pointSpacingFactor", "pulseWidthFactor", "galvoFollowSpeed", "enableGvPso"};
// The properties that are not per-layer lists. They must be declared after the lists, because the
// interface check compares against kKeys + kState.
const QStringList kState{"configFileName", "indepLayerParaFileName", "configFileNameCount",
                         "indepLayerParaFileNameCount", "currentIndex", "addFileName", "delFileName",
                         "cutFileName", "isSave", "useOrdinateCut", "ordinateCutIndex", "ctrlEnable"};

// QVector supplies the size-and-value constructor; the result is converted to the QList type that
// the getters return.
QList<int> ints(int value) { return QVector<int>(13, value).toList(); }

} // namespace

TEST(LayerParameter, FreshObjectAndInterfaceOrder)
{
    // An object of its own shows the built-in defaults, whatever other tests have written to the
    // shared instance.
    LayerParameter layers;
    // An unknown property name yields an invalid variant and so an empty list, which means that a
    // misspelt key fails here too.
    for (const QString &key : kKeys)
        EXPECT_EQ(layers.property(key.toLatin1()).value<QVariantList>().size(), 13) << key.toStdString();
    EXPECT_EQ(layers.power(), ints(50));
    EXPECT_EQ(layers.freq(), ints(50000));
    // The default pulse fits the other defaults: 50000 Hz is a period of 20 microseconds, and 50
    // percent of that is 10.
    EXPECT_EQ(layers.pulse().value(12), 10.0);
    EXPECT_EQ(layers.speedFactor().value(5), 99.0);
    EXPECT_EQ(layers.flyPathType(), ints(1));
    EXPECT_EQ(layers.galvoFollowSpeed(), ints(45));
    EXPECT_EQ(layers.enableGvPso().value(0), false);
    EXPECT_FALSE(layers.ctrlEnable());
    EXPECT_EQ(layers.currentIndex(), 0);
    EXPECT_EQ(layers.configFileNameCount(), 0);
    EXPECT_TRUE(layers.configFileName().isEmpty());

    const QMetaObject &meta = LayerParameter::staticMetaObject;
    QStringList properties, signalNames, slotNames;
    // Starting at the offsets skips what is inherited from QObject, such as objectName and
    // destroyed.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties << meta.property(i).name();
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            signalNames << method.name();
        else if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public)
            slotNames << method.name();
    }
    EXPECT_EQ(properties, kKeys + kState);
    // Each property must have a signal named after it with Changed appended, in the same order as
    // the properties.
    QStringList changed;
    for (const QString &name : kKeys + kState)
        changed << name + "Changed";
    EXPECT_EQ(signalNames, changed);
    EXPECT_EQ(slotNames,
              (QStringList{"importLayerParameter", "exportLayerParameter", "pasteLayerParameter", "copyLayerParameter",
                           "pasteConfigFile", "pasteIndepLayerParaFile", "copyConfigFile", "copyIndepLayerParaFile",
                           "addConfigFile", "addIndepLayerParaFile", "deleteConfigFile", "deleteIndepLayerParaFile",
                           "cutConfigFile", "cutIndepLayerParaFile", "getAllFile", "getAllIndepLayerParaFile",
                           "loadSetup", "saveSetup", "updatePara", "saveLayerPara", "loadLayerPara",
                           "addOrdinateCutFile", "removeOrdinateCutFile", "loadFileLayerParameter", "setDutyCycle"}));
}

// A list write signals only a change, and only once the list's mutex is free:
// a directly connected slot reads the list back.
TEST(LayerParameter, ListWritesSignalAfterTheUnlock)
{
    LayerParameter layers;
    QList<QList<int>> seen;
    // The connection is direct and in one thread, so the lambda runs inside setPower and records
    // what a slot would read at that moment.
    QObject::connect(&layers, &LayerParameter::powerChanged, [&] { seen << layers.power(); });
    // This equals the default list, so nothing may be signalled.
    layers.setPower(ints(50));
    EXPECT_TRUE(seen.isEmpty());
    QList<int> one = ints(50);
    one[7] = 51;
    layers.setPower(one);
    // The same list a second time must stay silent, so only the first of these two calls adds an
    // entry to seen.
    layers.setPower(one);
    QList<int> shorter = one;
    shorter.removeLast();
    // The setter takes a list of 12 as it is; it neither pads nor refuses it. Keeping the length
    // at 13 is up to the caller.
    layers.setPower(shorter);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0), one);
    EXPECT_EQ(seen.at(1), shorter);
}

// The pulse width from the manager's frequency and power, periods in whole
// microseconds; low frequencies keep their full period.
TEST(LayerParameter, DutyCycleGivesThePulseWidth)
{
    LayerParameter *layers = LayerParameter::instance();
    CLayerParaManager *manager = CLayerParaManager::instance();
    // The pulse is the period times the power in percent, cut to a whole number. For 20000 Hz and
    // 33 percent the period is 50, and 16.5 becomes 16. At 10 Hz the period is 100000 and half of
    // it is 50000. A frequency of 0 gives 0 instead of a division, and a negative one keeps its
    // sign.
    const struct
    {
        int freq, power;
        double pulse;
    } cases[] = {{50000, 50, 10.0}, {0, 50, 0.0}, {20000, 33, 16.0}, {10, 50, 50000.0}, {1, 100, 1000000.0},
                 {-20000, 50, -25.0}};
    // The manager's current lists are the base, so entries after the table's six rows keep their
    // values and the lists keep their length.
    QList<int> freq = manager->freq(), power = manager->power();
    for (int i = 0; i < int(sizeof cases / sizeof *cases); ++i) {
        freq[i] = cases[i].freq;
        power[i] = cases[i].power;
    }
    manager->setFreq(freq);
    manager->setPower(power);
    // The spy comes after setFreq and setPower, so it counts what setDutyCycle itself signals: one
    // signal for the whole list, not one per entry.
    QSignalSpy managerPulse(manager, &CLayerParaManager::pulseChanged);
    layers->setDutyCycle();
    EXPECT_EQ(managerPulse.count(), 1);
    for (int i = 0; i < int(sizeof cases / sizeof *cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(manager->pulse().at(i), cases[i].pulse);
        // The result is stored twice, in the manager and in the layer object, and both must agree.
        EXPECT_EQ(layers->pulse().at(i), cases[i].pulse);
    }
    EXPECT_EQ(layers->pulse().at(12), 10.0);
    layers->setDutyCycle();
    EXPECT_EQ(managerPulse.count(), 1) << "an unchanged list is not signalled";
}

TEST(LayerParameter, RoundValuesInTheCLocale)
{
    // The German locale writes a decimal comma. Rounding that went through locale-dependent text
    // would lose the fraction there, so the same values are checked under both locales.
    for (const char *locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        if (!std::setlocale(LC_NUMERIC, locale))
            GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
        LayerParameter layers;
        QList<double> pulse = layers.pulse();
        pulse[0] = 0.12345;
        pulse[1] = 2.5;
        pulse[2] = 7.0;
        // A value whose magnitude lies between half a thousandth and one: rounding gives -0.001,
        // while cutting off after three decimals would give 0.
        pulse[3] = -0.0006;
        layers.setPulse(pulse);
        // The counter is attached after setPulse, so the zero below is about roundValues alone,
        // which changes the list without a signal.
        SettingsTest::NotifyCounter counter(&layers);
        layers.roundValues();
        EXPECT_EQ(counter.total(), 0);
        EXPECT_EQ(layers.pulse().mid(0, 4), (QList<double>{0.123, 2.5, 7.0, -0.001}));
        EXPECT_EQ(layers.power(), ints(50));
    }
    // The locale belongs to the whole process and must be put back for later tests. The skip above
    // returns early, but a failed setlocale changes nothing, so C from the first pass is still in
    // force then.
    std::setlocale(LC_NUMERIC, "C");
}

// Workers copy lists while the GUI thread loads and recomputes them: every
// copy is a whole list.
TEST(LayerParameter, ReadersAlwaysSeeWholeLists)
{
    LayerParameter *layers = LayerParameter::instance();
    // The worker only records what it saw in atomics; the expectation itself is checked on the
    // test's thread after the worker has ended.
    std::atomic<bool> torn{false};
    std::atomic<bool> done{false};
    QThread *reader = QThread::create([&] {
        for (int n = 0; n < 10000; ++n) {
            // Each getter is called separately, so this checks that each copy is complete, not
            // that the three lists belong to the same load.
            if (layers->power().size() != 13 || layers->freq().size() != 13 || layers->pulse().size() != 13)
                torn = true;
        }
        done = true;
    });
    reader->start();
    QJsonArray power, freq;
    // Writing goes on for as long as the reader runs, so the two overlap; the upper bound ends the
    // loop if the reader never reports that it is done.
    for (int n = 0; !done && n < 100000; ++n) {
        power = QJsonArray();
        freq = QJsonArray();
        for (int i = 0; i < 13; ++i) {
            power.append((n + i) % 100);
            // Frequencies run from 20000 to 49000 and shift by one place per pass, so the pulse
            // widths are recomputed from new, nonzero input each time.
            freq.append(20000 + 1000 * ((n + i) % 30));
        }
        CLayerParaManager::instance()->fromJson(QJsonObject{{"power", power}, {"freq", freq}});
        layers->setDutyCycle();
    }
    // A QThread must not be destroyed while it is still running, so the wait has to come before
    // the delete.
    reader->wait();
    delete reader;
    EXPECT_FALSE(torn);
    EXPECT_EQ(layers->power().size(), 13);
}

TEST(LayerParameter, UpdateParaAndCopy)
{
    LayerParameter *layers = LayerParameter::instance();
    SettingsTest::NotifyCounter counter(layers);
    layers->updatePara();
    // One signal for each of the 51 lists except processMode, whether or not a value changed.
    EXPECT_EQ(counter.total(), 50);
    EXPECT_EQ(counter.count("processMode"), 0);
    EXPECT_EQ(counter.count("power"), 1);

    // A copy signals only the lists that differ, processMode after every other.
    QList<int> mode = layers->processMode();
    mode[3] = 2;
    // Writing to the manager does not touch the layer object; the two changed lists arrive there
    // with syncFromParaManager.
    CLayerParaManager::instance()->setProcessMode(mode);
    QList<double> speed = layers->lineSpeed();
    speed[1] = 150.0;
    CLayerParaManager::instance()->setLineSpeed(speed);
    QStringList order;
    QObject::connect(layers, &LayerParameter::lineSpeedChanged, [&] { order << "lineSpeed"; });
    QObject::connect(layers, &LayerParameter::processModeChanged, [&] { order << "processMode"; });
    counter.clear();
    layers->syncFromParaManager();
    EXPECT_EQ(order, (QStringList{"lineSpeed", "processMode"}));
    EXPECT_EQ(counter.total(), 2);
    EXPECT_EQ(layers->processMode().at(3), 2);
    EXPECT_EQ(layers->lineSpeed().at(1), 150.0);
    EXPECT_EQ(layers->lineSpeed().size(), 13);
}

// The set object of a parameter set file: every list, reals at three decimals,
// integers without a fraction; the dialog is told to re-read everything.
TEST(LayerParameter, SetObject)
{
    LayerParameter *layers = LayerParameter::instance();
    QList<double> pulse = layers->pulse();
    pulse[2] = 0.12345;
    pulse[3] = 7.5;
    // The unrounded 0.12345 is stored as given, which leaves the rounding to toJson.
    layers->setPulse(pulse);
    QList<int> power = layers->power();
    power[12] = 77;
    layers->setPower(power);

    SettingsTest::NotifyCounter counter(layers);
    const QJsonObject object = layers->toJson();
    EXPECT_EQ(counter.total(), 51); // updatePara's 50, then processMode; rounding is silent
    EXPECT_EQ(counter.count("processMode"), 1);
    // A single pulse signal, although the pulse list was rounded: storing the rounded list through
    // setPulse would have raised a second one.
    EXPECT_EQ(counter.count("pulse"), 1);

    EXPECT_EQ(object.size(), 51);
    for (const QString &key : object.keys())
        EXPECT_EQ(object.value(key).toArray().size(), 13) << key.toStdString();
    EXPECT_EQ(layers->pulse().at(2), 0.123); // rounded in place
    EXPECT_EQ(object.value("pulse").toArray().at(2), QJsonValue(0.123));
    EXPECT_EQ(object.value("pulse").toArray().at(3), QJsonValue(7.5));
    EXPECT_EQ(object.value("power").toArray().at(12), QJsonValue(77));
    EXPECT_EQ(object.value("speedFactor").toArray().at(0), QJsonValue(99.0));
    EXPECT_EQ(object.value("enableGvPso").toArray().at(0), QJsonValue(false));
    EXPECT_TRUE(object.value("freq").toArray().at(0).isDouble());
    // QJsonValue has one number type, so whether an integer is written with a fraction is looked
    // up in the serialized text.
    const QByteArray text = QJsonDocument(object).toJson();
    EXPECT_TRUE(text.contains("50000")) << "integers stay integral";
    EXPECT_FALSE(text.contains("50000.")) << "integers stay integral";
}

TEST(LayerParameter, SetNamesAndFlags)
{
    LayerParameter layers;
    EXPECT_TRUE(layers.addFileName().isEmpty());
    EXPECT_TRUE(layers.cutFileName().isEmpty());
    EXPECT_FALSE(layers.isSave());
    EXPECT_FALSE(layers.ctrlEnable());
    // Setting the same name again is not a change, so two calls give one signal.
    QSignalSpy name(&layers, &LayerParameter::cutFileNameChanged);
    layers.setCutFileName(QStringLiteral("A"));
    layers.setCutFileName(QStringLiteral("A"));
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(layers.cutFileName(), QStringLiteral("A"));
}
