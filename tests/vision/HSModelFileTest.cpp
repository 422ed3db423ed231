/*
 * Saves models to files, loads them back and checks that nothing is lost and that damaged files
 * are refused. CircleKit builds the same model each time, so a second kit can serve as the
 * expected value for what a file returns. A file is read in two ways: by a locator, which gets the
 * models, and by a database, which gets a view with the picture and the outline. Damaged files are
 * made from a good one, by editing bytes or by decoding, changing and encoding its contents. The
 * files are written to the current folder.
 */
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"
#include "vision/hexsight/HSModelFile.h"

#include "HSDrawing.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <cstring>
#include <gtest/gtest.h>

using namespace HSDrawing;

namespace {

QString here(const QString &name)
{
    return QDir::current().filePath(name);
}

// A file that can't be opened gives an empty array, the same as an empty file, so the callers
// check the size or compare with known bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Must return void for ASSERT to compile. A failed ASSERT leaves just this function, and the
// calling test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A locator with one built circle model ("Circle"), its origin moved, two
// reference points, cropped as the adapters do.
struct CircleKit
{
    HSDatabase database;
    HSLocator locator;
    // A member and not a local, so the pixel pointer given to the image stays valid while the kit
    // is in use.
    QImage picture = blank(400, 300);

    CircleKit()
    {
        disc(picture, 200.5, 150.25, 60, 255);
        rect(picture, 20, 20, 80, 60, 128);
        HSImage *grey = database.AddView("Acquisition")->AddImage("GreyImage");
        grey->SetSize(picture.width(), picture.height());
        grey->SetRawImagePointer(picture.constBits(), picture.bytesPerLine());
        locator.SetDatabase(database.GetHandle(), 0);
        locator.SetInputGreyScaleImage("GreyImage");
        locator.SetInputGreyScaleImageView("Acquisition");
        // Set on the locator before the model is added. The round trip later expects -12 in the
        // model's own data.
        locator.SetModelBasedMinimumRotation(-12);
        locator.NewModelDatabase();
        HSModel *m = locator.AddModel("Circle");
        m->SetBoundingAreaTop(10);
        m->SetBoundingAreaLeft(10);
        // Left 10 and right 291 make 281 pixels, 289 with the crop margin of 4 on both sides. That
        // width is not a multiple of four, so the tests notice a wrong row stride.
        m->SetBoundingAreaRight(291);
        m->SetBoundingAreaBottom(240);
        m->SetOriginPositionX(200.5f);
        m->SetOriginPositionY(150.25f);
        m->SetOriginRotation(3);
        m->SetAutomaticLevels(true);
        m->SetFeatureSelection(2);
        m->SetContrastThresholdMode(1);
        // EXPECT and not ASSERT, because ASSERT returns from the function and that is not allowed
        // in a constructor.
        EXPECT_TRUE(m->Build());
        m->Crop();
        m->AddReferencePoint(50, 0);
        m->AddReferencePoint(-3.5, 7.25);
        // Left unbuilt, so the saved files also hold a model without features.
        locator.AddModel("second");
    }
};

// Compares without tolerance, since values that went through a file must come back exactly. Counts
// are asserted before their elements are indexed, and a failed ASSERT ends the comparison but not
// the calling test.
void expectSameModel(HSModel *a, HSModel *b)
{
    EXPECT_EQ(a->GetName(), b->GetName());
    EXPECT_EQ(a->GetOriginPositionX(), b->GetOriginPositionX());
    EXPECT_EQ(a->GetOriginPositionY(), b->GetOriginPositionY());
    EXPECT_EQ(a->GetOriginRotation(), b->GetOriginRotation());
    EXPECT_EQ(a->GetBoundingAreaTop(), b->GetBoundingAreaTop());
    EXPECT_EQ(a->GetBoundingAreaLeft(), b->GetBoundingAreaLeft());
    EXPECT_EQ(a->GetBoundingAreaRight(), b->GetBoundingAreaRight());
    EXPECT_EQ(a->GetBoundingAreaBottom(), b->GetBoundingAreaBottom());
    EXPECT_EQ(a->GetFeatureSelection(), b->GetFeatureSelection());
    ASSERT_EQ(a->GetReferencePointCount(), b->GetReferencePointCount());
    for (int i = 0; i < a->GetReferencePointCount(); ++i) {
        EXPECT_EQ(a->GetReferencePointX(i), b->GetReferencePointX(i));
        EXPECT_EQ(a->GetReferencePointY(i), b->GetReferencePointY(i));
    }
    const HSModel::Data &da = a->data(), &db = b->data();
    EXPECT_EQ(da.minimumRotation, db.minimumRotation);
    ASSERT_EQ(da.levels.size(), db.levels.size());
    for (size_t l = 0; l < da.levels.size(); ++l) {
        ASSERT_EQ(da.levels[l].size(), db.levels[l].size());
        for (size_t i = 0; i < da.levels[l].size(); ++i) {
            const HSModel::Feature &fa = da.levels[l][i], &fb = db.levels[l][i];
            EXPECT_TRUE(fa.x == fb.x && fa.y == fb.y && fa.dx == fb.dx && fa.dy == fb.dy && fa.path == fb.path);
        }
    }
    EXPECT_EQ(a->GetModelEdgePathCount(), b->GetModelEdgePathCount());
}

} // namespace

TEST(HSModelFileTest, SuffixOverwriteAndRoundTrip)
{
    CircleKit kit;
    // The suffix is added if missing and kept if there, whether in small or capital letters. Both
    // string types a name can be passed in are used.
    ASSERT_TRUE(kit.locator.SaveModelDatabase(here("Circle"), true));
    EXPECT_TRUE(QFileInfo::exists(here("Circle.hdb")));
    EXPECT_FALSE(QFileInfo::exists(here("Circle")));
    ASSERT_TRUE(kit.locator.SaveModelDatabase(here("finder.hdb").toLocal8Bit().constData(), true));
    EXPECT_TRUE(QFileInfo::exists(here("finder.hdb")));
    EXPECT_FALSE(QFileInfo::exists(here("finder.hdb.hdb")));
    ASSERT_TRUE(kit.locator.SaveModelDatabase(here("Upper.HDB"), true));
    EXPECT_TRUE(QFileInfo::exists(here("Upper.HDB")));

    const QByteArray before = readAll(here("Circle.hdb"));
    // Makes the model differ from the saved one, so a refused save that still wrote something
    // would change the bytes.
    kit.locator.GetModel(0)->AddReferencePoint(1, 1);
    EXPECT_FALSE(kit.locator.SaveModelDatabase(here("Circle"), false));
    EXPECT_EQ(readAll(here("Circle.hdb")), before);
    // Without overwriting, a save works for a name not yet taken, so the folder must not hold
    // fresh.hdb beforehand.
    EXPECT_TRUE(kit.locator.SaveModelDatabase(here("fresh"), false));

    // A new kit is needed as the expected value: the first one has gained a reference point since
    // Circle.hdb was written.
    CircleKit original;
    HSLocator loaded;
    ASSERT_TRUE(loaded.LoadModelDatabase(here("Circle")));
    ASSERT_EQ(loaded.GetModelCount(), 2);
    expectSameModel(original.locator.GetModel(0), loaded.GetModel(0));
    EXPECT_EQ(loaded.GetModelIndex("second"), 1);
    EXPECT_EQ(loaded.GetModel(0)->data().minimumRotation, -12);
    const HSImage *picture = loaded.GetModel(0)->GetImage();
    EXPECT_EQ(picture->packedPixels(), original.locator.GetModel(0)->GetImage()->packedPixels());

    // Read as a database, the file appears as one view named after its first model.
    HSDatabase database;
    ASSERT_TRUE(database.Load(here("Circle").toLocal8Bit().constData()));
    EXPECT_EQ(database.GetName(), "Model");
    ASSERT_EQ(database.GetViewCount(), 1);
    EXPECT_EQ(database.GetViewName(0), "Circle");
    HSView *view = database.GetView("Circle");
    HSImage *image = view->GetImage(view->GetImageName(0));
    ASSERT_NE(image->GetRawImagePointer(), nullptr);
    // Shown as the model builder shows it: a QImage over the pointer, no stride given.
    const QImage shown(image->GetRawImagePointer(), image->GetWidth(), image->GetHeight(), QImage::Format_Grayscale8);
    ASSERT_EQ(shown.width(), 281 + 8);
    const std::vector<unsigned char> expected = original.locator.GetModel(0)->GetImage()->packedPixels();
    EXPECT_EQ(image->packedPixels(), expected);
    // Samples every 37th row. In the packed copy row 37 starts at 37 * 289 = 10693, and a missing
    // pad would put the two 3 bytes further apart per row.
    for (int y = 0; y < shown.height(); y += 37)
        EXPECT_EQ(std::memcmp(shown.constScanLine(y), expected.data() + size_t(y) * 289, 289), 0) << y;
    HSScene *scene = view->GetScene(view->GetSceneName(0));
    HSScene *outline = original.locator.GetModel(0)->GetSceneOutline();
    ASSERT_EQ(scene->GetEdgePathCount(), outline->GetEdgePathCount());
    ASSERT_EQ(scene->GetEdgelCount(), outline->GetEdgelCount());
    for (int e = 0; e < scene->GetEdgelCount(); e += 7) {
        EXPECT_EQ(scene->GetEdgelWorldX(e), outline->GetEdgelWorldX(e));
        EXPECT_EQ(scene->GetEdgelWorldY(e), outline->GetEdgelWorldY(e));
    }
}

TEST(HSModelFileTest, MalformedFilesChangeNothing)
{
    CircleKit kit;
    ASSERT_TRUE(kit.locator.SaveModelDatabase(here("good"), true));
    const QByteArray good = readAll(here("good.hdb"));
    ASSERT_GT(good.size(), 100);

    QImage png = blank(20, 10, 50);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");

    std::vector<std::pair<QString, QByteArray>> bad;
    // Cuts at one to seven eighths: of 8000 bytes, k = 3 keeps the first 3000.
    for (int k = 1; k < 8; ++k)
        bad.push_back({QStringLiteral("cut %1/8").arg(k), good.left(good.size() * k / 8)});
    QByteArray noise(4096, 0);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (char &c : noise)
        c = char(random.bounded(256));
    bad.push_back({"random", noise});
    QByteArray magicNoise = QByteArray("VKHS\x01", 5) + noise;
    bad.push_back({"magic and random", magicNoise});
    bad.push_back({"empty", QByteArray()});
    bad.push_back({"png", pngBytes});
    QByteArray version = good;
    // Byte 4 comes right after the four letters at the start and holds the version. A file that is
    // otherwise good must be refused for it.
    version[4] = 2;
    bad.push_back({"version", version});
    QByteArray trailing = good + QByteArray(1, '\0');
    bad.push_back({"trailing byte", trailing});
    // The stored picture size disagrees with the PNG's.
    QByteArray wrongSize = good;
    const int at = wrongSize.indexOf(QByteArray::fromHex("6577696474681901")); // "width" then 0x121 (289)
    ASSERT_GT(at, 0);
    // The pattern found is 8 bytes long and ends with the high byte of 289, so at + 8 is the low
    // byte 0x21. One more makes the stored width 290 while the picture stays 289 wide.
    wrongSize[at + 8] = char(wrongSize[at + 8] + 1);
    bad.push_back({"picture size", wrongSize});

    // Well-formed files whose values break the limits.
    HSModelFile::Contents limits;
    ASSERT_TRUE(HSModelFile::decode(good, limits));
    // The cases below start from separate copies of good contents, so a refusal comes from the one
    // limit that is broken.
    HSModelFile::Contents many = limits;
    many.models.resize(HSModelFile::kMaximumModels + 1, limits.models[0]);
    bad.push_back({"101 models", HSModelFile::encode(many)});
    HSModelFile::Contents stray = limits;
    // Path indices start at 0, so the number of paths is the first index that is out of range.
    stray.models[0].levels[0][0].path = int(stray.models[0].paths.size());
    bad.push_back({"feature of no path", HSModelFile::encode(stray)});
    HSModelFile::Contents bent = limits;
    bent.models[0].levels[0][0].dx = 3;
    bad.push_back({"direction not of unit length", HSModelFile::encode(bent)});
    HSModelFile::Contents huge = limits;
    // One row with as many pixels as the width says: size and data agree, and just the side limit
    // is exceeded.
    huge.width = HSModelFile::kMaximumSide + 1;
    huge.height = 1;
    huge.pixels.assign(size_t(huge.width), 9);
    bad.push_back({"picture wider than 16384", HSModelFile::encode(huge)});

    HSLocator locator;
    ASSERT_TRUE(locator.LoadModelDatabase(here("good")));
    HSDatabase database;
    ASSERT_TRUE(database.Load(here("good")));
    // A second view that is not in the file. A failed load that had already cleared the views
    // would lose it, and the count would no longer be 2.
    database.AddView("extra");
    for (const auto &b : bad) {
        SCOPED_TRACE(b.first.toStdString());
        writeAll(here("bad.hdb"), b.second);
        // Both readers get the same bad file, one name without the suffix and one with it.
        // Afterwards the models and views loaded from the good file must still be there.
        EXPECT_FALSE(locator.LoadModelDatabase(here("bad")));
        EXPECT_FALSE(database.Load(here("bad.hdb")));
        ASSERT_EQ(locator.GetModelCount(), 2);
        expectSameModel(kit.locator.GetModel(0), locator.GetModel(0));
        EXPECT_EQ(database.GetViewCount(), 2);
        EXPECT_EQ(database.GetViewName(0), "Circle");
    }
    EXPECT_FALSE(locator.LoadModelDatabase(here("missing")));
    EXPECT_FALSE(locator.LoadModelDatabase(QString()));
    EXPECT_EQ(locator.GetModelCount(), 2);
}
