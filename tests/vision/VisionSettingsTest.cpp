// The vision view's settings file "VarnokVision.json" in the working folder: the
// stored keys and their round trip, plain writes while loading, and files
// that are missing, damaged or hostile.

#include "VarnokTest.h"
#include "vision/KVisionView.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

// The name is relative, so it resolves against the current working folder. The child test below
// changes that folder before it saves.
const QString kFile = QStringLiteral("VarnokVision.json");

// Each entry serves twice, as a key in the JSON text and as the name of a property of the view, so
// its spelling must match both. The order carries no meaning for the key check, which sorts a copy
// first.
const QStringList kStoredKeys = {
    "imgWidth", "imgHeight", "pixelsPerMM", "typeIndex", "mirrorX", "mirrorY", "angle", "mirrorX2", "mirrorY2",
    "angle2", "mirrorX3", "mirrorY3", "angle3", "mirrorX4", "mirrorY4", "angle4", "diameter", "innerDiameter",
    "crossSize", "lineWidth", "offsetX", "offsetY", "offsetX2", "offsetY2", "offsetX3", "offsetY3", "offsetX4",
    "offsetY4", "tolerance", "exposure", "rangeW", "rangeH", "gamma", "cameraHeight", "visionRightValue",
    "identifyWaitTime", "useMuiltModel", "byHexsight", "locatorLevel", "recognizeLevel", "polarityIndex",
    "enableFixAngle", "userAngle", "hsMinAngle", "hsMaxAngle", "hsMinscaleRatio", "hsMaxscaleRatio",
    "enableScaleFactor", "userScaleFactor", "cmRadius", "directionL", "cameraSwitchIndex", "cameraTypeIndex",
    "showVisionInfo", "crossRowWidth", "crossColWidth", "enableThreePoinToCircle"};

// Starting at propertyOffset() leaves out what the view inherits, such as QObject's objectName, so
// the count and the snapshots cover the view's own properties only.
std::vector<QMetaProperty> ownProperties()
{
    const QMetaObject &meta = KVisionView::staticMetaObject;
    std::vector<QMetaProperty> out;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        out.push_back(meta.property(i));
    return out;
}

// An unknown name gives index -1 and so an invalid QMetaProperty, whose write returns false. A key
// without a property therefore fails the ASSERT on the write in the round trip instead of passing
// unnoticed.
QMetaProperty property(const QString &name)
{
    const QMetaObject &meta = KVisionView::staticMetaObject;
    return meta.property(meta.indexOfProperty(name.toLatin1().constData()));
}

// A value of the property's type other than the one it holds.
QVariant otherValue(const QVariant &current, int step)
{
    switch (current.userType()) {
    case QMetaType::Int:
        // The offset is at least 3 for the steps used here (0 to 4), so the result differs from
        // the current value: 1280 becomes 1283 at step 0.
        return current.toInt() + 3 + step;
    case QMetaType::Double:
        // 0.375 is 1/4 + 1/8 and exact in binary, so 200.0 becomes exactly 200.375 at step 0 and
        // can be compared with == after its trip through the text.
        return current.toDouble() + 0.375 + step;
    case QMetaType::Bool:
        // The step plays no part for a bool, so a second call on the flipped value gives the first
        // one back.
        return !current.toBool();
    default:
        // An invalid QVariant tells the caller that this type has no substitute value; the
        // property test skips such properties.
        return QVariant();
    }
}

// The file object closes at the end of the function, so the bytes are on hand for loadSetup as
// soon as this returns. An ASSERT in here leaves only this helper, not the calling test.
void writeSettings(const QByteArray &bytes)
{
    QFile file(kFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray settingsBytes()
{
    QFile file(kFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every change signal of the view, spied on at once.
class AllSignals
{
public:
    AllSignals()
    {
        // Counting starts at construction, so an object of this class must be created after the
        // preparing writes and right before the call under test.
        for (const QMetaProperty &p : ownProperties())
            m_spies.emplace_back(p.name(), std::make_unique<QSignalSpy>(KVisionView::instance(), p.notifySignal()));
    }
    // "name:count" of each signal that fired.
    QStringList fired() const
    {
        QStringList out;
        for (const auto &spy : m_spies) {
            if (spy.second->count() > 0)
                out << QStringLiteral("%1:%2").arg(spy.first).arg(spy.second->count());
        }
        return out;
    }

private:
    // QSignalSpy is a QObject and can be neither copied nor moved; the pointer lets the vector
    // grow.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

// Two snapshots compare with == as whole maps, which shows a change in any of the view's own
// properties, not just in those a test names.
QMap<QString, QVariant> snapshot()
{
    QMap<QString, QVariant> values;
    for (const QMetaProperty &p : ownProperties())
        values.insert(QString::fromLatin1(p.name()), p.read(KVisionView::instance()));
    return values;
}

} // namespace

// The table itself: 105 properties, each with a change signal and a write.
TEST(VisionSettings, EveryPropertyHasItsSignalAndAPlainWrite)
{
    const std::vector<QMetaProperty> properties = ownProperties();
    // A property added to or removed from the view must be matched by a new number here.
    ASSERT_EQ(properties.size(), 105u);
    KVisionView *view = KVisionView::instance();
    for (const QMetaProperty &p : properties) {
        EXPECT_EQ(QString::fromLatin1(p.notifySignal().name()), QString::fromLatin1(p.name()) + "Changed");
        const QVariant before = p.read(view);
        const QVariant other = otherValue(before, 0);
        if (!other.isValid())
            continue; // texts, lists and points: covered by their users
        QSignalSpy spy(view, p.notifySignal());
        // Writing the value already held must succeed and yet stay silent; only the write of a
        // different value below may signal, and exactly once.
        ASSERT_TRUE(p.write(view, before)) << p.name();
        EXPECT_EQ(spy.count(), 0) << p.name();
        ASSERT_TRUE(p.write(view, other)) << p.name();
        EXPECT_EQ(spy.count(), 1) << p.name();
        EXPECT_EQ(p.read(view), other) << p.name();
    }
    EXPECT_EQ(view->modelPath(), QDir::cleanPath(qEnvironmentVariable("VARNOK_APP_DIR")) +
                                     QStringLiteral("/LocatorModel_MARKRECOG.hdb"));
}

// All 57 keys go out and come back; the unstored values stay as they are in
// memory, and a second load of the same values signals nothing.
TEST(VisionSettings, RoundTripOfTheStoredKeys)
{
    KVisionView *view = KVisionView::instance();
    QMap<QString, QVariant> written;
    int step = 0;
    for (const QString &key : kStoredKeys) {
        const QMetaProperty p = property(key);
        // The step runs 0, 1, 2, 3, 4 and starts over, so neighbouring numbers with equal start
        // values are given different ones. Two keys swapped in saving or loading would then show
        // up.
        const QVariant value = otherValue(p.read(view), step++ % 5);
        ASSERT_TRUE(p.write(view, value)) << key.toStdString();
        written.insert(key, value);
    }
    ASSERT_TRUE(view->saveSetup());
    const QJsonDocument document = QJsonDocument::fromJson(settingsBytes());
    ASSERT_TRUE(document.isObject());
    // QJsonObject returns its keys sorted, hence the sorted copy to compare with. Equality catches
    // a surplus key as well as a lost one.
    QStringList keys = document.object().keys();
    QStringList expected = kStoredKeys;
    expected.sort();
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(document.object().value("mirrorX").isBool());
    EXPECT_TRUE(document.object().value("imgWidth").isDouble());
    EXPECT_TRUE(settingsBytes().contains("\n    \"angle\"")) << "indented text";

    // Other values in memory, then the file again.
    for (const QString &key : kStoredKeys) {
        const QMetaProperty p = property(key);
        // Every stored value must now differ from the file, or the load below would prove nothing.
        // Numbers move on by 4 or 1.375 and bools flip back.
        p.write(view, otherValue(p.read(view), 1));
    }
    // These five are not among the stored keys, so loading must leave them alone.
    view->setCameraIndex(2);
    view->setHasRuler(true);
    view->setGainValue(7.5);
    view->setContrastValue(42);
    view->setBrightnessValue(43);
    view->loadSetup();
    for (const QString &key : kStoredKeys)
        EXPECT_EQ(property(key).read(view), written.value(key)) << key.toStdString();
    EXPECT_EQ(view->cameraIndex(), 2);
    EXPECT_TRUE(view->hasRuler());
    EXPECT_EQ(view->gain(), 7.5);
    EXPECT_EQ(view->contrast(), 42);
    EXPECT_EQ(view->brightness(), 43);

    AllSignals signalsAfter;
    view->loadSetup();
    EXPECT_TRUE(signalsAfter.fired().isEmpty()) << signalsAfter.fired().join(' ').toStdString();
}

TEST(VisionSettings, AFileOfOneKeyChangesThatPropertyOnly)
{
    writeSettings(R"({"pixelsPerMM": 151.5})");
    const QMap<QString, QVariant> before = snapshot();
    AllSignals all;
    KVisionView::instance()->loadSetup();
    EXPECT_EQ(all.fired(), QStringList{"pixelsPerMM:1"});
    QMap<QString, QVariant> after = snapshot();
    // take() removes the key from the map as it reads it, so the last comparison covers all the
    // other properties.
    EXPECT_EQ(after.take("pixelsPerMM").toDouble(), 151.5);
    QMap<QString, QVariant> rest = before;
    rest.remove("pixelsPerMM");
    EXPECT_EQ(after, rest);
}

// Numbers of the wrong kind read as Qt's conversions read them: a fraction
// for an int as 0, a text for a number as 0, a number for a bool as false.
TEST(VisionSettings, ValuesOfTheWrongTypeReadAsZero)
{
    KVisionView *view = KVisionView::instance();
    // 1e12 is a whole number but beyond the range of an int, so it reads as 0 just as the fraction
    // does.
    writeSettings(R"({"imgWidth": 640.5, "gamma": "2", "byHexsight": 1, "cameraTypeIndex": 1e12})");
    view->loadSetup();
    EXPECT_EQ(view->imgWidth(), 0);
    EXPECT_EQ(view->gamma(), 0.0);
    EXPECT_FALSE(view->byHexsight());
    EXPECT_EQ(view->cameraTypeIndex(), 0);
}

TEST(VisionSettings, MissingOrDamagedFilesChangeNothing)
{
    KVisionView *view = KVisionView::instance();
    const QMap<QString, QVariant> defaults = snapshot();
    // These are the view's start values. The view is one shared instance, so the test needs a
    // process in which nothing has changed them before.
    EXPECT_EQ(view->pixelsPerMM(), 200.0);
    EXPECT_EQ(view->imgWidth(), 1280);
    {
        // A missing file is reported with one info message, whereas the damaged files further down
        // are passed over without any.
        QFile::remove(kFile);
        VarnokTest::MessageCapture log;
        AllSignals all;
        view->loadSetup();
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages().at(0).type, QtInfoMsg);
        EXPECT_EQ(log.messages().at(0).text, QStringLiteral("load VarnokVision.json error"));
        EXPECT_TRUE(all.fired().isEmpty());
    }
    QByteArray binary(1024 * 1024, '\0');
    // The fixed seed yields the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(150);
    for (char &c : binary)
        c = char(random.bounded(256));
    const QByteArray whole = R"({"pixelsPerMM": 120, "imgWidth": 640, "imgHeight": 480})";
    const struct
    {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"array", R"([{"pixelsPerMM": 120}])"},
        {"truncated", whole.left(whole.size() - 12)},
        {"binary", binary},
        {"empty", QByteArray()},
        {"number", "120"},
    };
    for (const auto &c : cases) {
        writeSettings(c.bytes);
        VarnokTest::MessageCapture log;
        AllSignals all;
        view->loadSetup();
        EXPECT_TRUE(all.fired().isEmpty()) << c.label << ": " << all.fired().join(' ').toStdString();
        EXPECT_EQ(snapshot(), defaults) << c.label;
        EXPECT_TRUE(log.texts().isEmpty()) << c.label;
    }
}

// Run in a child under a file size limit smaller than the settings text.
TEST(VisionSettings, ChildSavesUnderFileSizeLimit)
{
    // The variable is set only by the parent test; in an ordinary run this test skips itself.
    const QString folder = qEnvironmentVariable("VARNOK_VISION_SETTINGS_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by VisionSettings.AFailedSaveKeepsTheOldFile";
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which saveSetup can report.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(QDir::setCurrent(folder));
    KVisionView::instance()->setPixelsPerMM(321);
    EXPECT_FALSE(KVisionView::instance()->saveSetup());
}

// The old file stays whole when the new text cannot be written.
TEST(VisionSettings, AFailedSaveKeepsTheOldFile)
{
    const QByteArray old = R"({"pixelsPerMM": 150})";
    writeSettings(old);
    // An empty string from the helper means that the child passed, including its check that
    // saveSetup returned false.
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("VisionSettings.ChildSavesUnderFileSizeLimit", 512,
                                                  "VARNOK_VISION_SETTINGS_FOLDER", QDir::currentPath()),
              QString());
    EXPECT_EQ(settingsBytes(), old);
    // The wildcard also finds a temporary file left beside the settings, so a failed save has to
    // clean up after itself.
    EXPECT_EQ(QDir::current().entryList({"VarnokVision*"}, QDir::Files), QStringList{kFile});
}
