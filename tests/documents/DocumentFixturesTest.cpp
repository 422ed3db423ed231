/*
 * Round-trips sample drawings of several formats through KDocumentManager and checks that their
 * entities survive. Each count function reads a file with its format's own reader, without the
 * manager, and returns how many top-level entities that gives. The test pairs every file with such
 * a function, opens it through the manager, compares the counts, then saves it as a job file and
 * reopens that. Entities are compared as JSON, and the snapshot must be taken before the reopened
 * job file replaces the drawing in the shared document.
 */
#include "documents/DrillImport.h"
#include "documents/EntityCodec.h"
#include "documents/GerberFileInterface.h"
#include "documents/JobFile.h"
#include "documents/KAiImport.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/KDxfImport.h"
#include "documents/KPltImport.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using ImportTest::entitiesInOrder;
using ImportTest::persistedFlags;

namespace {

QString sharedFixture(const QString &relative)
{
    return VarnokTest::sharedDir() + QStringLiteral("/fixtures/") + relative;
}

// A copy of a shared fixture in the work folder under another name.
QString copyAs(const QString &relative, const QString &name)
{
    QFile source(sharedFixture(relative));
    if (!source.open(QIODevice::ReadOnly))
        return QString();
    // An unreadable fixture gives a null path instead of failing here; the test's check for an
    // empty path then reports it.
    return VarnokTest::writeFile(name, source.readAll());
}

QJsonArray stored(const QList<KEntityHandle> &entities)
{
    QJsonArray out;
    for (const KEntityHandle &e : entities)
        out.append(persistedFlags(entityToJson(e)));
    return out;
}

int dxfCount(const QString &file)
{
    KDocument document;
    // The reader works in two steps: read() parses the file, and the count is taken from the
    // document only after commitEntities().
    KDxfImport import(&document);
    import.setTextCodec("UTF-8");
    EXPECT_TRUE(import.read(file));
    import.commitEntities();
    return document.topLevelCount();
}

int aiCount(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(KAiImport(&document).importFile(file));
    return document.topLevelCount();
}

int pltCount(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(KPltImport(&document).importFile(file));
    return document.topLevelCount();
}

int gerberCount(const QString &file)
{
    GerberFileInterface gerber;
    EXPECT_TRUE(gerber.readFile(file));
    return gerber.toEntities().size();
}

int drillCount(const QString &file)
{
    return ImportTest::readDrillPath(file).entities().size();
}

int jobCount(const QString &file)
{
    KDocument document;
    EXPECT_TRUE(loadJobFile(file, &document));
    return document.topLevelCount();
}

} // namespace

// Every sample drawing opens through the manager with what its reader gives on
// its own, saves as a job file and reopens the same.
TEST(DocumentFixtures, OpenSaveReopen)
{
    VARNOK_REQUIRE_SHARED();
    struct File
    {
        QString path;
        std::function<int(const QString &)> count;
    };
    QList<File> files;
    for (const QString &name : QDir(sharedFixture("cad")).entryList({"*.dxf"}, QDir::Files, QDir::Name))
        files.append({copyAs("cad/" + name, name), dxfCount});
    const char *gerbers[] = {"protel-pnp/SE_SG_IF_V2.GTO", "protel-pnp/SE_SG_IF_V2.GTL", "protel-pnp/SE_SG_IF_V2.GBL",
                             "protel-pnp/SE_SG_IF_V2.GM1", "hellboard/hellboard.fab.gbr"};
    for (const char *g : gerbers)
        files.append({copyAs(QStringLiteral("gerber/") + g, QFileInfo(g).fileName().replace('.', '_') + ".gbr"),
                      gerberCount});
    files.append({copyAs("gerber/hellboard/hellboard.plated-drill.cnc", "hellboard.drl"), drillCount});
    files.append({copyAs("plt/drawing.hpgl", "drawing.plt"), pltCount});
    files.append({copyAs("plt/spiral.hpgl", "spiral.plt"), pltCount});
    files.append({copyAs("ai/drawing.ai", "drawing.ai"), aiCount});

    KDocument job;
    // One line on each of the layers 0 to 19 with orders 1 to 20, so a layer or order lost in the
    // job format shows up in the comparison.
    for (int layer = 0; layer < 20; ++layer) {
        KEntityHandle line(new KEntityLine(layer, 0, layer + 1, 2));
        line->setLayer(layer);
        line->setOrder(layer + 1);
        job.addEntity(line);
    }
    ASSERT_TRUE(saveJobFile(VarnokTest::writeFile("job.vkc", QByteArray()), &job));
    files.append({QDir(VarnokTest::workDir()).absoluteFilePath("job.vkc"), jobCount});

    KDocumentManager manager;
    // Fetched once and used after every openFile(), so the loop relies on the manager loading each
    // file into this same document.
    KDocument *document = manager.currentDocument();
    ASSERT_NE(document, nullptr);
    for (const File &file : files) {
        SCOPED_TRACE(file.path.toStdString());
        ASSERT_FALSE(file.path.isEmpty());
        ASSERT_TRUE(manager.openFile(file.path));
        const int count = file.count(file.path);
        EXPECT_EQ(document->topLevelCount(), count);
        const QJsonArray opened = stored(document->sortedEntities());
        // Appending the suffix keeps the source file intact, even for the job file, which is saved
        // as job.vkc.vkc.
        const QString saved = file.path + ".vkc";
        ASSERT_TRUE(manager.saveFile(saved));
        ASSERT_TRUE(manager.openFile(saved));
        EXPECT_EQ(document->name(), saved);
        EXPECT_EQ(stored(document->sortedEntities()), opened);
        std::printf("%s: %d entities\n", qPrintable(QFileInfo(file.path).fileName()), count);
    }
}
