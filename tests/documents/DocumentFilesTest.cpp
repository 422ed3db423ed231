/*
 * Opens and saves drawings through KDocument and checks which reader or writer the file name
 * selects, what the document then holds and what text lands in the message. Helpers put small
 * sample files into the work directory; a sample is read by its format's own reader and by
 * openFile, and the two results are compared as stored JSON. Failed opens are compared with a
 * snapshot taken before them. The signal emitter and the user settings are singletons, so the
 * tests that use them clear counts or restore values themselves.
 */
#include "documents/DrillImport.h"
#include "documents/EntityCodec.h"
#include "documents/GerberFileInterface.h"
#include "documents/JobFile.h"
#include "documents/KAiImport.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KPltImport.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityLine.h"
#include "settings/KUserSetting.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUndoCommand>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ImportTest::entitiesInOrder;
using ImportTest::persistedFlags;

namespace {

QString path(const QString &name)
{
    return QDir(VarnokTest::workDir()).absoluteFilePath(name);
}

// An unreadable file and an empty one both give an empty array, so callers that need real content
// have to check for it.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray pltSquare = "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU;";
const QByteArray aiPath = "%!PS-Adobe-3.0\n0 0 m\n72 0 l\n72 72 l\nS\n";
// The format has four decimals, so X100000 is 10 mm and Y50000 is 5 mm: one 0.5 mm wide track, 10
// mm along X and then 5 mm along Y.
const QByteArray gerberTrack =
    "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\nX0Y0D02*\nX100000Y0D01*\nX100000Y50000D01*\nM02*\n";
const QByteArray drillHoles = "M48\nMETRIC\nT1C0.8\n%\nT1\nX010000Y010000\nX020000Y010000\nM30\n";

// A DXF text of circles, each on its own layer.
QByteArray dxfCircles(const QList<QByteArray> &layers)
{
    QByteArray records;
    // Raised before each use, so the centres lie at x = 10, 20, 30 and so on, and the circles of
    // radius 3 never overlap.
    double x = 0;
    for (const QByteArray &layer : layers)
        records += "0\nCIRCLE\n8\n" + layer + "\n10\n" + QByteArray::number(x += 10) + "\n20\n2\n40\n3\n";
    return DxfTest::entitiesSection(records);
}

// Block B1 holds a line; B2 to B4 each insert the one before as a 100 x 100
// array: the drawing asks for 10^6 copies and more, past the expansion limit.
QByteArray dxfBeyondExpansionLimit()
{
    auto block = [](const QByteArray &name, const QByteArray &members) {
        return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + members + "0\nENDBLK\n8\n0\n";
    };
    auto insert = [](const QByteArray &name, const QByteArray &extra) {
        return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n" + extra;
    };
    // Column and row counts of 100 each, then a spacing of 2 both ways.
    const QByteArray array = "70\n100\n71\n100\n44\n2\n45\n2\n";
    QByteArray blocks = block("B1", "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n");
    // Each level multiplies by 100 x 100: B2 stands for 10^4 lines, B3 for 10^8 and B4 for 10^12,
    // while the text itself stays tiny.
    for (int i = 2; i <= 4; ++i)
        blocks += block("B" + QByteArray::number(i), insert("B" + QByteArray::number(i - 1), array));
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" + DxfTest::entitiesSection(insert("B4", QByteArray()));
}

// One circle on layer "holes", written by ezdxf.
QString writeEzdxfCircle(const QString &name)
{
    // The script saves under the bare name, so the returned path holds only as long as Python runs
    // in the work directory.
    DxfTest::python("doc = ezdxf.new('R2000')\n"
                    "doc.modelspace().add_circle((1, 2), 3, dxfattribs={'layer': 'holes'})\n"
                    "doc.saveas('" + name.toUtf8() + "')\n");
    return path(name);
}

// A job file of two entities on layers 2 and 3.
QString writeJobFile(const QString &name)
{
    KDocument source;
    KEntityHandle ellipse(new KEntityEllipse(5, 5, 4, 0, 0.5, 0, 2 * M_PI));
    ellipse->setLayer(2);
    ellipse->setOrder(1);
    KEntityHandle circle(new KEntityCircle(1, 2, 3, 0, false));
    circle->setLayer(3);
    circle->setOrder(2);
    source.addEntity(ellipse);
    source.addEntity(circle);
    const QString file = path(name);
    // The name may hold a folder, as the Chinese one below does, and saving into a missing folder
    // fails.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // EXPECT rather than ASSERT, here and in the readers below: a failing ASSERT returns without a
    // value, which does not compile in a function that returns one.
    EXPECT_TRUE(saveJobFile(file, &source));
    return file;
}

// Entities as their stored objects, with "s" reduced to what a file keeps.
QJsonArray stored(const QList<KEntityHandle> &entities)
{
    // Two reads of one file create different objects, so handles cannot be compared; their JSON
    // can.
    QJsonArray out;
    for (const KEntityHandle &e : entities)
        out.append(persistedFlags(entityToJson(e)));
    return out;
}

// What each reader makes of a file on its own.
QList<KEntityHandle> readDxf(const QString &file)
{
    const DxfTest::Reading r = DxfTest::readFile(file, "UTF-8");
    EXPECT_TRUE(r.ok);
    return r.entities;
}

// The document is local, so the returned handles have to keep the entities alive after it is gone.
// The AI and PLT readers below rely on the same.
QList<KEntityHandle> readJob(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(loadJobFile(file, &document));
    return entitiesInOrder(document);
}

QList<KEntityHandle> readAi(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(KAiImport(&document).importFile(file));
    return entitiesInOrder(document);
}

QList<KEntityHandle> readPlt(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(KPltImport(&document).importFile(file));
    return entitiesInOrder(document);
}

QList<KEntityHandle> readGerber(const QString &file)
{
    GerberFileInterface gerber;
    EXPECT_TRUE(gerber.readFile(file));
    return gerber.toEntities();
}

QList<KEntityHandle> readDrill(const QString &file)
{
    return ImportTest::readDrillPath(file).entities();
}

// What a document holds, to compare before and after an open.
struct Snapshot
{
    QString name;
    // Compared by address, which is stricter than stored(): the very same objects have to be in
    // the document, not equal copies. The snapshot does not own them.
    QList<KEntity *> entities;
    QList<int> orders;
    QMap<QString, int> automatic;
    QMap<QString, int> fixed;

    explicit Snapshot(const KDocument &document)
        : name(document.name())
        , automatic(document.autoLayerNames())
        , fixed(document.fixedLayerNames())
    {
        for (const KEntityHandle &e : entitiesInOrder(document)) {
            entities.append(e.data());
            orders.append(e->order());
        }
    }
    bool operator==(const Snapshot &o) const
    {
        return name == o.name && entities == o.entities && orders == o.orders && automatic == o.automatic
               && fixed == o.fixed;
    }
};

} // namespace

// The reader is chosen by the end of the name, case ignored; each route gives
// what its reader gives on its own.
TEST(DocumentFiles, RoutesByName)
{
    // Written once; its bytes are then reused under the other job suffixes, so those cases differ
    // in nothing but the name.
    const QString job = writeJobFile("source.vkc");
    const QByteArray circle = contents(writeEzdxfCircle("circle.dxf"));
    ASSERT_FALSE(circle.isEmpty());
    // Each case gives a name, the content written under it and the reader whose result openFile
    // has to match. "job.vkc.dxf" shows that only the last suffix counts.
    const struct
    {
        QString name;
        QByteArray content;
        std::function<QList<KEntityHandle>(const QString &)> reader;
    } cases[] = {
        {"drawing.DXF", circle, readDxf},
        {"drawing.Dxf", circle, readDxf},
        {"job.vkc.dxf", circle, readDxf},
        {"job.VKC", contents(job), readJob},
        {"job.vks", contents(job), readJob},
        {"job.Vkm", contents(job), readJob},
        {"drawing.ai", aiPath, readAi},
        {"drawing.AI", aiPath, readAi},
        {"drawing.plt", pltSquare, readPlt},
        {"drawing.hpgl", pltSquare, readPlt},
        {"drawing.HPG", pltSquare, readPlt},
        {"drawing.plo", pltSquare, readPlt},
        {"board.gbr", gerberTrack, readGerber},
        {"board.GBX", gerberTrack, readGerber},
        {"holes.drl", drillHoles, readDrill},
        {"holes.DRL", drillHoles, readDrill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = VarnokTest::writeFile(c.name, c.content);
        const QList<KEntityHandle> expected = c.reader(file);
        // Two empty lists would compare equal, so a reader that finds nothing must stop the test
        // here.
        ASSERT_FALSE(expected.isEmpty());
        KDocument document;
        ASSERT_TRUE(document.openFile(file));
        EXPECT_EQ(document.name(), file);
        const QList<KEntityHandle> opened = entitiesInOrder(document);
        EXPECT_EQ(stored(opened), stored(expected));
        // Whatever the format, an open numbers the entities from 1 without gaps.
        for (int i = 0; i < opened.size(); ++i)
            EXPECT_EQ(opened[i]->order(), i + 1);
        if (c.name.endsWith("dxf", Qt::CaseInsensitive)) {
            // dxflib's reading: a circle starts at the top.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0]->type(), KEntity::Circle);
            // Parameter 3 is the start angle and tells the two drawing routes apart: pi/2 here, 0
            // for the DWG circle in the next test.
            EXPECT_EQ(opened[0]->params().value(3), M_PI / 2);
        }
    }

    // Names no reader takes.
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("noextension"), QStringLiteral("a.plt.txt"),
                                QStringLiteral("a.hpgl2")}) {
        // The content is a valid plot in each case, so the name alone causes the failure:
        // "a.plt.txt" has the suffix in the wrong place, "a.hpgl2" one character too many.
        const QString file = VarnokTest::writeFile(name, pltSquare);
        KDocument document;
        EXPECT_FALSE(document.openFile(file)) << name.toStdString();
        EXPECT_EQ(document.topLevelCount(), 0);
        EXPECT_EQ(document.name(), QString());
    }
}

// DWG goes through the converter: its circles start at angle 0, not at the top
// as dxflib's do.
TEST(DocumentFiles, DwgThroughTheConverter)
{
    VARNOK_REQUIRE_SHARED();
    VARNOK_REQUIRE_DWG_CONVERTER();
    QFile source(VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/circle_2018.dwg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The fixture is copied under an upper-case suffix, so this also covers ignoring case for DWG.
    const QString file = VarnokTest::writeFile(QStringLiteral("drawing.DWG"), source.readAll());
    KDocument document;
    ASSERT_TRUE(document.openFile(file));
    const QList<KEntityHandle> opened = entitiesInOrder(document);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->type(), KEntity::Circle);
    EXPECT_EQ(opened[0]->params().value(3), 0.0);
    EXPECT_EQ(opened[0]->order(), 1);

    // A damaged one fails and leaves nothing.
    const QString cut = VarnokTest::writeFile(QStringLiteral("cut.dwg"), QByteArray(2000, '\x5a'));
    KDocument other;
    EXPECT_FALSE(other.openFile(cut));
    EXPECT_EQ(other.topLevelCount(), 0);
}

// A DXF drawing's own encoding decodes its layer names.
TEST(DocumentFiles, DxfLayerNamesInTheFilesEncoding)
{
    const QByteArray gb2312 = "\xcd\xbc\xb2\xe3"; // "图层"
    const QByteArray dxf = DxfTest::entitiesSection("0\nLINE\n8\n" + gb2312 + "\n10\n0\n20\n0\n11\n1\n21\n0\n");
    const QString file = VarnokTest::writeFile(QStringLiteral("layers.dxf"), dxf);
    KDocument document;
    // Only a correctly decoded name finds its entry and gets 7; a name missing from a fixed map
    // gives layer 0, as SecondOpenReplacesTheFirst shows.
    document.setFixedLayerNames({{QStringLiteral("图层"), 7}});
    ASSERT_TRUE(document.openFile(file));
    const QList<KEntityHandle> opened = entitiesInOrder(document);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0]->layer(), 7);
}

// A failed open leaves the drawing on the canvas as it was.
TEST(DocumentFiles, FailedOpenKeepsTheDrawing)
{
    KDocument document;
    const QString drawing = VarnokTest::writeFile("drawing.dxf", dxfCircles({"imported", "imported"}));
    ASSERT_TRUE(document.openFile(drawing));
    EXPECT_EQ(document.autoLayerNames(), (QMap<QString, int>{{"imported", 1}}));
    // Taken after a successful open, so that entities, orders, document name and layer names all
    // have something to lose.
    const Snapshot before(document);
    ASSERT_EQ(before.entities.size(), 2);

    // Half of a valid job file: the suffix picks the job reader, which then has to fail on the
    // content.
    QByteArray truncated = contents(writeJobFile("drawing.vkc"));
    truncated.chop(truncated.size() / 2);
    // The failures arise at different stages: no reader for the name, no file, or content the
    // reader refuses. The Gerber file defines aperture 3, though numbers below 10 are reserved for
    // operations, and the AI file has a PDF header where the working sample has a PostScript one.
    const QString failing[] = {
        VarnokTest::writeFile("notes.txt", "hello"),
        path("missing.plt"),
        VarnokTest::writeFile("truncated.vkc", truncated),
        VarnokTest::writeFile("bad.gbr", "%FSLAX24Y24*%\n%ADD3C,0.5*%\nD3*\nX0Y0D03*\nM02*\n"),
        VarnokTest::writeFile("modern.ai", "%PDF-1.5\n0 0 m\n72 0 l\nS\n"),
        VarnokTest::writeFile("nested.dxf", dxfBeyondExpansionLimit()),
        path("missing.dxf"),
        path("folder.plt"),
    };
    // A folder with a plot suffix: the path exists and a reader is found for it, but it cannot be
    // read as a file.
    QDir().mkpath(path("folder.plt"));
    QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);
    for (const QString &file : failing) {
        SCOPED_TRACE(file.toStdString());
        // The starting "x" has to survive, which proves that the text is appended to the caller's
        // string and does not replace it.
        QString message = "x";
        EXPECT_FALSE(document.openFile(file, &message));
        EXPECT_EQ(message, "x打开文件" + file + "失败");
        EXPECT_TRUE(Snapshot(document) == before);
    }
    EXPECT_EQ(erased.count(), 0);

    // The next successful open replaces the drawing.
    const QString plt = VarnokTest::writeFile("next.plt", pltSquare);
    ASSERT_TRUE(document.openFile(plt));
    EXPECT_EQ(document.name(), plt);
    EXPECT_EQ(stored(entitiesInOrder(document)), stored(readPlt(plt)));
    // A plot has no layer names, so those left by drawing.dxf have to be gone.
    EXPECT_TRUE(document.autoLayerNames().isEmpty());
}

TEST(DocumentFiles, SecondOpenReplacesTheFirst)
{
    KDocument document;
    // A dummy command that has to stay on the stack through every open below, since opening
    // neither clears the undo history nor adds to it.
    document.undoStack()->push(new QUndoCommand("edit"));
    QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
    QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);

    // The order matters: files[1] is opened again below, and files[6] has to be the last one
    // opened in the loop.
    const QString files[] = {
        VarnokTest::writeFile("a.dxf", dxfCircles({"a", "b", "a"})),
        VarnokTest::writeFile("b.dxf", dxfCircles({"c", "a"})),
        writeJobFile("first.vkc"),
        VarnokTest::writeFile("second.plt", pltSquare + pltSquare),
        VarnokTest::writeFile("third.ai", aiPath),
        VarnokTest::writeFile("fourth.gbr", gerberTrack),
        VarnokTest::writeFile("fifth.drl", drillHoles),
    };
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        // The emitter is shared by all documents, so whatever was counted before is dropped here.
        // Using another document before the count is checked could distort it.
        added.clear();
        ASSERT_TRUE(document.openFile(file));
        EXPECT_EQ(document.name(), file);
        EXPECT_EQ(added.count(), document.topLevelCount()) << "one signal per entity read";
        EXPECT_GT(document.topLevelCount(), 0);
        EXPECT_EQ(document.undoStack()->count(), 1);
        EXPECT_EQ(document.undoStack()->text(0), "edit");
        if (file.endsWith("a.dxf")) {
            EXPECT_EQ(document.autoLayerNames(), (QMap<QString, int>{{"a", 1}, {"b", 2}}));
        } else if (file.endsWith("b.dxf")) {
            // Numbers follow first appearance in the file and start afresh on each open: "a" was 1
            // in a.dxf and is 2 here, because "c" comes first.
            EXPECT_EQ(document.autoLayerNames(), (QMap<QString, int>{{"c", 1}, {"a", 2}}));
            EXPECT_EQ(document.topLevelCount(), 2);
        }
    }
    // Replacing a drawing is not announced as erasing; listeners get only the signals for the new
    // entities.
    EXPECT_EQ(erased.count(), 0);
    EXPECT_EQ(stored(entitiesInOrder(document)), stored(readDrill(files[6])));

    // A fixed map stays and is the only source of layer numbers.
    const QMap<QString, int> fixed{{"c", 4}};
    document.setFixedLayerNames(fixed);
    ASSERT_TRUE(document.openFile(files[1]));
    EXPECT_EQ(document.fixedLayerNames(), fixed);
    EXPECT_TRUE(document.autoLayerNames().isEmpty());
    QList<int> layers;
    for (const KEntityHandle &e : entitiesInOrder(document))
        layers.append(e->layer());
    // This route stores entities by layer name in byte order, so "a" comes before "c" although the
    // file has them the other way round. "a" is not in the fixed map and gets 0, "c" gets 4.
    EXPECT_EQ(layers, (QList<int>{0, 4}));
}

TEST(DocumentFiles, JobHooksAroundOneCall)
{
    KUserSetting *settings = KUserSetting::instance();
    // The settings object outlives the test, so the radius is kept here and put back at the end.
    const double radius = settings->cubeRadius();
    settings->setCubeRadius(2.5);
    KDocument document;
    document.addEntity(KEntityHandle(new KEntityLine(0, 0, 1, 1)));
    const QString file = path("cube.vkc");
    ASSERT_TRUE(document.saveFile(file));
    // Once the save has returned, the writer hook is either unset or yields an empty object; the
    // radius is found in the file all the same.
    EXPECT_EQ(jobExtendsWriter ? jobExtendsWriter() : QJsonObject(), QJsonObject());
    QJsonObject saved;
    ASSERT_TRUE(decodeJobFile(contents(file), saved));
    EXPECT_EQ(saved.value("extends").toObject().value("cubeRadius").toDouble(), 2.5);

    // Differs from the saved 2.5, so that value can only come back from the file.
    settings->setCubeRadius(7);
    ASSERT_TRUE(document.openFile(file));
    EXPECT_EQ(settings->cubeRadius(), 2.5) << "the cube settings come from the file";
    settings->setCubeRadius(7);
    // A third value: if the hook were still active, the radius would become 1 and not stay 7.
    if (jobExtendsReader)
        jobExtendsReader(QJsonObject{{"cubeRadius", 1.0}});
    EXPECT_EQ(settings->cubeRadius(), 7) << "after the open the reader does nothing";
    settings->setCubeRadius(radius);
}

TEST(DocumentFiles, SaveByName)
{
    KDocument document;
    document.setName("drawing");
    document.addEntity(KEntityHandle(new KEntityLine(0, 0, 10, 5)));

    QString message = "x";
    EXPECT_FALSE(document.saveFile(path("out.plt"), &message));
    // A name that no writer takes must not leave an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(path("out.plt")));
    EXPECT_EQ(message, "x保存文件" + path("out.plt") + "失败");

    message.clear();
    ASSERT_TRUE(document.saveFile(path("out.DXF"), &message));
    EXPECT_EQ(message, "保存文件" + path("out.DXF") + "成功");
    // The line has to be the first record of the section. The two spaces are the writer's padding
    // of the group code.
    EXPECT_TRUE(contents(path("out.DXF")).contains("\nENTITIES\n  0\nLINE\n"));

    ASSERT_TRUE(document.saveFile(path("out.vks")));
    QJsonObject saved;
    ASSERT_TRUE(decodeJobFile(contents(path("out.vks")), saved));
    EXPECT_EQ(saved.value("ents").toArray().size(), 1);

    // The message still holds the text of the DXF save, so only its end is compared.
    EXPECT_FALSE(document.saveFile(path("no/folder/out.vkc"), &message));
    EXPECT_TRUE(message.endsWith("保存文件" + path("no/folder/out.vkc") + "失败"));
    // Unlike opening, saving does not rename the document, even after the two saves that
    // succeeded.
    EXPECT_EQ(document.name(), "drawing");
    EXPECT_EQ(document.topLevelCount(), 1);
}

TEST(DocumentFiles, OpenMessageAndNamesInChinese)
{
    const QString drawing = VarnokTest::writeFile(QStringLiteral("中文/图纸.dxf"), dxfCircles({"层"}));
    KDocument dxf;
    QString dxfMessage;
    ASSERT_TRUE(dxf.openFile(drawing, &dxfMessage));
    EXPECT_EQ(dxfMessage, "打开文件" + drawing + "成功");
    EXPECT_EQ(dxf.autoLayerNames(), (QMap<QString, int>{{QStringLiteral("层"), 1}}));
    // Saves over the file just opened and leaves the message uncleared, so both texts follow each
    // other without a separator.
    ASSERT_TRUE(dxf.saveFile(drawing, &dxfMessage));
    EXPECT_EQ(dxfMessage, "打开文件" + drawing + "成功保存文件" + drawing + "成功");
    KDocument reopened;
    ASSERT_TRUE(reopened.openFile(drawing));
    // A round trip through the DXF writer keeps everything the stored form holds, the layer number
    // included.
    EXPECT_EQ(stored(entitiesInOrder(reopened)), stored(entitiesInOrder(dxf)));

    const QString file = writeJobFile(QStringLiteral("中文/图纸.vkc"));
    KDocument document;
    QString message = "x";
    ASSERT_TRUE(document.openFile(file, &message));
    EXPECT_EQ(message, "x打开文件" + file + "成功");
    EXPECT_EQ(document.name(), file);
    const QString copy = path(QStringLiteral("中文/副本.vkc"));
    ASSERT_TRUE(document.saveFile(copy));
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(stored(readJob(copy)), stored(readJob(file)));
}

TEST(DocumentFiles, ManagerForwardsToTheCurrentDocument)
{
    KDocumentManager manager;
    // The pointer is used to the end of the test, so opening has to refill this document and not
    // put another in its place.
    KDocument *current = manager.currentDocument();
    ASSERT_NE(current, nullptr);
    const QString plt = VarnokTest::writeFile("manager.plt", pltSquare);
    ASSERT_TRUE(manager.openFile(plt));
    EXPECT_EQ(current->name(), plt);
    EXPECT_EQ(stored(entitiesInOrder(*current)), stored(readPlt(plt)));
    EXPECT_FALSE(manager.openFile(path("absent.plt")));
    // The failed open must not have taken over the name of the absent file.
    EXPECT_EQ(current->name(), plt);
    ASSERT_TRUE(manager.saveFile(path("manager.vkc")));
    EXPECT_EQ(stored(readJob(path("manager.vkc"))), stored(entitiesInOrder(*current)));
    EXPECT_FALSE(manager.saveFile(path("manager.txt")));
}
