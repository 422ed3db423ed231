// The marking back-end's job files: open, save and new, the recent files and
// the dialogs' folder, the clean-up switches and layer names an open sets, and
// the job members "dataZero" and "overallOffset" written and read back.

#include "process/KMarkAction.h"

#include "documents/KDocument.h"
#include "documents/JobFile.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "settings/KUserSetting.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/editor/OutlineCoverage.h"
#include "tests/motion/BareCard.h"
#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Answers "P110"/"P210" with set texts and records the relative zeros set.
class ZeroCard : public BareCard
{
public:
    // A test can replace the reply texts with something that is no number, which makes the saved
    // zero come out as 0.
    QString p110 = QStringLiteral("12.5");
    QString p210 = QStringLiteral("-3.25");
    // Both zero calls append here, so a test sees that a zero was set but not through which call.
    // Tests clear the list before an open to keep earlier calls out.
    QList<QPointF> zeros;

    bool GetResponseText(const QString &command, QString &reply) override
    {
        // A command other than these two gets an empty reply but still counts as answered.
        reply = command == QLatin1String("P110") ? p110 : command == QLatin1String("P210") ? p210 : QString();
        return true;
    }
    void SetZero(double x, double y) override { zeros << QPointF(x, y); }
    void SetZero2(double x, double y) override { zeros << QPointF(x, y); }
};

KMarkAction *mark()
{
    return KMarkAction::instance();
}

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

QString path(const QString &name)
{
    return VarnokTest::workDir() + QLatin1Char('/') + name;
}

QStringList history()
{
    // Reads the list from the settings store itself, so the tests compare what the action wrote
    // there.
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(QStringLiteral("history")).toStringList();
}

// Runs ezdxf with `m` the model space of a new drawing saved as name.
QString writeDxf(const QString &name, const QByteArray &body)
{
    // The body is pasted between unindented Python lines, so it must start at the left margin as
    // well. The drawing is saved under its bare name and then looked for in the test's folder.
    DxfTest::python("doc = ezdxf.new('R2000')\nm = doc.modelspace()\n" + body + "\ndoc.saveas('" + name.toUtf8()
                    + "')\n");
    // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
    return path(name);
}

// The file decoded by python3-cbor2, given back as JSON.
QJsonObject cborJson(const QString &file)
{
    // Decoding with an independent library keeps a mistake shared by the program's own reader and
    // writer from going unnoticed. A top-level value that is no object comes back as an empty one.
    return DxfTest::pythonJson(QStringLiteral(R"(
import cbor2, json
with open('%1', 'rb') as f:
    v = cbor2.load(f)
print(json.dumps(v))
)")
                                   .arg(file)
                                   .toUtf8())
        .toObject();
}

// User process values are edited in the manager and copied by the configuration's save.
void setUserPara(const std::initializer_list<std::pair<const char *, QVariant>> &values)
{
    // setProperty returns false for a name the class does not declare, so a misspelt parameter
    // fails here and does not silently leave a test without its setting.
    for (const auto &value : values)
        ASSERT_TRUE(CUserParaManager::instance()->setProperty(value.first, value.second)) << value.first;
    CUserParaConfig::instance()->setIsSave(false);
    CUserParaConfig::instance()->saveSetup();
}

// The line gets neither an order number nor a selection, since the job file tests need none.
KEntityHandle addLine(double x1, double y1, double x2, double y2, int layer = 1)
{
    const KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    documents()->addEntity(e);
    return e;
}

// Gives each test its own card and scripted dialogs. The motion manager is a singleton that
// outlives the test, so the card must be taken out again before this object and its card are
// destroyed.
class KMarkActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMotionControlManager::instance()->setCard(&card);
        // In mode 0 the data zero is written to and read from job files. Another test switches to
        // mode 1 to see it left out.
        CHardwareConfig::instance()->setAxisCtrlMode(0);
    }
    void TearDown() override { CMotionControlManager::instance()->setCard(nullptr); }

    ZeroCard card;
    VarnokTest::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(KMarkActionTest, MissingOrCancelledOpenReturnsFalseAndStillEmitsUpdateDrills)
{
    const QString missing = path("gone.dxf");
    // The missing name is listed twice. Both entries must go when the open fails, while the other
    // name stays although its file does not exist either.
    KUserSetting::instance()->setRecentFile({missing, path("other.dxf"), missing});
    QSignalSpy drills(mark(), &KMarkAction::updateDrills);

    EXPECT_FALSE(mark()->openFile(missing));
    EXPECT_EQ(KUserSetting::instance()->recentFile(), QStringList{path("other.dxf")});
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().first();
    EXPECT_EQ(box.text, QStringLiteral("文件不存在！"));
    EXPECT_TRUE(box.title.isEmpty());
    ASSERT_EQ(box.textButtons.size(), 1);
    EXPECT_EQ(box.textButtons.first().text, QStringLiteral("确定"));

    // An empty answer plays the part of a cancelled dialog. Without an argument, openFile asks for
    // the name first.
    dialogs.answerNextFile(QString());
    EXPECT_FALSE(mark()->openFile());
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests().first().caption, QStringLiteral("打开文件"));
    const QString filter = dialogs.fileRequests().first().filter;
    EXPECT_TRUE(filter.startsWith("All files (*.vkc *.vks *.dxf *plt *ai *.hpgl *.hpg *.plo *.dwg *.DWG *.gbr"))
        << filter.toStdString();
    EXPECT_TRUE(filter.contains("PLT files (*.plt *.hpgl *.hpg *.plo);;AI files (*.ai);;DWG files (*.dwg *.DWG);;Gerber files ("))
        << filter.toStdString();
    // Each of the two failed opens announces itself once, so listeners hear of an attempt even
    // when nothing was loaded.
    EXPECT_EQ(drills.count(), 2);
}

TEST_F(KMarkActionTest, RecentFilesKeepTheTwentyNewestAndHistoryTheLastName)
{
    const QString first = writeDxf("r0.dxf", "m.add_line((0, 0), (10, 0))");
    QStringList names{first};
    // Together with the first drawing this makes 21 files, one more than the list holds.
    for (int i = 1; i <= 20; ++i) {
        names << path(QStringLiteral("r%1.dxf").arg(i));
        ASSERT_TRUE(QFile::copy(first, names.last()));
    }
    for (const QString &name : names)
        ASSERT_TRUE(mark()->openFile(name));
    // The first name has dropped out and the newest comes first, so the expected list runs from
    // r20 down to r1.
    QStringList expected = names.mid(1);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(KUserSetting::instance()->recentFile(), expected);

    ASSERT_TRUE(mark()->openFile(names.at(5)));
    EXPECT_EQ(KUserSetting::instance()->recentFile().first(), names.at(5));
    EXPECT_EQ(KUserSetting::instance()->recentFile().size(), 20);
    // Opening a listed file again moves its entry to the front. The list neither grows beyond 20
    // nor holds the name twice.
    EXPECT_EQ(KUserSetting::instance()->recentFile().count(names.at(5)), 1);
    EXPECT_EQ(history(), QStringList{names.at(5)});
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), names.at(5));

    // The dialog starts in the folder of the last file.
    dialogs.answerNextFile(QString());
    mark()->openFile();
    // QDir objects are compared so that a difference in how the path is written, such as a
    // trailing slash, does not matter.
    EXPECT_EQ(QDir(dialogs.fileRequests().last().directory), QDir(VarnokTest::workDir()));
}

TEST_F(KMarkActionTest, OpeningSetsTheCleanUpSwitchesByTheFilesKind)
{
    KUserSetting *user = KUserSetting::instance();
    setUserPara({{"eraseRepeatLine", true},
                 {"joinDrill", true},
                 {"dataJoinOffset", 0.25},
                 {"splineToPolyline", true},
                 {"optimIgnoreLayer", true},
                 {"splineToPolylineTol", 0.02}});
    // Turned on beforehand because no user parameter feeds this switch: an open has to turn it off
    // for drawings and jobs alike.
    user->setAutoDropTiny(true);

    const QString drawing = writeDxf("switches.dxf", "m.add_line((0, 0), (10, 0))");
    ASSERT_TRUE(mark()->openFile(drawing));
    EXPECT_TRUE(user->autoDropOverlap());
    EXPECT_TRUE(user->autoJoin());
    // The join tolerance comes from dataJoinOffset and the join switch above from joinDrill. The
    // panel's names and the settings' names differ.
    EXPECT_DOUBLE_EQ(user->joinTol(), 0.25);
    EXPECT_TRUE(user->autoSplineToPolyline());
    EXPECT_TRUE(user->optimIgnoreLayer());
    EXPECT_DOUBLE_EQ(user->splineToPolylineTol(), 0.02);
    EXPECT_FALSE(user->autoDropTiny());

    const QString job = path("switches.vks");
    QFile::copy(drawing, job); // the suffix decides, the open may fail
    // A value unlike the configured 0.02, so that it shows whether opening a job touches the
    // tolerance. It must stay at 0.07, while the join tolerance is set back to 0.
    user->setSplineToPolylineTol(0.07);
    mark()->openFile(job);
    EXPECT_FALSE(user->autoDropOverlap());
    EXPECT_FALSE(user->autoJoin());
    EXPECT_FALSE(user->autoDropTiny());
    EXPECT_FALSE(user->autoSplineToPolyline());
    EXPECT_FALSE(user->optimIgnoreLayer());
    EXPECT_DOUBLE_EQ(user->joinTol(), 0.0);
    EXPECT_DOUBLE_EQ(user->splineToPolylineTol(), 0.07);
}

TEST_F(KMarkActionTest, LayerRelationPicksTheLayerNameTable)
{
    const QString drawing = writeDxf("layers.dxf", R"(
doc.layers.add('Layer3')
doc.layers.add('Foo')
m.add_line((0, 0), (10, 0), dxfattribs={'layer': 'Foo'})
m.add_line((0, 5), (10, 5), dxfattribs={'layer': 'Layer3'})
)");
    const auto layers = [] {
        QMap<double, int> byY;
        // Keyed by height, so the result lists the line at y = 0 (Foo) before the one at y = 5
        // (Layer3), whatever order the document returns them in.
        for (const KEntityHandle &e : documents()->allEntities())
            byY.insert(e->boundingRect().top(), e->layer());
        return byY.values();
    };
    setUserPara({{"layerRelation", 1}});
    ASSERT_TRUE(mark()->openFile(drawing));
    // With relation 1 the names are looked up in a fixed table of 13: Layer3 is number 3, and Foo,
    // which is not in it, falls to layer 0.
    EXPECT_EQ(layers(), (QList<int>{0, 3}));
    EXPECT_EQ(documents()->currentDocument()->fixedLayerNames().size(), 13);

    // With relation 0 there is no table. Foo gets 1 because its line comes first in the drawing,
    // although Layer3 was declared before it.
    setUserPara({{"layerRelation", 0}});
    ASSERT_TRUE(mark()->openFile(drawing));
    EXPECT_TRUE(documents()->currentDocument()->fixedLayerNames().isEmpty());
    EXPECT_EQ(layers(), (QList<int>{1, 2})) << "numbered in the order met";
}

TEST_F(KMarkActionTest, OpenedDrawingGetsItsCleanUpsAndLayerZeroTheMarkTag)
{
    const QString drawing = writeDxf("overlap.dxf", R"(
m.add_line((0, 0), (10, 0), dxfattribs={'layer': '0'})
m.add_line((0, 0), (10, 0), dxfattribs={'layer': '0'})
m.add_line((0, 20), (10, 20), dxfattribs={'layer': 'A'})
)");
    // Joining and spline conversion are off, so the count of two below can only come from the
    // repeated line being dropped.
    setUserPara({{"layerRelation", 1}, {"eraseRepeatLine", true}, {"joinDrill", false}, {"splineToPolyline", false}});
    QSignalSpy lists(mark(), &KMarkAction::updateList);
    ASSERT_TRUE(mark()->openFile(drawing));
    const QList<KEntityHandle> all = documents()->allEntities();
    ASSERT_EQ(all.size(), 2) << "the repeated line was dropped";
    for (const KEntityHandle &e : all) {
        // The tag belongs to layer 0 alone. For entities on other layers the key must be missing,
        // not just hold another value.
        if (e->layer() == 0)
            EXPECT_EQ(e->usrExt().value(QStringLiteral("MarkAdd")), QVariant(0));
        else
            EXPECT_FALSE(e->usrExt().contains(QStringLiteral("MarkAdd")));
    }
    EXPECT_GE(lists.count(), 1);
    // A plain drawing brings no offsets with it, so the switch has to be off after the open.
    EXPECT_TRUE(CUserParaManager::instance() && !CUserParaManager::instance()->useOffset());
}

TEST_F(KMarkActionTest, OpenedOutlinesStayClosedThroughTheCleanUps)
{
    // Part outlines as CAD programs leave them, each in a cell 30 mm wide:
    // closed outlines turning through pieces of 0.001 to 0.009 (chamfers,
    // fillets, a stub, a doubled vertex, sharp corners), the same outline
    // drawn twice (exactly, and 0.0005 apart), an outline that runs out and
    // back along itself, and an outline of separate lines. Closed outlines
    // leave closed.
    const QString drawing = writeDxf("outlines.dxf", R"(
import math
def cut(corners, cuts, round=False):
    out = []
    for i, (cx, cy) in enumerate(corners):
        px, py = corners[i - 1]
        nx, ny = corners[(i + 1) % len(corners)]
        c = cuts[i]
        li, lo = math.hypot(px - cx, py - cy), math.hypot(nx - cx, ny - cy)
        turn = math.atan2((cx - px) * (ny - cy) - (cy - py) * (nx - cx), (cx - px) * (nx - cx) + (cy - py) * (ny - cy))
        out.append((cx + (px - cx) * c / li, cy + (py - cy) * c / li, math.tan(turn / 4) if round else 0))
        out.append((cx + (nx - cx) * c / lo, cy + (ny - cy) * c / lo, 0))
    return out
def box(x, y):
    return [(x, y), (x + 20, y), (x + 20, y + 10), (x, y + 10)]
def closed(points, dx=0, dy=0):
    m.add_lwpolyline([(x + dx, y + dy, b) for x, y, b in points], format='xyb', close=True)
closed(cut(box(0, 0), [0.0007, 0.003, 0.005, 0.0063]))
closed(cut(box(30, 0), [0.002, 0.004, 0.006, 0.008], True))
sharp = cut([(60, 0), (75, 0), (62, 3)], [0.004, 0.006, 0.005])
sharp.insert(2, (sharp[2][0] - 0.003, 0, 0))
sharp.insert(5, sharp[4])
closed(sharp)
twice = cut(box(0, 30), [0.0007, 0.003, 0.005, 0.0063])
closed(twice)
closed(twice)
apart = cut(box(30, 30), [0.003, 0.003, 0.003, 0.003])
closed(apart)
closed(apart, 0.0004, 0.0003)
closed([(60, 30, 0), (70, 30, 0), (70, 35, 0), (75, 35, 0), (70, 35.002, 0), (70, 40, 0), (60, 40, 0)])
lines = cut(box(0, 60), [0.004, 0.004, 0.004, 0.004])
for i in range(len(lines)):
    m.add_line(lines[i][:2], lines[(i + 1) % len(lines)][:2])
)");
    // The tolerance is larger than the short pieces in the outlines, which are below 0.01. A
    // comparison by distance alone could therefore take a chamfer for a repeat of its neighbour
    // and open the outline.
    constexpr double overlapTol = 0.01;
    KUserSetting::instance()->setOverlapTol(overlapTol);
    const auto open = [&](bool overlap, bool join) {
        // Vertex optimisation and spline conversion stay off, so that any change in the vertices
        // comes from dropping overlaps or from joining.
        setUserPara({{"layerRelation", 0}, {"eraseRepeatLine", overlap}, {"joinDrill", join},
                     {"dataJoinOffset", 0.004}, {"splineToPolyline", false}, {"optimizeVerts", false}});
        EXPECT_TRUE(mark()->openFile(drawing));
        return documents()->allEntities();
    };
    // The drawing read without clean-ups is the reference for everything that follows.
    const QList<KEntityHandle> read = open(false, false);
    // Three single outlines, two drawn twice, one with the spike and eight separate lines: 3 + 4 +
    // 1 + 8 = 16.
    ASSERT_EQ(read.size(), 16);
    const QPointF origin = entitiesBoundingRect(read).topLeft();
    // Entities by cell: row * 3 + column.
    const auto cells = [&origin](const QList<KEntityHandle> &entities) {
        QMap<int, QList<KEntityHandle>> byCell;
        for (const KEntityHandle &e : entities) {
            const QPointF at = e->boundingRect().center() - origin;
            // Positions count from the drawing's own corner, so they hold even if the open shifts
            // it. A centre at (40, 35) gives row 1 and column 1, which is cell 4.
            byCell[int(at.y() / 30) * 3 + int(at.x() / 30)].append(e);
        }
        return byCell;
    };
    // The cast is not checked, so this is for polylines only. Bulges are left out of the
    // comparison.
    const auto vertices = [](const KEntityHandle &e) {
        QList<QPointF> out;
        for (const KPolylineVertex &v : static_cast<const KEntityPolyline *>(e.data())->vertices())
            out << QPointF(v.x, v.y);
        return out;
    };
    const auto lines = [](const QList<KEntityHandle> &cell) {
        return std::count_if(cell.begin(), cell.end(),
                             [](const KEntityHandle &e) { return e->type() == KEntity::Line; });
    };
    const auto isClosedPolyline = [](const QList<KEntityHandle> &cell) {
        return cell.size() == 1 && cell[0]->type() == KEntity::Polyline && cell[0]->isClosed();
    };
    const QMap<int, QList<KEntityHandle>> readCells = cells(read);
    // If reading alone had already opened or split these outlines, the checks after the clean-ups
    // would blame the wrong step.
    for (const int single : {0, 1, 2})
        ASSERT_TRUE(isClosedPolyline(readCells[single])) << single;

    for (const bool join : {false, true}) {
        SCOPED_TRACE(join ? "overlaps dropped, then joined at 0.004" : "overlaps dropped");
        const QList<KEntityHandle> cleaned = open(true, join);
        // Coverage is measured in both directions: the farthest the input strays from the output
        // shows lost pieces, and the reverse shows invented ones. Both must stay within the
        // overlap tolerance.
        const OutlineCoverage::Coverage c = OutlineCoverage::coverage(read, cleaned, 16);
        EXPECT_LE(c.inputFromOutput, overlapTol) << "nothing lost";
        EXPECT_LE(c.outputFromInput, overlapTol) << "nothing made";
        QMap<int, QList<KEntityHandle>> out = cells(cleaned);
        for (const int single : {0, 1, 2}) {
            ASSERT_TRUE(isClosedPolyline(out[single])) << "left whole: " << single;
            // The points must match exactly, not just within a tolerance: an outline with no
            // repeat is not to be rebuilt.
            EXPECT_EQ(vertices(out[single][0]), vertices(readCells[single][0])) << single;
        }
        for (const int twice : {3, 4})
            EXPECT_TRUE(isClosedPolyline(out[twice])) << "an outline drawn twice is there once, closed: " << twice;
        // The way back along the spike went: the outline runs on past it,
        // and the spike is cut once, on its own.
        ASSERT_EQ(out[5].size(), 2);
        // The order of the two results is not fixed, so the closed one is taken as the outline and
        // the other as the spike.
        const int outline = out[5][0]->isClosed() ? 0 : 1;
        EXPECT_TRUE(out[5][outline]->type() == KEntity::Polyline && out[5][outline]->isClosed());
        EXPECT_EQ(vertices(out[5][outline]).size(), 7);
        EXPECT_FALSE(out[5][1 - outline]->isClosed());
        if (!join) {
            // The chamfered box has eight sides, each drawn as its own line. They touch only at
            // their ends, which must not count as overlap.
            EXPECT_TRUE(out[6].size() == 8 && lines(out[6]) == 8) << "separate lines have nothing twice";
            continue;
        }
        EXPECT_TRUE(isClosedPolyline(out[6])) << "joined closed";
    }
}

TEST_F(KMarkActionTest, FailedOpenLeavesThePreviousDrawingAsItWas)
{
    addLine(0, 0, 10, 0);
    // The same line twice, with the overlap switch on below. If the clean-ups ran after the failed
    // read, one of them would vanish and the count would be 1.
    addLine(0, 0, 10, 0);
    KActionDispatch::instance()->setCurrentfileName(path("before.dxf"));
    setUserPara({{"eraseRepeatLine", true}});
    // A drawing that cannot be read: its name is a folder.
    const QString damaged = path("damaged.dxf");
    ASSERT_TRUE(QDir().mkpath(damaged));

    EXPECT_FALSE(mark()->openFile(damaged));
    // The switches are set from the parameters before the file is read, so they stay changed even
    // though the open failed.
    EXPECT_TRUE(KUserSetting::instance()->autoDropOverlap());
    EXPECT_EQ(documents()->allEntities().size(), 2);
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), path("before.dxf"));
}

TEST_F(KMarkActionTest, SavedJobCarriesItsMembersAndReopensWithThem)
{
    addLine(0, 0, 10, 0);
    // A reply that is no number must not stop the save. The zero is then written as 0, as checked
    // further down.
    card.p110 = QStringLiteral("abc");
    card.p210 = QStringLiteral("abc");
    setUserPara({{"useOffset", true}});
    // The picked suffix does not decide the format: without blocks the job is written as a.vkc.
    dialogs.answerNextFile(path("a.vks"));
    ASSERT_TRUE(mark()->saveFile(false));

    const QString saved = path("a.vkc");
    EXPECT_FALSE(QFile::exists(path("a.vks")));
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), saved);
    EXPECT_EQ(KUserSetting::instance()->recentFile().first(), saved);
    // The history keeps the name as picked in the dialog, while the recent files and the current
    // name hold the file really written.
    EXPECT_EQ(history(), QStringList{path("a.vks")});
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests().first().caption, QStringLiteral("保存文件"));
    EXPECT_EQ(dialogs.fileRequests().first().filter,
              QStringLiteral("VarnokCut files (*.vkc);;DXF files (*.dxf);;All files (*.vkc *.dxf)"));

    const QJsonObject job = cborJson(saved);
    for (const char *key : {"ents", "processParameter", "cursePoints", "extends", "layerParameter"})
        EXPECT_TRUE(job.contains(QLatin1String(key))) << key;
    EXPECT_EQ(job.value("dataZero").toObject(), (QJsonObject{{"dataZeroX", 0}, {"dataZeroY", 0}}));
    EXPECT_EQ(job.value("overallOffset").toObject().size(), 26);
    EXPECT_TRUE(job.value("overallOffset").toObject().value("useOffset").toBool());

    // Reopening applies the file's zero to the card and its offsets to the manager.
    ASSERT_TRUE(setJobFileMember(saved, QStringLiteral("dataZero"), QJsonObject{{"dataZeroX", 7.5}, {"dataZeroY", 2}}));
    PlatformSettingParameter::instance()->setUpdateProceArange(true);
    // Turned off so that only the job's own overallOffset can turn it on again.
    CUserParaManager::instance()->setUseOffset(false);
    card.zeros.clear();
    ASSERT_TRUE(mark()->openFile(saved));
    EXPECT_EQ(mark()->dataZeroX(), 7.5);
    EXPECT_EQ(mark()->dataZeroY(), 2.0);
    ASSERT_FALSE(card.zeros.isEmpty());
    EXPECT_EQ(card.zeros.first(), QPointF(7.5, 2));
    EXPECT_FALSE(PlatformSettingParameter::instance()->updateProceArange());
    EXPECT_TRUE(CUserParaManager::instance()->useOffset()) << "taken from the job's overallOffset";
    EXPECT_FALSE(CUserParaManager::instance()->useRotate());
}

TEST_F(KMarkActionTest, JobWithBlocksIsSavedAsVks)
{
    // A single entity on the block layer is enough to make this a job with blocks, which is kept
    // as .vks whatever suffix was picked.
    addLine(0, 0, 10, 0, CGlobalParameter::instance()->blockLayer);
    addLine(1, 1, 5, 1);
    dialogs.answerNextFile(path("b.vkc"));
    ASSERT_TRUE(mark()->saveFile(true));
    EXPECT_EQ(dialogs.fileRequests().first().filter, QStringLiteral("Varnok files (*.vks)"));
    EXPECT_TRUE(QFile::exists(path("b.vks")));
    EXPECT_FALSE(QFile::exists(path("b.vkc")));
    EXPECT_EQ(history(), QStringList{path("b.vkc")});
    EXPECT_EQ(KUserSetting::instance()->recentFile().first(), path("b.vks"));
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), path("b.vks"));
    EXPECT_TRUE(cborJson(path("b.vks")).contains("dataZero"));

    // Reopened, the job is known to carry its blocks; a plain drawing is not.
    documents()->clearEntities();
    // Set to true so that the open can be seen to withdraw it: data prepared for the previous
    // drawing is not valid for the new one.
    CDataModelManger::instance()->setDataReadySucceed(true);
    ASSERT_TRUE(mark()->openFile(path("b.vks")));
    EXPECT_TRUE(CDataModelManger::instance()->splitJobLoaded);
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
    // The flag must also go back to false, or a plain drawing would pass for a job that carries
    // its blocks.
    ASSERT_TRUE(mark()->openFile(writeDxf("plain.dxf", "m.add_line((0, 0), (10, 0))")));
    EXPECT_FALSE(CDataModelManger::instance()->splitJobLoaded);
}

TEST_F(KMarkActionTest, DrawingSaveAndEmptyDocument)
{
    // Nothing is scripted for this call: it has to give up before it reaches a dialog.
    EXPECT_FALSE(mark()->saveFile(true));
    EXPECT_TRUE(dialogs.fileRequests().isEmpty()) << "an empty drawing asks for no name";

    addLine(0, 0, 10, 0);
    dialogs.answerNextFile(path("c.dxf"));
    ASSERT_TRUE(mark()->saveFile(false));
    QFile file(path("c.dxf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("ENTITIES"));
    // The extra members belong to job files and must not be appended to a drawing in another
    // format.
    EXPECT_FALSE(text.contains("overallOffset"));

    dialogs.answerNextFile(QString());
    EXPECT_FALSE(mark()->saveFile(true)) << "a cancelled dialog";
}

TEST_F(KMarkActionTest, SecondAxisModeNeitherWritesNorReadsTheZero)
{
    CHardwareConfig::instance()->setAxisCtrlMode(1);
    addLine(0, 0, 10, 0);
    dialogs.answerNextFile(path("axis.vkc"));
    ASSERT_TRUE(mark()->saveFile(false));
    const QJsonObject job = cborJson(path("axis.vkc"));
    EXPECT_FALSE(job.contains("dataZero"));
    // Only the zero depends on the axis mode. The offsets are written in both.
    EXPECT_TRUE(job.contains("overallOffset"));

    // The save left the member out, so it is added by hand. Otherwise an open that wrongly reads
    // it would find nothing to apply, and the test would pass.
    ASSERT_TRUE(setJobFileMember(path("axis.vkc"), QStringLiteral("dataZero"), QJsonObject{{"dataZeroX", 3}}));
    card.zeros.clear();
    ASSERT_TRUE(mark()->openFile(path("axis.vkc")));
    EXPECT_TRUE(card.zeros.isEmpty());
    EXPECT_EQ(mark()->dataZeroX(), 0.0);
}

TEST_F(KMarkActionTest, SuffixesInAnyCaseCarryAndRestoreTheMembers)
{
    for (const QString name : {QStringLiteral("JOB.VKC"), QStringLiteral("job2.Vks")}) {
        SCOPED_TRACE(name.toStdString());
        documents()->clearEntities();
        addLine(0, 0, 10, 0);
        setUserPara({{"useRotate2", true}});
        dialogs.answerNextFile(path(name));
        ASSERT_TRUE(mark()->saveFile(true));
        const QString saved = KActionDispatch::instance()->currentfileName();
        // Taking off four characters removes the dot and the suffix: JOB.VKC leaves JOB. The
        // suffix itself is not compared, because the save may replace it.
        EXPECT_TRUE(saved.startsWith(path(name.left(name.size() - 4)))) << "the rest of the name keeps its case";
        const QJsonObject job = cborJson(saved);
        EXPECT_TRUE(job.contains("layerParameter"));
        EXPECT_TRUE(job.contains("overallOffset"));
        EXPECT_TRUE(job.contains("dataZero"));

        CUserParaManager::instance()->setUseRotate2(false);
        card.zeros.clear();
        ASSERT_TRUE(mark()->openFile(saved));
        EXPECT_TRUE(CUserParaManager::instance()->useRotate2());
        // The zero made the full round from the card's replies 12.5 and -3.25 through the file and
        // back. value(0) gives (0, 0) for an empty list, so a missing call fails the check without
        // stopping the program.
        EXPECT_EQ(card.zeros.value(0), QPointF(12.5, -3.25));
    }
}

TEST_F(KMarkActionTest, PatchingAFileThatDoesNotDecodeLeavesItAlone)
{
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    noise[0] = char(0xff); // a break byte: never a well-formed first item
    const QString job = VarnokTest::writeFile("noise.vkc", noise);

    // Adding a member means decoding the whole file and writing it again. If the decoding fails,
    // both calls report false and must not have written a byte.
    EXPECT_FALSE(mark()->saveDataZero(job));
    EXPECT_FALSE(mark()->saveOverallOffset(job));
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), noise);
    mark()->loadDataZero(job); // reading it changes nothing either
    EXPECT_TRUE(card.zeros.isEmpty());
}

TEST_F(KMarkActionTest, FailedPatchMakesTheSaveFail)
{
    // A child writes the job under a file-size limit the patched file exceeds.
    if (qEnvironmentVariableIsSet("MARK_PATCH_LIMIT_CHILD")) {
        // By default this signal ends a process that writes beyond its file-size limit. Once it is
        // ignored, the write returns an error, which the save can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        for (int i = 0; i < 40; ++i)
            addLine(i, 0, i + 10, 5);
        dialogs.answerNextFile(path("limit.vkc"));
        VarnokTest::MessageCapture log;
        EXPECT_FALSE(mark()->saveFile(false));
        EXPECT_TRUE(log.contains(QStringLiteral("作业文件附加数据保存失败：")));
        QFile file(path("limit.vkc"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject object;
        // The job is written in two steps, first the document and then its extra members. When the
        // second fails, the save reports failure, but the file from the first still decodes.
        EXPECT_TRUE(decodeJobFile(file.readAll(), object)) << "the document's write stands";
        EXPECT_TRUE(object.contains("ents"));
        EXPECT_FALSE(object.contains("dataZero"));
        // The child has to stop here, or it would go on to start a child of its own.
        return;
    }
    // Size of the bare document: written once here without its members.
    for (int i = 0; i < 40; ++i)
        addLine(i, 0, i + 10, 5);
    // The document manager's own save leaves out the extra members. The lines are the same as in
    // the child, so this file's size is also the size of the child's first step.
    ASSERT_TRUE(documents()->saveFile(path("size.vkc")));
    const qint64 bare = QFileInfo(path("size.vkc")).size();
    // 16 bytes beyond the bare size leave room for the document but not for the zero and the
    // offsets, so the limit is hit in the second step. An empty text means that the child's checks
    // all passed.
    const QString failure = VarnokTest::runTestUnderFileSizeLimit(
        QStringLiteral("KMarkActionTest.FailedPatchMakesTheSaveFail"), bare + 16,
        QStringLiteral("MARK_PATCH_LIMIT_CHILD"), QStringLiteral("1"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
}

TEST_F(KMarkActionTest, NewFileEmptiesTheJobOnlyWhenItMay)
{
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        QString saveAs; // the save dialog's answer after "是"
        bool emptied;
    };
    const Case cases[] = {
        {"yes, save cancelled", QMessageBox::Yes, QString(), false},
        {"yes, saved", QMessageBox::Yes, path("new.vkc"), true},
        {"no", QMessageBox::No, QString(), true},
        {"cancel", QMessageBox::Cancel, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents()->clearEntities();
        addLine(0, 0, 10, 0);
        addLine(0, 5, 10, 5);
        KActionDispatch::instance()->setCurrentfileName(QString());
        // An empty command changes no entity but gives the undo stack an entry, so the stack can
        // be seen to be cleared when the job is emptied.
        KActionDispatch::instance()->push(new QUndoCommand);
        CDataModelManger::instance()->splitJobLoaded = true;
        mark()->setDataZeroX(4);
        KUserSetting::instance()->setRecentFile({path("keep.dxf")});
        const QStringList historyBefore = history();
        QSignalSpy drills(mark(), &KMarkAction::updateDrills);

        dialogs.answerNextMessage(c.answer);
        // The save dialog is reached only after a yes, so the other answers script no file name.
        if (c.answer == QMessageBox::Yes)
            dialogs.answerNextFile(c.saveAs);
        mark()->newFile();

        // A yes whose save is then cancelled must keep the drawing, just as a cancel does.
        // Otherwise the work would be lost after the user asked to save it.
        EXPECT_EQ(documents()->allEntities().isEmpty(), c.emptied);
        if (c.emptied) {
            EXPECT_TRUE(KActionDispatch::instance()->currentfileName().isEmpty());
            EXPECT_EQ(KActionDispatch::instance()->count(), 0);
            EXPECT_FALSE(CDataModelManger::instance()->splitJobLoaded);
            EXPECT_EQ(drills.count(), 1);
            // The zero, the recent files and the history are compared after a no alone, because
            // after a yes the save itself writes to the file lists.
            if (c.answer == QMessageBox::No) {
                EXPECT_EQ(mark()->dataZeroX(), 4.0);
                EXPECT_EQ(KUserSetting::instance()->recentFile(), QStringList{path("keep.dxf")});
                EXPECT_EQ(history(), historyBefore);
            }
        } else {
            EXPECT_EQ(documents()->allEntities().size(), 2);
            // A new file that was called off must not make listeners reload anything.
            EXPECT_EQ(drills.count(), 0);
        }
    }
    const KInteraction::MessageRequest ask = dialogs.messages().first();
    EXPECT_EQ(ask.text, QStringLiteral("要保存当前文档吗？"));
    ASSERT_EQ(ask.textButtons.size(), 3);
    EXPECT_EQ(ask.textButtons.at(2).text, QStringLiteral("取消操作"));
}

// 打开文件 over a drawing changed since its open or save asks as 新建文件
// does, before anything of the open happens; an unchanged drawing gives way
// without a question.
TEST_F(KMarkActionTest, OpeningOverAChangedDrawingAsksFirst)
{
    const QString first = writeDxf("first.dxf", "m.add_line((0, 0), (10, 0))");
    const QString second = writeDxf("second.dxf", "m.add_line((0, 0), (20, 0))\nm.add_line((0, 8), (20, 8))");
    const QString saved = path("first-changed.vkc");
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The other boxes (a settings store the test does not open) are no concern here.
    const auto questions = [&] { return dialogs.messagesSaying(QStringLiteral("要保存当前文档吗？")); };
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        QString saveAs; // the job file dialog's answer after "是"
        bool opened;
    };
    const Case cases[] = {
        {"取消操作", QMessageBox::Cancel, QString(), false},
        {"是, the save dialog cancelled", QMessageBox::Yes, QString(), false},
        {"是, saved", QMessageBox::Yes, saved, true},
        {"否", QMessageBox::No, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.answerNextMessage(QMessageBox::No);
        // Starts each case from an empty document. The question counter is read afterwards, so a
        // question asked here is not counted.
        mark()->newFile();
        int asked = questions().size();
        ASSERT_TRUE(mark()->openFile(first));
        EXPECT_EQ(questions().size(), asked) << "nothing to lose: no question";
        const int opened = documents()->topLevelCount();
        // With no old entities and one new, the command adds a line. This marks the drawing as
        // changed and makes its top-level count one higher than after the open.
        dispatch->push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 30, 5, 30))}, QString()));
        const QStringList recent = KUserSetting::instance()->recentFile();
        QSignalSpy drills(mark(), &KMarkAction::updateDrills);

        asked = questions().size();
        dialogs.answerNextMessage(c.answer);
        if (c.answer == QMessageBox::Yes)
            dialogs.answerNextFile(c.saveAs);
        EXPECT_EQ(mark()->openFile(second), c.opened);

        ASSERT_EQ(questions().size(), asked + 1);
        const KInteraction::MessageRequest ask = questions().last();
        ASSERT_EQ(ask.textButtons.size(), 3);
        EXPECT_EQ(ask.textButtons.at(1).text, QStringLiteral("否"));
        // An open that was refused announces itself once, just like one that went through.
        EXPECT_EQ(drills.count(), 1);
        if (c.opened) {
            EXPECT_EQ(dispatch->currentfileName(), second);
            EXPECT_EQ(documents()->topLevelCount(), 2);
            EXPECT_FALSE(dispatch->drawingModified());
        } else {
            EXPECT_EQ(dispatch->currentfileName(), first);
            // The added line must still be there, together with the changed mark, the file name
            // and the recent files. A refused open leaves no trace in the document.
            EXPECT_EQ(documents()->topLevelCount(), opened + 1);
            EXPECT_TRUE(dispatch->drawingModified());
            EXPECT_EQ(KUserSetting::instance()->recentFile(), recent) << "nothing was opened";
        }
    }
    // A second manager reads the saved job, so the drawing open in the shared one is not
    // disturbed. The two entities are the line from the file and the one added before the
    // question.
    KDocumentManager reader;
    ASSERT_TRUE(reader.openFile(saved));
    EXPECT_EQ(reader.topLevelCount(), 2) << "the changed drawing, saved before it went";

    // A save makes the drawing the one of its file again.
    dispatch->push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 30, 5, 30))}, QString()));
    dialogs.answerNextFile(path("second-changed.vkc"));
    ASSERT_TRUE(mark()->saveFile(false));
    // Counted after the save, so that only a question asked by the following open would raise it.
    const int asked = questions().size();
    EXPECT_TRUE(mark()->openFile(first));
    EXPECT_EQ(questions().size(), asked);
}

// "是" of the new-file question saves a drawing opened from another format as a
// job file beside it; the source stays as it was.
// A job with blocks is written as ".vks": the dialog asks for that file, so
// its own question about a file already there is about the one written, and
// a name the extension rule turns into an existing file's asks again.
TEST_F(KMarkActionTest, AJobWithBlocksNeverReplacesAFileUnasked)
{
    const QByteArray old("kept");
    const QString drawing = VarnokTest::writeFile(QStringLiteral("marks.dxf"), QByteArray("0\nEOF\n"));
    const QString other = VarnokTest::writeFile(QStringLiteral("other.vks"), old);
    addLine(0, 0, 10, 0, CGlobalParameter::instance()->blockLayer);
    addLine(1, 1, 5, 1);
    // The entity on the block layer must be recognised as a block here, since the suffix and
    // filter expected below depend on it.
    ASSERT_TRUE(CDataModelManger::instance()->splitBlockModel());
    KActionDispatch::instance()->setCurrentfileName(drawing);

    dialogs.answerNextFile(QString());
    EXPECT_FALSE(mark()->saveFile(false));
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    // The dialog proposes the drawing's own base name with the job's suffix, so marks.dxf leads to
    // marks.vks and not back to the source.
    EXPECT_EQ(dialogs.fileRequests().at(0).directory, path("marks.vks"));
    EXPECT_EQ(dialogs.fileRequests().at(0).filter, QStringLiteral("Varnok files (*.vks)"));

    // Picked as ".vkc", kept as "other.vks", which is there: asked, and "否" keeps it.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        // The dialog can only ask about other.vkc, which does not exist. The name changes to
        // other.vks afterwards, so the save has to ask about that file itself.
        dialogs.answerNextFile(path("other.vkc"));
        dialogs.answerNextMessage(answer);
        EXPECT_EQ(mark()->saveFile(true), answer == QMessageBox::Yes);
        ASSERT_FALSE(dialogs.messages().isEmpty());
        EXPECT_TRUE(dialogs.messages().last().text.contains(QStringLiteral("other.vks"))) << "asked about the file written";
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After a no the old bytes are intact, and after a yes they are replaced. The no comes
        // first because the second round needs the old content still in place.
        EXPECT_EQ(file.readAll() == old, answer == QMessageBox::No);
    }
    EXPECT_FALSE(QFile::exists(path("other.vkc")));
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), other);
    // A name picked as it is written asks nothing more.
    const int asked = dialogs.messages().size();
    dialogs.answerNextFile(path("third.vks"));
    EXPECT_TRUE(mark()->saveFile(true));
    EXPECT_EQ(dialogs.messages().size(), asked);
}

TEST_F(KMarkActionTest, SavingADrawingOfAnotherFormatLeavesItsSource)
{
    const QByteArray source("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    // The first round names a job file in the save dialog, the second cancels it.
    for (const char *answer : {"job", ""}) {
        SCOPED_TRACE(answer);
        const QString drawing = VarnokTest::writeFile(QStringLiteral("part.dxf"), source);
        documents()->clearEntities();
        addLine(0, 0, 10, 0);
        KActionDispatch::instance()->setCurrentfileName(drawing);
        dialogs.answerNextMessage(QMessageBox::Yes);
        // The empty text of the second round becomes an empty file name, which the scripted dialog
        // treats as a cancel.
        const QString job = *answer ? path("part-job.vkc") : QString();
        dialogs.answerNextFile(job);
        mark()->newFile();

        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), source);
        // The document is emptied only if the save happened. In both rounds the source must match
        // its original bytes.
        EXPECT_EQ(documents()->allEntities().isEmpty(), !job.isEmpty());
        if (!job.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(job));
    }
}

TEST_F(KMarkActionTest, SaveJsonFileWritesTheJobAsIndentedJson)
{
    // The JSON goes to a fixed name in the current folder. A file left from an earlier run would
    // make the next check fail.
    QFile::remove(QStringLiteral("Test.json"));
    mark()->saveJsonFile(path("missing.vkc"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("Test.json")));

    addLine(0, 0, 10, 0);
    ASSERT_TRUE(documents()->saveFile(path("json.vkc")));
    mark()->saveJsonFile(path("json.vkc"));
    QFile file(QStringLiteral("Test.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Top-level keys stand on their own line with an indent of four spaces. A compact document
    // would have neither.
    EXPECT_TRUE(text.contains("\n    \"ents\""));
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value("ents").toArray().size(), 1);
}

TEST_F(KMarkActionTest, AutoOptimRunsOnlyTheSwitchedCleanUps)
{
    // Two repeated lines, a chain of two, and a tiny line.
    addLine(0, 0, 10, 0);
    addLine(0, 0, 10, 0);
    addLine(20, 0, 30, 0);
    addLine(30, 0, 30, 10);
    // The line is only 0.01 long, which makes it the one candidate for the tiny-line clean-up.
    addLine(50, 50, 50.01, 50);
    KUserSetting *user = KUserSetting::instance();
    user->setAutoSplineToPolyline(false);
    user->setAutoDropOverlap(true);
    user->setAutoJoin(false);
    user->setAutoDropTiny(true);
    mark()->autoOptim();
    const QList<KEntityHandle> all = documents()->allEntities();
    // Five lines less one repeat and the tiny one leave three. If the chain at (30, 0) had been
    // joined as well, only two would remain.
    EXPECT_EQ(all.size(), 3) << "one repeat and the tiny line gone, the chain not joined";
    // A joined chain would have become another kind, so each remaining entity is compared with the
    // type of a sample line.
    for (const KEntityHandle &e : all)
        EXPECT_EQ(e->type(), KEntityLine(0, 0, 1, 0).type());
}

TEST_F(KMarkActionTest, CanvasCountChangesReemitUpdateList)
{
    QSignalSpy lists(mark(), &KMarkAction::updateList);
    // The canvas signals are emitted directly, without changing any entity, so the two list
    // updates can only come from the connections to them.
    emit KDrawingView::instance()->entitiesCountChanged();
    emit KDrawingView::instance()->selectedCountChanged();
    EXPECT_EQ(lists.count(), 2);
}

TEST_F(KMarkActionTest, QmlOpensADrawingThroughBothOverloads)
{
    const QString drawing = writeDxf("ribbon.dxf", "m.add_line((0, 0), (10, 0))\nm.add_circle((5, 5), 2)");
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("markAction"), mark());
    const auto run = [&](const QString &code) {
        // Evaluated as script in the engine, so the call is resolved by name and argument count,
        // as it is from the interface files. An overload that scripts cannot reach shows up as an
        // expression error.
        QQmlExpression expression(engine.rootContext(), nullptr, code);
        const QVariant result = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        return result;
    };

    dialogs.answerNextFile(drawing);
    EXPECT_TRUE(run(QStringLiteral("markAction.openFile()")).toBool());
    EXPECT_EQ(documents()->allEntities().size(), 2);
    // Cleared so that the two entities counted next must come from the second open.
    documents()->clearEntities();
    EXPECT_TRUE(run(QStringLiteral("markAction.openFile(\"%1\")").arg(drawing)).toBool());
    EXPECT_EQ(documents()->allEntities().size(), 2);
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), drawing);
}

TEST_F(KMarkActionTest, JobWithoutOffsetsOpensWithEveryUseSwitchOff)
{
    addLine(0, 0, 10, 0);
    ASSERT_TRUE(documents()->saveFile(path("bare.vkc"))); // the document's members only
    // Switches from three different groups are on before the open. A job that brings no offsets
    // must not inherit them from the previous one.
    setUserPara({{"useOffset", true}, {"useReduceExpand2", true}, {"useRotate4", true}});
    ASSERT_TRUE(mark()->openFile(path("bare.vkc")));
    for (const char *name : {"useOffset", "useOffset2", "useOffset3", "useOffset4", "useReduceExpand",
                             "useReduceExpand2", "useRotate", "useRotate2", "useRotate3", "useRotate4"})
        EXPECT_FALSE(CUserParaManager::instance()->property(name).toBool()) << name;
}

TEST_F(KMarkActionTest, VertexOptimisationOfAReopenedJobKeepsLeadsAndJoints)
{
    // The map mixes a whole number, fractions and a truth value, so the comparison after reopening
    // also checks that these come back from the file equal.
    const QVariantMap lead{{QStringLiteral("t"), 1}, {QStringLiteral("a"), 0.5}, {QStringLiteral("l"), 2.0},
                           {QStringLiteral("n"), false}};
    // Collinear middle vertices for the optimisation to remove.
    const KEntityHandle poly(new KEntityPolyline(QList<KPolylineVertex>{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    poly->setLayer(2);
    poly->setUserValue(QStringLiteral("li"), lead);
    // Rebuilding the polyline with fewer vertices could lose this joint along with the lead data,
    // and both are checked at the end.
    poly->addManualMicroJoint(0.5, 1);
    documents()->addEntity(poly);
    dialogs.answerNextFile(path("leads.vkc"));
    ASSERT_TRUE(mark()->saveFile(false));

    documents()->clearEntities();
    setUserPara({{"optimizeVerts", true}});
    ASSERT_TRUE(mark()->openFile(path("leads.vkc")));
    const QList<KEntityHandle> all = documents()->allEntities();
    ASSERT_EQ(all.size(), 1);
    ASSERT_EQ(all.first()->type(), int(KEntity::Polyline));
    // Of the four vertices, (5, 0) lies on the straight run from (0, 0) to (10, 0) and is removed,
    // which leaves three.
    EXPECT_EQ(static_cast<const KEntityPolyline *>(all.first().data())->vertices().size(), 3)
        << "the optimisation runs for a job file";
    EXPECT_EQ(all.first()->userValue(QStringLiteral("li")).toMap(), lead);
    EXPECT_TRUE(all.first()->persistedUserData().contains(QStringLiteral("mmj")));
}

TEST_F(KMarkActionTest, AutomaticSplitCutsAnOpenedDrawingIntoBlocks)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // These limits have to admit the block size of 40 by 40 set below.
    galvo->setMaxBlockWidth(300);
    galvo->setMaxBlockHeight(300);
    galvo->setMinBlockWidth(10);
    galvo->setMinBlockHeight(10);
    // The circles' centres are 40 apart and their radius is 2, so the drawing measures 84 by 44.
    // That is more than one block can hold in either direction.
    setUserPara({{"layerRelation", 0}, {"blockWidth", 40}, {"blockHeight", 40}, {"blockOverlap", 0},
                 {"autoSplitBlock", true}, {"eraseRepeatLine", false}, {"joinDrill", false}});
    const QString drawing = writeDxf("split.dxf", R"(
for y in (20, 60):
    for x in (20, 60, 100):
        m.add_circle((x, y), 2)
)");
    ASSERT_TRUE(mark()->openFile(drawing));
    EXPECT_TRUE(CDataModelManger::instance()->splitBlockModel()) << "block frames were added";
    // The blocks were made during this open and not read from a job, so the flag for loaded blocks
    // stays off.
    EXPECT_FALSE(CDataModelManger::instance()->splitJobLoaded);

    setUserPara({{"autoSplitBlock", false}});
    // The same drawing again, now without splitting. The frames of the previous open must be gone
    // along with its entities.
    ASSERT_TRUE(mark()->openFile(drawing));
    EXPECT_FALSE(CDataModelManger::instance()->splitBlockModel());
}
