/*
 * Writes documents to job files and reads them back, then compares the entities, their order
 * numbers and the settings saved beside them. A KDocument goes through saveJobFile into one CBOR
 * map on disk, and loadJobFile appends that map's entities to a document, while encodeJobFile and
 * decodeJobFile let a test forge or inspect the map directly. Process parameters, curves, cube
 * settings and the two hook slots belong to the process, not to a document, so tests give them
 * values of their own before checking them. A Hooks object must be alive during a save or load
 * that is to carry the cube settings.
 */
#include "documents/EntityCodec.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KEntityText.h"
#include "settings/KCurseManager.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainterPath>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <random>

namespace {

using ImportTest::persistedFlags;

// Restores the hook slots a test installs.
struct Hooks
{
    // Fills both slots, so a save puts the cube settings under "extends" and a load takes them
    // from there.
    Hooks()
    {
        jobExtendsWriter = cubeSettingsToJson;
        jobExtendsReader = cubeSettingsFromJson;
    }
    // Runs when an ASSERT leaves the test early too, so the next test does not inherit the slots.
    ~Hooks() { resetJobExtendsHooks(); }
};

QString path(const QString &name)
{
    return QDir(VarnokTest::workDir()).absoluteFilePath(name);
}

// A file that cannot be opened gives the same empty array as a file without bytes.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

KEntityHandle line(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    return e;
}

// Pen and angle differ in each call made here, so two passes that were swapped on the way through
// the file would show up in the comparison.
KHatchParam pass(int pen, double angle)
{
    KHatchParam p;
    p.enable = true;
    p.penNo = pen;
    p.type = KHatchParam::TwoWay;
    p.distance = 0.5;
    p.angle = angle;
    p.insetCount = 2;
    p.startPosShiftAngle = 0.25;
    return p;
}

// One entity of every kind, nested groups, a hatch with an island, a text and
// a barcode with hatch passes and an image, spread over layers 0 to 19, with
// the persisted user data on some of them.
QList<KEntityHandle> everyKind()
{
    // The image entity refers to its picture by file name, so a real picture is written to the
    // work folder first.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(1, 1, qRgb(0, 0, 0));
    const QString imageFile = path("picture.png");
    picture.save(imageFile);

    // A curve followed by a straight line, so both kinds of path element have to survive the round
    // trip.
    QPainterPath spline(QPointF(0, 0));
    spline.cubicTo(1, 2, 3, 4, 5, 6);
    spline.lineTo(7, 0);
    // Five vertices for four corners: the first is repeated to close the square. The list serves
    // both the plain polyline and the outline of the hatch.
    const QList<KPolylineVertex> squareVertices = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {0, 0, 0}};

    // The inner group sits inside the outer one, so encoding and decoding have to recurse by more
    // than one level. The leaf lines carry layers of their own, 5 and 18.
    KEntityHandle inner(new KEntityGroup({line(1, 1, 2, 2, 5), KEntityHandle(new KEntityPoint(3, 3))}));
    KEntityHandle outer(new KEntityGroup({inner, line(5, 5, 6, 7, 18)}));

    KEntityHandle outline(new KEntityPolyline(squareVertices));
    outline->setLayer(17);
    KEntityHandle island(new KEntityCircle(20, 20, 5, 0, true));
    island->setLayer(19);
    // Kept as a raw pointer because the setters belong to the concrete type. Like the text,
    // barcode and image below, it is handed to its owning handle in the list.
    auto *hatch = new KEntityHatch({outline, island});
    // Passes 0 and 3 are set and 1 and 2 left alone: a codec that closed the gap would bring the
    // second pass back under another index.
    hatch->setHatchParam(0, pass(1, 0));
    hatch->setHatchParam(3, pass(4, 1.2));
    hatch->contourFirst = false;

    KTextFields f;
    f.text = QStringLiteral("Job 1");
    f.fontName = QStringLiteral("DejaVu Sans");
    f.charHeightScale = 4;
    f.charWidthScale = 4;
    f.x = 10;
    f.y = -20;
    auto *text = new KEntityText(f);
    text->setHatchParam(1, pass(2, 0.5));
    text->hatchEnableContour = false;

    KBarcodeParams b;
    b.text = QStringLiteral("VARNOK-32");
    b.cx = 100;
    b.cy = 50;
    // A shear, which position, scale and rotation alone could not express: y grows by a quarter of
    // x, so (4, 0) goes to (4, 1).
    b.transform = QTransform(1, 0.25, 0, 1, 0, 0);
    auto *barcode = new KEntityBarcode(b);
    barcode->setHatchParam(0, pass(3, 0.75));

    KEntityImage::Record r;
    r.fileName = imageFile;
    r.x = -30;
    r.y = 12;
    r.width = 16;
    r.flipHori = true;
    r.angle = 0.5;
    auto *image = new KEntityImage(r);
    image->setImageParams(QJsonObject{{"fixed", true}, {"horiRes", 254}});

    QList<KEntityHandle> list = {
        KEntityHandle(new KEntityPoint(10, 2.5)),
        line(0, 0, 10, 5),
        KEntityHandle(new KEntityPolyline(squareVertices)),
        KEntityHandle(new KEntitySpline(spline)),
        KEntityHandle(new KEntityArc(1, 2, 3, 2.5, 0.5)),
        KEntityHandle(new KEntityCircle(1, 2, 5, 0, true)),
        KEntityHandle(new KEntityEllipse(1, 2, 3, 4, 0.5, 0.1, 5.0)),
        outer,
        KEntityHandle(image),
        KEntityHandle(text),
        KEntityHandle(barcode),
        KEntityHandle(hatch),
        KEntityHandle(new KEntityRectangle(1, 2, 10, 4, 1, 2, true, 0.3)),
        KEntityHandle(new KEntityCustom(7, 8)),
    };
    // Mixes nested objects, arrays of objects, an array of plain numbers, booleans, whole numbers
    // and fractions, so that the JSON types are tested as well as the values.
    const QJsonObject userData{
        {"li", QJsonObject{{"t", 1}, {"a", 0.5}, {"l", 2.0}, {"n", false}}},
        {"lo", QJsonObject{{"t", 3}, {"a", 0.0}, {"l", 1.5}, {"n", true}}},
        {"mmj", QJsonArray{QJsonObject{{"pos", 0.25}, {"mjLen", 0.5}, {"hasAvoid", 1}, {"leadType", 2},
                                       {"leadLen", 1.0}, {"leadAng", 30.0}}}},
        {"co", QJsonArray{QJsonObject{{"pos", 0.5}}}},
        {"cs", QJsonObject{{"t", 0}, {"v", 0.1}}},
        {"invLead", QJsonArray{1, 2}},
        {"mc", QJsonObject{{"count", 3}}},
    };
    // The loop below indexes this array by list position. An entity added to the list needs a
    // layer here and a new count in the assertion.
    const int layers[] = {0, 19, 2, 17, 4, 18, 6, 7, 8, 9, 10, 11, 12, 16};
    static_assert(sizeof(layers) / sizeof(layers[0]) == 14, "one layer per entity");
    for (int i = 0; i < list.size(); ++i) {
        list[i]->setLayer(layers[i]);
        // The numbers run from 100 for the point down to 9 for the custom entity, with no two
        // alike, so the sorted order is unambiguous.
        list[i]->setOrder(100 - 7 * i); // processing order is the reverse of the list
        // Positions 0, 3, 6, 9 and 12 get modules 1, 4, 7, 10 and 13. Groups and hatches are left
        // out, matching persistedFlags, which keeps no module bits for those two kinds.
        if (i % 3 == 0 && list[i]->type() != KEntity::Group && list[i]->type() != KEntity::Hatch)
            list[i]->setModule(i + 1);
    }
    list[1]->extFromJson(userData);
    list[2]->extFromJson(userData);
    list[5]->extFromJson(userData);
    list[7]->extFromJson(QJsonObject{{"mc", userData.value("mc")}});
    return list;
}

KEntityHandle decoded(const QJsonObject &o)
{
    return entityFromJson(o);
}

QString python()
{
    return QStringLiteral("/usr/bin/python3");
}

// Decodes a file with python3-cbor2: its top item, what follows it, and the
// CBOR kinds of the numbers of each entity's "d".
QJsonObject decodeWithCbor2(const QString &file)
{
    // A decoder from outside the program is used on purpose: a mistake made alike by encodeJobFile
    // and decodeJobFile would cancel out in a round trip but not here. The position after load
    // tells how many bytes the first item took, and the remainder becomes "rest".
    const char *script = R"(
import cbor2, io, json, sys
data = open(sys.argv[1], 'rb').read()
f = io.BytesIO(data)
top = cbor2.load(f)
out = {'type': type(top).__name__, 'rest': len(data) - f.tell()}
if isinstance(top, dict):
    out['keys'] = sorted(top.keys())
    out['cursePoints'] = len(top.get('cursePoints', []))
    out['extends'] = sorted(top.get('extends', {}).keys())
    out['d'] = [[type(v).__name__ for v in e['d']] for e in top.get('ents', [])]
print(json.dumps(out))
)";
    QProcess p;
    p.start(python(), {"-c", script, file});
    // A timeout of 30 seconds, a missing interpreter or module and a decoding error all end here.
    // ADD_FAILURE is used because ASSERT cannot return from a function that gives a value; the
    // empty object then fails the caller's comparisons as well.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3-cbor2 could not decode the file: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(JobFile, EveryKindRoundTripsInProcessingOrder)
{
    Hooks hooks;
    KDocument original;
    for (const KEntityHandle &e : everyKind())
        original.addEntity(e);
    const QString file = path("every.vkc");
    ASSERT_TRUE(saveJobFile(file, &original));

    KDocument loaded;
    // Created after the original was filled, so additions to that document are not counted. One
    // signal is expected for each top-level entity, none for the members of groups and the hatch.
    QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
    ASSERT_TRUE(loadJobFile(file, &loaded));
    EXPECT_EQ(added.count(), original.topLevelCount());

    // Both lists are in processing order, the reverse of how everyKind built them, so equal
    // indexes stand for the same entity.
    const QList<KEntityHandle> before = original.sortedEntities();
    const QList<KEntityHandle> after = loaded.sortedEntities();
    ASSERT_EQ(after.size(), before.size());
    std::set<int> layers;
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i]->type());
        EXPECT_EQ(after[i]->order(), i + 1);
        // Flag bits that are not stored may differ between a fresh and a loaded entity. Both sides
        // are therefore reduced to the layer, negative, marker and, where it applies, module bits
        // before comparing.
        EXPECT_EQ(persistedFlags(entityToJson(after[i])), persistedFlags(entityToJson(before[i])))
            << QJsonDocument(entityToJson(after[i])).toJson(QJsonDocument::Compact).toStdString();
        layers.insert(after[i]->layer());
    }
    EXPECT_TRUE(layers.count(17) && layers.count(18) && layers.count(19)) << "the high layers stay";
}

TEST(JobFile, ProcessParametersCurvesAndCubeSettingsComeBack)
{
    Hooks hooks;
    KProcessParameter *process = KProcessParameter::instance();
    KCurseManager *curves = KCurseManager::instance();
    KUserSetting *settings = KUserSetting::instance();
    QList<double> speeds = process->lineSpeed();
    speeds[16] = 1234.5;
    process->setLineSpeed(speeds);
    // curseData gives access to the stored curve itself, so assigning its points changes the
    // manager's state in place.
    curves->curseData(3, true).points = {QPointF(0.1, 0.3), QPointF(0.9, 0.7)};
    settings->setIsCutCube(true);
    settings->setCubeRadius(2.25);

    // No entities are needed: the values come from the process-wide objects, and the same empty
    // document can receive the load.
    KDocument empty;
    const QString file = path("parameters.vks");
    ASSERT_TRUE(saveJobFile(file, &empty));

    // Everything is changed after the save. Without this the old values would still be in memory
    // and the checks would pass even if the load did nothing.
    speeds[16] = 1;
    process->setLineSpeed(speeds);
    curves->curseData(3, true).points = {QPointF(0.5, 0.5)};
    settings->setIsCutCube(false);
    settings->setCubeRadius(9);

    ASSERT_TRUE(loadJobFile(file, &empty));
    EXPECT_EQ(empty.topLevelCount(), 0);
    // Compared exactly: 1234.5 replaces the 1 set above. The curve points below go through
    // QPointF's own comparison, which allows for rounding.
    EXPECT_EQ(process->lineSpeed().at(16), 1234.5);
    EXPECT_EQ(curves->curseData(3, true).points, (QList<QPointF>{{0.1, 0.3}, {0.9, 0.7}}));
    EXPECT_TRUE(settings->isCutCube());
    EXPECT_EQ(settings->cubeRadius(), 2.25);
}

TEST(JobFile, FileIsOneCborMapReadableElsewhere)
{
    Hooks hooks;
    KDocument document;
    document.addEntity(KEntityHandle(new KEntityPoint(10, 2.5)));
    const QString file = path("point.vkm");
    ASSERT_TRUE(saveJobFile(file, &document));
    KDocument empty;
    const QString emptyFile = path("empty.vkm");
    ASSERT_TRUE(saveJobFile(emptyFile, &empty));

    const QJsonObject withPoint = decodeWithCbor2(file), withNothing = decodeWithCbor2(emptyFile);
    for (const QJsonObject &d : {withPoint, withNothing}) {
        EXPECT_EQ(d.value("type").toString(), "dict");
        EXPECT_EQ(d.value("rest").toInt(), 0);
        // The script sorts the keys, so this fixes which members exist but not their order in the
        // file.
        EXPECT_EQ(d.value("keys").toArray(), (QJsonArray{"cursePoints", "ents", "extends", "processParameter"}));
        // The curves are written in full even when the document holds no entity, hence 17 in both
        // files.
        EXPECT_EQ(d.value("cursePoints").toInt(), 17);
        EXPECT_EQ(d.value("extends").toArray(), (QJsonArray{"cubeHalfType", "cubeRadius", "isCutCube"}));
    }
    // Whole numbers are stored as integers and others as floats: the point (10, 2.5) gives one of
    // each.
    EXPECT_EQ(withPoint.value("d").toArray(), (QJsonArray{QJsonArray{"int", "float"}}));
    EXPECT_EQ(withNothing.value("d").toArray(), QJsonArray());

    // Whatever follows the map is ignored.
    QByteArray bytes = contents(file);
    bytes.append(QByteArray::fromHex("a1616101ff00"));
    const QString padded = VarnokTest::writeFile("padded.vkc", bytes);
    KDocument loaded;
    ASSERT_TRUE(loadJobFile(padded, &loaded));
    ASSERT_EQ(loaded.topLevelCount(), 1);
    // The 10 was stored as an integer and has to come back as a double equal to the one that was
    // saved.
    EXPECT_EQ(loaded.allEntities().at(0)->params(), (QList<double>{10, 2.5}));
}

TEST(JobFile, OrderNumbers)
{
    KDocument document;
    // Lines b and c share order number 2, and a has 7 with a gap before it, so saving has both a
    // tie and a gap to resolve.
    const KEntityHandle a = line(0, 0, 1, 0), b = line(0, 1, 1, 1), c = line(0, 2, 1, 2);
    a->setOrder(7);
    b->setOrder(2);
    c->setOrder(2);
    for (const KEntityHandle &e : {a, b, c})
        document.addEntity(e);
    const QString file = path("order.vkc");
    ASSERT_TRUE(saveJobFile(file, &document));
    // Saving renumbers the document's own entities to 1..n. The tie between b and c may go either
    // way, so those two are compared as a set.
    EXPECT_EQ(a->order(), 3);
    EXPECT_EQ(std::set<int>({b->order(), c->order()}), std::set<int>({1, 2}));

    QJsonObject saved;
    ASSERT_TRUE(decodeJobFile(contents(file), saved));
    const QJsonArray ents = saved.value("ents").toArray();
    ASSERT_EQ(ents.size(), 3);
    // The array follows the new numbers: a, now 3, is the last of the three elements.
    EXPECT_EQ(ents.at(2).toObject(), entityToJson(a));

    // Loading after k entities numbers the new ones k+1..k+n, in file order.
    KDocument target;
    target.addEntity(line(9, 9, 10, 10));
    target.addEntity(line(8, 8, 9, 9));
    ASSERT_TRUE(loadJobFile(file, &target));
    // A copy is sorted here, so the numbers are seen just as the load left them.
    QList<KEntityHandle> loaded = target.allEntities();
    std::sort(loaded.begin(), loaded.end(),
              [](const KEntityHandle &x, const KEntityHandle &y) { return x->order() < y->order(); });
    ASSERT_EQ(loaded.size(), 5);
    // Indexes 0 and 1 are the two lines that were there before. Index 2 must have number 3 and
    // equal element 0 of the file, and index 4 number 5 and element 2.
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(loaded[i]->order(), i + 1);
        EXPECT_EQ(entityToJson(loaded[i]), ents.at(i - 2).toObject());
    }

    // An element of an unknown type is skipped and the next ones load.
    QJsonArray withUnknown = ents;
    // Placed between two good elements, so stopping at the unknown one would leave a single entity
    // instead of three. The forged map has no other member than "ents", which does not make the
    // load fail.
    withUnknown.insert(1, QJsonObject{{"t", 13}, {"d", QJsonArray{1, 2}}});
    const QString mixed = VarnokTest::writeFile("mixed.vkc", encodeJobFile({{"ents", withUnknown}}));
    KDocument fresh;
    ASSERT_TRUE(loadJobFile(mixed, &fresh));
    EXPECT_EQ(fresh.topLevelCount(), 3);
}

TEST(JobFile, NullDocumentMeansTheCurrentOne)
{
    KDocumentManager *manager = KDocumentManager::instance();
    // The line is saved from the current document and then loaded back into it, which makes two.
    // That count needs the document to start out empty, so earlier tests in the process must leave
    // nothing in it.
    manager->addEntity(line(0, 0, 3, 4));
    const QString file = path("current.vkc");
    ASSERT_TRUE(saveJobFile(file));
    ASSERT_TRUE(loadJobFile(file));
    EXPECT_EQ(manager->topLevelCount(), 2);
}

TEST(JobFile, Extends)
{
    KUserSetting *settings = KUserSetting::instance();
    QSignalSpy radiusChanged(settings, &KUserSetting::cubeRadiusChanged);
    QSignalSpy halfChanged(settings, &KUserSetting::cubeHalfTypeChanged);
    // Two forged files that differ in a way that matters: this one has "extends" but no radius in
    // it, which reads as 0, while the next lacks "extends" altogether, which leaves the settings
    // alone.
    const QString noRadius = VarnokTest::writeFile(
        "noradius.vkc", encodeJobFile({{"extends", QJsonObject{{"isCutCube", false}, {"cubeHalfType", false}}}}));
    const QString noExtends = VarnokTest::writeFile("noextends.vkc", encodeJobFile({{"ents", QJsonArray()}}));
    KDocument document;
    {
        // Scoped to this block so that its destructor resets the slots before the second half of
        // the test.
        Hooks hooks;
        settings->setCubeRadius(5);
        // Setting 5 may have signalled already. The spy is emptied so that just the change from 5
        // to 0 made by the load is counted.
        radiusChanged.clear();
        ASSERT_TRUE(loadJobFile(noRadius, &document));
        EXPECT_EQ(settings->cubeRadius(), 0);
        EXPECT_EQ(radiusChanged.count(), 1);
        ASSERT_TRUE(loadJobFile(noRadius, &document));
        EXPECT_EQ(radiusChanged.count(), 1) << "already 0: no signal";
        // The file says false, which must also be the setting's value on entry for this count to
        // hold.
        EXPECT_EQ(halfChanged.count(), 0);

        settings->setCubeRadius(3);
        settings->setCubeHalfType(true);
        ASSERT_TRUE(loadJobFile(noExtends, &document));
        EXPECT_EQ(settings->cubeRadius(), 3);
        EXPECT_TRUE(settings->cubeHalfType());
    }
    // Hooks reset: the writer gives {}, the reader does nothing.
    EXPECT_EQ(jobExtendsWriter ? jobExtendsWriter() : QJsonObject(), QJsonObject());
    const QString file = path("reset.vkc");
    ASSERT_TRUE(saveJobFile(file, &document));
    QJsonObject saved;
    ASSERT_TRUE(decodeJobFile(contents(file), saved));
    EXPECT_EQ(saved.value("extends").toObject(), QJsonObject());
    // With the hooks in place this same file set the radius to 0 above; now it must stay at 3.
    ASSERT_TRUE(loadJobFile(noRadius, &document));
    EXPECT_EQ(settings->cubeRadius(), 3);
}

// A damaged file changes nothing and says so.
TEST(JobFile, DamagedFilesLoadNothing)
{
    Hooks hooks;
    KDocument good;
    good.addEntity(line(0, 0, 1, 1));
    good.addEntity(line(2, 2, 3, 3));
    const QString goodFile = path("good.vkc");
    ASSERT_TRUE(saveJobFile(goodFile, &good));
    const QByteArray valid = contents(goodFile);

    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(32);
    QByteArray noise(4096, Qt::Uninitialized);
    for (char &c : noise)
        c = char(rng() & 0xff);
    noise[0] = char(0x42); // not a map header (0xa0 to 0xbf)
    // The halved file is the subtle case: it begins as a valid map and breaks off later, so
    // whatever was decoded before the break must not reach the document or the settings.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", noise},
        {"empty file", QByteArray()},
        {"first half of a valid file", valid.left(valid.size() / 2)},
        {"top-level array", QByteArray::fromHex("820102")},
        {"lone integer", QByteArray::fromHex("01")},
    };

    // A recognisable value goes into each store that a load can write to, so a partial load would
    // show in the checks of the loop.
    KProcessParameter *process = KProcessParameter::instance();
    QList<double> power = process->laserPower();
    power[2] = 77.5;
    process->setLaserPower(power);
    KCurseManager::instance()->curseData(2, false).points = {QPointF(0.3, 0.6)};
    KUserSetting::instance()->setCubeRadius(7.5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = VarnokTest::writeFile("damaged.vkc", c.bytes);
        // A new document and a new spy for each case, so entities or signals from one case cannot
        // hide in the next.
        KDocument document;
        QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
        EXPECT_FALSE(loadJobFile(file, &document));
        EXPECT_EQ(document.topLevelCount(), 0);
        EXPECT_EQ(added.count(), 0);
        EXPECT_EQ(process->laserPower().at(2), 77.5);
        EXPECT_EQ(KCurseManager::instance()->curseData(2, false).points, QList<QPointF>{QPointF(0.3, 0.6)});
        EXPECT_EQ(KUserSetting::instance()->cubeRadius(), 7.5);
        // Changing a single member means decoding the existing map first, so a damaged file is
        // refused and its bytes stay as they were.
        EXPECT_FALSE(setJobFileMember(file, "layerParameter", QJsonObject{{"a", 1}}));
        EXPECT_EQ(contents(file), c.bytes);
    }
    EXPECT_FALSE(loadJobFile(path("missing.vkc"), &good));
    // This device yields bytes without end, so it has to be turned down before an attempt to read
    // it whole.
    EXPECT_FALSE(loadJobFile("/dev/zero", &good)) << "a device is no job file";
    EXPECT_FALSE(loadJobFile(VarnokTest::workDir(), &good));

    // Members of the wrong types still load as far as they go.
    const QString wrongTypes = VarnokTest::writeFile(
        "wrong.vkc", encodeJobFile({{"ents", 3}, {"processParameter", "x"}, {"cursePoints", true}}));
    KDocument document;
    // The map itself decodes, so the load reports success. The members with unusable types give no
    // entities and leave the laser power at 77.5.
    EXPECT_TRUE(loadJobFile(wrongTypes, &document));
    EXPECT_EQ(document.topLevelCount(), 0);
    EXPECT_EQ(process->laserPower().at(2), 77.5);
}

TEST(JobFile, SavesReplaceTheFileWhole)
{
    KDocument document;
    document.addEntity(line(0, 0, 1, 1));
    // Saving does not create missing parent folders; it fails and leaves nothing behind.
    EXPECT_FALSE(saveJobFile(path("no/such/folder/job.vkc"), &document));
    EXPECT_FALSE(QFileInfo::exists(path("no/such/folder/job.vkc")));

    // A folder of its own, so the listing at the end of the test shows just what these saves left
    // there.
    const QString folder = path("members");
    QDir().mkpath(folder);
    const QString file = folder + "/members.vkc";
    ASSERT_TRUE(saveJobFile(file, &document));
    const QJsonObject layerParameter{{"layer", QJsonArray{1, 2, 3}}, {"name", "cut"}};
    // Each call adds its member and keeps the ones already in the map, including the one added by
    // the call before.
    ASSERT_TRUE(setJobFileMember(file, "layerParameter", layerParameter));
    ASSERT_TRUE(setJobFileMember(file, "overallOffset", QJsonObject{{"x", 1.5}}));
    QJsonObject saved;
    ASSERT_TRUE(decodeJobFile(contents(file), saved));
    // QJsonObject gives its keys in alphabetical order. "extends" is present although this test
    // installs no hooks.
    EXPECT_EQ(saved.keys(), (QStringList{"cursePoints", "ents", "extends", "layerParameter", "overallOffset",
                                         "processParameter"}));
    EXPECT_EQ(saved.value("layerParameter").toObject(), layerParameter);
    KDocument loaded;
    ASSERT_TRUE(loadJobFile(file, &loaded));
    EXPECT_EQ(loaded.topLevelCount(), 1);
    // Adding a member needs an existing file; it does not start a new one.
    EXPECT_FALSE(setJobFileMember(folder + "/absent.vkc", "dataZero", QJsonObject()));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"members.vkc"}) << "no temporary files stay behind";
}

// Run in a child process under a 4096-byte file size limit: both writes fail
// part way and must leave the existing larger file alone.
TEST(JobFileChild, WritesUnderFileSizeLimit)
{
    // The variable carries the path of the file to attack with writes. In an ordinary run of the
    // suite it is unset and the test skips itself.
    const QString target = qEnvironmentVariable("VARNOK_JOB_FILE_CHILD");
    if (target.isEmpty())
        GTEST_SKIP() << "started by JobFile.FailedWritesKeepThePreviousFile";
    // By default this signal ends the process when the limit is hit. Ignored, it lets the write
    // fail with an error that the functions can report as false.
    std::signal(SIGXFSZ, SIG_IGN);
    KDocument document;
    for (int i = 0; i < 200; ++i)
        document.addEntity(line(i, 0, i + 0.5, 1.25));
    EXPECT_FALSE(saveJobFile(target, &document));
    QJsonArray big;
    // Two thousand fractions take at least three bytes each in CBOR, so this member alone goes
    // past the 4096-byte limit.
    for (int i = 0; i < 2000; ++i)
        big.append(i + 0.5);
    EXPECT_FALSE(setJobFileMember(target, "layerParameter", QJsonObject{{"values", big}}));
}

TEST(JobFile, FailedWritesKeepThePreviousFile)
{
    KDocument document;
    for (int i = 0; i < 100; ++i)
        document.addEntity(line(i, i, i + 1.5, i + 2.5));
    const QString folder = path("limited");
    QDir().mkpath(folder);
    const QString file = folder + "/large.vkc";
    ASSERT_TRUE(saveJobFile(file, &document));
    const QByteArray before = contents(file);
    // The old file must be larger than the limit; otherwise a write in place that stopped at 4096
    // bytes might not be told from a file left alone.
    ASSERT_GT(before.size(), 4096);

    // The test name and the variable name are plain strings that must match the child test above,
    // or it would not run or would skip itself.
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("JobFileChild.WritesUnderFileSizeLimit", 4096,
                                                 "VARNOK_JOB_FILE_CHILD", file),
              QString());
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"large.vkc"}) << "no temporary files stay behind";
}
