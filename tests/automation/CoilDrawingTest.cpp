// The coil drawing preparation on real drawings: the simple dialog's open and
// turn, and the one-key export of a segmented job with its positioning marks,
// split, tags, section layers and save. Drawings are written by ezdxf.

#include "automation/CapPara.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityHatch.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"

#include "tests/automation/CoilDrawingSupport.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/jobedit/FlyingCutStandIn.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace CoilDrawingTest;

namespace {

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

// The stack is looked up through the current document at each call, so a caller never holds on to
// the stack of a document that is no longer current.
QUndoStack *stack()
{
    return documents()->currentDocument()->undoStack();
}

// The value in the user manager and in the configuration, as the dialog's save leaves them.
void setUser(const char *name, const QVariant &value)
{
    CUserParaManager::instance()->setProperty(name, value);
    CUserParaConfig::instance()->setProperty(name, value);
}

// Reads the stored list with a new settings object at each call. It is a separate list from
// KUserSetting's recentFile: after one open this one holds just the opened path, while the other
// still carries its older entries.
QStringList history()
{
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(QStringLiteral("history")).toStringList();
}

// A 1000 x 300 mm drawing with its lower-left corner at (x, y): five circles
// of radius 5, at the two corners and at 150, 450 and 750 along the middle,
// and a sixth at (100, 250) that shows which way it was turned. On layers
// "0" and "3", so that the move to layer 1 shows.
QString coilDrawing(const QString &name, double x = 37.6, double y = 12.4)
{
    const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
    // QString::arg replaces a percent sign directly followed by a digit. The space in "i % 2"
    // keeps Python's modulo out of that, so it must stay. The even entries of the list go to layer
    // "0", the odd ones to layer "3". The circles at (5, 5) and (995, 295) touch the outer edges
    // and so fix the box at exactly 1000 x 300.
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "doc.layers.add('3')\n"
                                   "m = doc.modelspace()\n"
                                   "for i, (u, v) in enumerate([(5, 5), (995, 295), (150, 150), (450, 150), "
                                   "(750, 150), (100, 250)]):\n"
                                   "    m.add_circle((%1 + u, %2 + v), 5, dxfattribs={'layer': '3' if i % 2 else '0'})\n"
                                   "doc.saveas('%3')\n")
                        .arg(x)
                        .arg(y)
                        .arg(path)
                        .toUtf8());
    EXPECT_TRUE(QFile::exists(path));
    return path;
}

// The entity whose box centre lies nearest to p.
KEntityHandle entityAt(const QPointF &p, int layer = -1)
{
    // The nearest entity is returned however far away it is, so a caller that expects one at p
    // must check the distance itself. The handle is null only if no entity is on the asked layer;
    // a negative layer means all of them. On a tie the first in document order wins.
    KEntityHandle best;
    double distance = 1e300;
    for (const KEntityHandle &e : documents()->allEntities()) {
        if (layer >= 0 && e->layer() != layer)
            continue;
        const double d = QLineF(e->boundingRect().center(), p).length();
        if (d < distance) {
            distance = d;
            best = e;
        }
    }
    return best;
}

// The drawing's circle of radius 5 on the middle line at x.
KEntityHandle cutCircleAt(double x)
{
    // The box width of 10 tells the drawing's circles from the mark circles, which are 4 and 3.8
    // wide. Only x is compared, not y, which is enough because no two circles of the drawing share
    // an x. Without a match the handle is null.
    for (const KEntityHandle &e : documents()->allEntities()) {
        const QRectF box = e->boundingRect();
        if (e->type() == KEntity::Circle && std::abs(box.width() - 10) < 1e-6 && std::abs(box.center().x() - x) < 1e-6)
            return e;
    }
    return KEntityHandle();
}

QList<KEntityHandle> onLayer(int layer)
{
    // Keeps the document order, on which the check of the marks' IndexPos numbers relies.
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : documents()->allEntities())
        if (e->layer() == layer)
            out << e;
    return out;
}

// Centres are rounded to a thousandth, so that a list can be compared exactly with whole numbers:
// 299.9999999 becomes 300. Sorting makes the result independent of the document order.
QList<double> sortedCentresX(const QList<KEntityHandle> &entities)
{
    QList<double> xs;
    for (const KEntityHandle &e : entities)
        xs << std::round(e->boundingRect().center().x() * 1000) / 1000;
    std::sort(xs.begin(), xs.end());
    return xs;
}

// The tests share one set of singletons, so SetUp writes every parameter they depend on again
// instead of relying on defaults or on what an earlier test left. Dialogs are answered from a
// script that is filled before the call that asks, and the requests and messages pile up in it for
// the checks.
class CoilDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();
        documents()->clearEntities();
        stack()->clear();
        // With the relative zero at (0, 0) and dataZero 3, an opened drawing is expected with its
        // lower-left corner on (0, 0). Tests that need the drawing to keep its place switch
        // dataZero to 5.
        KUserSetting::instance()->setCurrentRelativeZero(QPointF(0, 0));
        setUser("blockWidth", 100);
        setUser("blockHeight", 100);
        setUser("blockOverlap", 0);
        for (const char *margin : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"})
            setUser(margin, 2);
        setUser("adjustData", false);
        setUser("cutOrder", 0);
        setUser("dataJoinOffset", 0.01);
        setUser("dataZero", 3);
        setUser("layerRelation", 0);
        setUser("optimizeVerts", false);
        GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
        // The limits of 10 to 300 enclose the 100 x 100 block set above, so the split works with
        // the block size the test chose.
        galvo->setMaxBlockWidth(300);
        galvo->setMaxBlockHeight(300);
        galvo->setMinBlockWidth(10);
        galvo->setMinBlockHeight(10);
        para->setRotate(false);
        para->setCoilWidth(300);
        para->setCoilDistance(0);
        // A length of 300 on the 1000 mm drawing gives three whole sections with 100 mm left over,
        // which puts the boundaries at 300, 600 and 900.
        para->setSectionLen(300);
        // The two edge offsets, the circle radius and the distance to the further marks all differ
        // (5, 7, 2, 100), so a mix-up of any two of them shows in the expected positions.
        para->setMarkWidthOffset(5);
        para->setMarkWidthOffset2(7);
        para->setMarkCircleDistance(2);
        para->setMarkThreeOffset(100);
        para->setMarkCountType(0);
        para->setMarkUseFill(false);
        para->setFillTypeLength(0);
        para->setFillDistance(0.05);
        para->setUseOrdinateCut(false);
        para->setMultSectionCut(0);
        // The process count is the factor 2 in the roll areas that the tests expect.
        CapParaManager::instance()->setProcessCount(2);
    }

    // Opens path through the simple dialog's open, as the operator picks it.
    void openThroughDialog(const QString &path)
    {
        // The answer has to be queued first, because openFile asks for the file within the call.
        // An empty path stands for a cancelled dialog.
        dialogs->answerNextFile(path);
        para->openFile();
    }

    CapPara *para = CapPara::instance();
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
};

// (u, v) of the 1000 x 300 drawing turned by -90 degrees, lower-left on zero.
QPointF turned(double u, double v)
{
    // Turning by -90 degrees takes (u, v) to (v, -u); adding 1000 brings the box back above zero.
    // The marker circle at (100, 250) ends at (250, 900).
    return QPointF(v, 1000 - u);
}

} // namespace

TEST_F(CoilDrawing, OpenFileRemembersTheFileAndPreparesTheDrawingForTheCoil)
{
    const QString path = coilDrawing("coil1000.dxf");
    QStringList recent;
    // The list is filled with 20 entries, older0 to older19. The opened file goes to the front and
    // the length stays 20, so older19 drops out and older18 becomes the last.
    for (int i = 0; i < 20; ++i)
        recent << QStringLiteral("/jobs/older%1.dxf").arg(i);
    KUserSetting *setup = KUserSetting::instance();
    setup->setRecentFile(recent);
    CUserParaConfig *config = CUserParaConfig::instance();
    // These switches are expected to reach KUserSetting through the open: eraseRepeatLine as
    // autoDropOverlap, joinDrill as autoJoin, the spline and layer settings under their own names.
    // The join tolerance of 0.01 is the dataJoinOffset of SetUp. autoDropTiny starts as true, so
    // that the false expected later must come from the open.
    config->setEraseRepeatLine(true);
    config->setJoinDrill(true);
    config->setSplineToPolyline(false);
    config->setOptimIgnoreLayer(true);
    config->setSplineToPolylineTol(0.02);
    setup->setAutoDropTiny(true);
    para->setRotate(true);
    // A value that no computation here gives, so the 0.18 checked below proves that the area was
    // worked out anew.
    para->setRollArea(9);
    // An empty modification is enough to leave a named step on the undo stack. The check after the
    // open looks for that name and not for an empty stack, since the open may leave steps of its
    // own.
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, {}, QStringLiteral("earlier")));

    openThroughDialog(path);

    ASSERT_EQ(dialogs->fileRequests().size(), 1);
    EXPECT_EQ(dialogs->fileRequests().at(0).caption, QStringLiteral("打开文件"));
    EXPECT_EQ(dialogs->fileRequests().at(0).filter, QStringLiteral("All Files(*.dxf *.vkc *.vks)"));
    EXPECT_EQ(history(), QStringList{path});
    ASSERT_EQ(setup->recentFile().size(), 20);
    EXPECT_EQ(setup->recentFile().first(), path);
    EXPECT_EQ(setup->recentFile().last(), QStringLiteral("/jobs/older18.dxf"));
    EXPECT_TRUE(setup->autoDropOverlap());
    EXPECT_TRUE(setup->autoJoin());
    EXPECT_DOUBLE_EQ(setup->joinTol(), 0.01);
    EXPECT_FALSE(setup->autoSplineToPolyline());
    EXPECT_TRUE(setup->optimIgnoreLayer());
    EXPECT_DOUBLE_EQ(setup->splineToPolylineTol(), 0.02);
    EXPECT_FALSE(setup->autoDropTiny());
    EXPECT_EQ(KActionDispatch::instance()->currentfileName(), path);
    for (int c = 0; c < stack()->count(); ++c)
        EXPECT_NE(stack()->text(c), QStringLiteral("earlier")) << "the steps before the open are gone";
    EXPECT_FALSE(CDataModelManger::instance()->splitJobLoaded);

    ASSERT_EQ(documents()->allEntities().size(), 6);
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_EQ(e->layer(), 1);
    const QRectF box = jobBox();
    // Drawing coordinates grow upwards, so top(), the smallest y of a QRectF, is the lower edge
    // here. Left and top together are the lower-left corner.
    EXPECT_NEAR(box.left(), 0, 1e-6);
    EXPECT_NEAR(box.top(), 0, 1e-6);
    EXPECT_NEAR(box.width(), 300, 1e-6);
    EXPECT_NEAR(box.height(), 1000, 1e-6);
    // Turned clockwise: the marker circle near the upper left goes to the top right.
    for (const QPointF &uv : {QPointF(100, 250), QPointF(150, 150), QPointF(995, 295)}) {
        // The distance is checked as well because entityAt returns some entity in any case. The
        // marker at (100, 250) decides the direction: turned clockwise it lies at (250, 900),
        // turned the other way it would lie at (50, 100).
        const QPointF expected = turned(uv.x(), uv.y());
        EXPECT_LT(QLineF(entityAt(expected)->boundingRect().center(), expected).length(), 1e-6)
            << uv.x() << "," << uv.y();
    }
    // The first factor is the extent along x after the turn. One piece takes 300 x 300 / 1e6 =
    // 0.09, two take 0.18; without the turn the same drawing gives 0.6.
    EXPECT_DOUBLE_EQ(para->rollArea(), 0.18) << "(300 + 0) x 300 / 1e6 x 2 pieces";

    // The next dialog starts in that file's folder.
    dialogs->answerNextFile(QString());
    // The cancelled dialog still records its request, which is all that is needed to see the start
    // folder.
    para->openFile();
    ASSERT_EQ(dialogs->fileRequests().size(), 2);
    EXPECT_EQ(dialogs->fileRequests().at(1).directory, VarnokTest::workDir());
}

TEST_F(CoilDrawing, TheTurnIsAboutTheTruncatedCentreWhenTheZeroLeavesTheDrawing)
{
    // dataZero 5 keeps the place: what the turn did is what stays.
    setUser("dataZero", 5);
    para->setRotate(true);
    openThroughDialog(coilDrawing("coil1000-keep.dxf"));
    // Box 37.6..1037.6 x 12.4..312.4: centre (537.6, 162.4), truncated (537, 162).
    const QPointF c(537, 162);
    // The marker lies at (137.6, 262.4), so about (537, 162) it goes to (637.4, 561.4). About the
    // exact centre it would go to (637.6, 562.4), far outside the tolerance of 1e-6, which is how
    // the test tells the two apart.
    const QPointF marker(37.6 + 100, 12.4 + 250);
    const QPointF expected(c.x() + (marker.y() - c.y()), c.y() - (marker.x() - c.x()));
    EXPECT_LT(QLineF(entityAt(expected)->boundingRect().center(), expected).length(), 1e-6);
}

TEST_F(CoilDrawing, JobFilesKeepTheirDataAndAreNotTurned)
{
    // A job saved from a drawing placed off the zero.
    ASSERT_TRUE(documents()->documentAt(0)->openFile(coilDrawing("coil-job-source.dxf", 20, 30)));
    const QString job = VarnokTest::workDir() + QStringLiteral("/coil-job.vks");
    ASSERT_TRUE(saveJobFile(job));
    // The job is emptied so that the box measured at the end can only come from the job file.
    documents()->clearEntities();
    KUserSetting *setup = KUserSetting::instance();
    // All import settings start switched on and the tolerance non-zero, the reverse of what is
    // expected after a job file is opened. rotate is on too, so the unturned box shows that the
    // switch is passed over for job files.
    setup->setAutoDropOverlap(true);
    setup->setAutoJoin(true);
    setup->setAutoDropTiny(true);
    setup->setAutoSplineToPolyline(true);
    setup->setOptimIgnoreLayer(true);
    setup->setJoinTol(0.5);
    para->setRotate(true);

    openThroughDialog(job);

    EXPECT_FALSE(setup->autoDropOverlap());
    EXPECT_FALSE(setup->autoJoin());
    EXPECT_FALSE(setup->autoDropTiny());
    EXPECT_FALSE(setup->autoSplineToPolyline());
    EXPECT_FALSE(setup->optimIgnoreLayer());
    EXPECT_EQ(setup->joinTol(), 0.0);
    const QRectF box = jobBox();
    EXPECT_NEAR(box.width(), 1000, 1e-6) << "not turned";
    EXPECT_NEAR(box.height(), 300, 1e-6);
    EXPECT_NEAR(box.left(), 0, 1e-6) << "still put on the zero point";
}

TEST_F(CoilDrawing, CancelChangesNothingAndAMissingFileOnlyRecomputesTheArea)
{
    const QString path = coilDrawing("coil1000.dxf");
    openThroughDialog(path);
    const QList<KEntityHandle> before = documents()->allEntities();
    const QStringList recent = KUserSetting::instance()->recentFile();
    // The 9 tells the two cases apart: a cancel must leave it, a missing file must replace it by
    // the area of the drawing still loaded. The spy is created after this call, so that its own
    // signal is not counted.
    para->setRollArea(9);
    QSignalSpy area(para, &CapPara::rollAreaChanged);

    openThroughDialog(QString());
    EXPECT_EQ(para->rollArea(), 9.0);
    EXPECT_EQ(area.count(), 0);

    openThroughDialog(VarnokTest::workDir() + QStringLiteral("/gone.dxf"));
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(history(), QStringList{path});
    EXPECT_EQ(KUserSetting::instance()->recentFile(), recent);
    EXPECT_DOUBLE_EQ(para->rollArea(), 0.6) << "(1000 + 0) x 300 / 1e6 x 2 pieces";
}

TEST_F(CoilDrawing, FailedOpenKeepsTheDrawingItsMarkTagsAndModules)
{
    openThroughDialog(coilDrawing("coil1000.dxf"));
    // The marks are added after the first open and lie above the drawing, at (50, 320) and (150,
    // 320). Whatever happens to them afterwards is the work of the failed open.
    const QList<KEntityHandle> marks = addTaggedMarks(50, 320);
    ASSERT_EQ(markCount(), 2);
    const QList<KEntityHandle> before = documents()->allEntities();
    // Messages of the first open are dropped, otherwise they could satisfy the check for the
    // reader's message at the end.
    log->clear();

    openThroughDialog(brokenDrawing("broken.dxf"));

    EXPECT_EQ(documents()->allEntities(), before);
    for (const KEntityHandle &mark : marks)
        EXPECT_EQ(mark->usrExt().value(QStringLiteral("MarkAdd")).toInt(), 1);
    EXPECT_EQ(markCount(), 2);
    EXPECT_EQ(CMarkLocatorAction::instance()->modules.size(), 1);
    EXPECT_FALSE(log->texts().isEmpty()) << "the reader's message is logged";
}

TEST_F(CoilDrawing, RotateFile2TurnsOnYesAndTogglesBackOtherwise)
{
    const QString path = coilDrawing("coil1000.dxf");
    openThroughDialog(path);
    ASSERT_NEAR(jobBox().width(), 1000, 1e-6);

    // "否": the switch the dialog wrote goes back, in both objects.
    para->setRotate(true);
    // The dialog writes the switch into both objects before it calls rotateFile2, so the test does
    // the same by hand. The spy comes after that, and the two signals it is expected to see
    // therefore both stem from taking the switch back.
    CapParaManager::instance()->setRotate(true);
    QSignalSpy rotate(para, &CapPara::rotateChanged);
    dialogs->answerNextMessage(QMessageBox::No);
    para->rotateFile2();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).text, QStringLiteral("点是则旋转并重算尺寸和面积，点否退出"));
    EXPECT_TRUE(dialogs->messages().at(0).title.isEmpty());
    EXPECT_FALSE(para->rotate());
    EXPECT_FALSE(CapParaManager::instance()->rotate());
    EXPECT_EQ(rotate.count(), 2);
    EXPECT_NEAR(jobBox().width(), 1000, 1e-6);

    // "是": read again and turned.
    para->setRotate(true);
    dialogs->answerNextMessage(QMessageBox::Yes);
    para->rotateFile2();
    EXPECT_TRUE(para->rotate());
    EXPECT_NEAR(jobBox().width(), 300, 1e-6);
    EXPECT_NEAR(jobBox().height(), 1000, 1e-6);
    EXPECT_NEAR(jobBox().left(), 0, 1e-6);
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_EQ(e->layer(), 1);
    EXPECT_DOUBLE_EQ(para->rollArea(), 0.18);

    // A file that no longer reads leaves the drawing and the switch as before.
    QFile::remove(path);
    QFile::copy(brokenDrawing("broken.dxf"), path);
    const QList<KEntityHandle> before = documents()->allEntities();
    // Plays the operator switching the turn off while the drawing is turned. As the file cannot be
    // read, the switch has to return to true to match the drawing that stays. The spy is cleared
    // after this call so that only the way back is counted.
    para->setRotate(false);
    rotate.clear();
    dialogs->answerNextMessage(QMessageBox::Yes);
    para->rotateFile2();
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_TRUE(para->rotate()) << "the refused toggle goes back";
    EXPECT_EQ(rotate.count(), 2);

    // Nothing to turn: no question.
    documents()->clearEntities();
    // The script keeps all messages since the start of the test, so an unchanged number means that
    // no question was asked.
    const int asked = dialogs->messages().size();
    para->rotateFile2();
    EXPECT_EQ(dialogs->messages().size(), asked);
}

TEST_F(CoilDrawing, SectionMarksFollowTheDirectionAndTheMarkCount)
{
    // p = 2 x 300 = 600, W = 300, a = 5, b = 7, D = 100.
    struct Case
    {
        bool ordinate;
        // 0 gives two marks, 1 three and 2 four.
        int countType;
        QList<QPointF> centres;
    };
    // Across the x direction a mark lies at 300 + 5 = 305 or at -7. With ordinate cut the offsets
    // move to x, as -5 and 300 + 7 = 307. Two marks stand diagonally in the first direction, at
    // 600 and 700, but side by side at 600 in the second. The order of the centres is part of the
    // expectation.
    const QList<Case> cases = {
        {false, 0, {{600, 305}, {700, -7}}},
        {false, 1, {{600, 305}, {600, -7}, {700, 305}}},
        {false, 2, {{600, 305}, {600, -7}, {700, -7}, {700, 305}}},
        {true, 0, {{-5, 600}, {307, 600}}},
        {true, 1, {{-5, 600}, {307, 600}, {-5, 700}}},
        {true, 2, {{-5, 600}, {307, 600}, {-5, 700}, {307, 700}}},
    };
    for (const Case &c : cases) {
        para->setUseOrdinateCut(c.ordinate);
        para->setMarkCountType(c.countType);
        const QList<KEntityHandle> marks = para->buildSectionMarks(100, 300, 2);
        // Without a fill each mark is two concentric circles that follow each other in the list,
        // so entries 2m and 2m + 1 share the centre of mark m.
        ASSERT_EQ(marks.size(), 2 * c.centres.size()) << c.ordinate << c.countType;
        for (int m = 0; m < c.centres.size(); ++m) {
            for (int part = 0; part < 2; ++part) {
                const KEntityHandle &e = marks.at(2 * m + part);
                EXPECT_LT(QLineF(e->boundingRect().center(), c.centres.at(m)).length(), 1e-9)
                    << c.ordinate << c.countType << m;
            }
        }
    }
}

TEST_F(CoilDrawing, MarksAreTwoCirclesOrTheOuterCircleWithTheChosenFill)
{
    // Without fill: radius R on layer 0 and R - 0.1 on the section layer.
    QList<KEntityHandle> mark = para->buildMark(QPointF(10, 20), 3);
    // With the radius of 2 the outer circle is 4 wide and the inner one 2 x 1.9 = 3.8.
    ASSERT_EQ(mark.size(), 2);
    EXPECT_EQ(mark.at(0)->layer(), 0);
    EXPECT_NEAR(mark.at(0)->boundingRect().width(), 4, 1e-9);
    EXPECT_EQ(mark.at(1)->layer(), 3);
    EXPECT_NEAR(mark.at(1)->boundingRect().width(), 3.8, 1e-9);

    struct Case
    {
        int fillType;
        int hatchType;
        QList<double> angles; // of the enabled sets, radians
    };
    // Fill type 0 crosses two line sets at plus and minus 45 degrees, type 1 keeps the first of
    // them, and type 2 uses a single concentric set.
    const QList<Case> cases = {
        {0, KHatchParam::OneWay, {M_PI / 4, -M_PI / 4}},
        {1, KHatchParam::OneWay, {M_PI / 4}},
        {2, KHatchParam::Concentric, {0}},
    };
    para->setMarkUseFill(true);
    for (const Case &c : cases) {
        para->setFillTypeLength(c.fillType);
        mark = para->buildMark(QPointF(10, 20), 3);
        ASSERT_EQ(mark.size(), 2) << c.fillType;
        EXPECT_EQ(mark.at(0)->layer(), 0);
        ASSERT_EQ(mark.at(1)->type(), KEntity::Hatch) << c.fillType;
        // The cast is unchecked and relies on the type assertion just before it, which leaves the
        // test if the entity is no hatch.
        const auto *hatch = static_cast<const KEntityHatch *>(mark.at(1).data());
        ASSERT_EQ(hatch->boundaries().size(), 1);
        EXPECT_NEAR(hatch->boundaries().at(0)->boundingRect().width(), 3.8, 1e-9) << "the inner circle";
        EXPECT_EQ(hatch->boundaries().at(0)->layer(), 3);
        EXPECT_EQ(hatch->layer(), 3) << "never on the mark layer";
        EXPECT_TRUE(hatch->isSelected());
        EXPECT_TRUE(hatch->enableContour);
        EXPECT_TRUE(hatch->contourFirst);
        const QList<KHatchParam> params = hatch->hatchParams();
        // The loop runs over all sets of the hatch, including those a case does not list: they
        // must be disabled, or the mark would be filled more often than chosen.
        for (int s = 0; s < params.size(); ++s) {
            const KHatchParam &p = params.at(s);
            EXPECT_EQ(p.enable, s < c.angles.size()) << c.fillType << " set " << s;
            if (s >= c.angles.size())
                continue;
            EXPECT_EQ(p.type, c.hatchType);
            EXPECT_EQ(p.penNo, 3);
            EXPECT_DOUBLE_EQ(p.distance, 0.05);
            EXPECT_NEAR(p.angle, c.angles.at(s), 1e-12);
            EXPECT_EQ(p.insetCount, 0);
            EXPECT_TRUE(p.averageSpace);
        }
    }
    // 7 is none of the three fill types while the fill is still switched on, so neither a hatch
    // nor the inner circle is made.
    para->setFillTypeLength(7);
    mark = para->buildMark(QPointF(10, 20), 3);
    ASSERT_EQ(mark.size(), 1) << "the outer circle alone";
    EXPECT_EQ(mark.at(0)->layer(), 0);
}

TEST_F(CoilDrawing, OneKeyExportMarksTheBoundariesSplitsTagsLayersAndSaves)
{
    const QString path = coilDrawing("coil1000.dxf");
    openThroughDialog(path);
    ASSERT_EQ(documents()->allEntities().size(), 6);
    const QString saved = VarnokTest::workDir() + QStringLiteral("/coil1000-sections.vkc");
    dialogs->answerNextFile(saved);
    QSignalSpy sections(para, &CapPara::multSectionCutChanged);

    para->oneKeyExport();

    // 1000 / 300 is 3.33, and only whole sections count.
    EXPECT_EQ(para->multSectionCut(), 3);
    EXPECT_EQ(sections.count(), 1);
    // Outer circles at the boundaries and D further on; the inner ones on
    // the boundary's layer.
    const QList<KEntityHandle> outer = onLayer(0);
    EXPECT_EQ(sortedCentresX(outer), (QList<double>{300, 400, 600, 700, 900, 1000}));
    QList<KEntityHandle> inner;
    // The width of 3.8 leaves out the drawing's own circles of width 10, and the layer above 0
    // leaves out the outer mark circles.
    for (const KEntityHandle &e : documents()->allEntities())
        if (e->layer() > 0 && e->type() == KEntity::Circle && std::abs(e->boundingRect().width() - 3.8) < 1e-9)
            inner << e;
    EXPECT_EQ(sortedCentresX(inner), (QList<double>{300, 400, 600, 700, 900, 1000}));
    // Across the material: W + a above, b below, whatever the split moved.
    const KEntityHandle top = entityAt(QPointF(300, 1000), 0);
    const KEntityHandle bottom = entityAt(QPointF(400, -1000), 0);
    EXPECT_NEAR(top->boundingRect().center().y() - bottom->boundingRect().center().y(), 300 + 5 + 7, 1e-6);

    // The marks of the first boundary only are tagged, numbered in document order.
    int k = 0;
    for (const KEntityHandle &e : outer) {
        const double x = e->boundingRect().center().x();
        const QVariantMap keys = e->usrExt();
        // The first boundary's marks stand at 300 and 400 and the next one at 600, so 405
        // separates them with room for rounding.
        if (x < 405) {
            EXPECT_EQ(keys.value(QStringLiteral("MarkAdd")).toInt(), 1);
            // k advances once for each tagged mark, as the macro evaluates its arguments once. The
            // count is checked after the loop, so that a run without any tagged mark does not
            // pass.
            EXPECT_EQ(keys.value(QStringLiteral("IndexPos")).toInt(), k++);
        } else {
            EXPECT_FALSE(keys.contains(QStringLiteral("MarkAdd"))) << x;
        }
    }
    EXPECT_EQ(k, 2);
    EXPECT_EQ(markCount(), 2) << "the locator's modules are built from the tags";

    // Cut entities by section: 150 in the first, 450 the second, 750 the
    // third; modules follow the layers.
    for (const auto &[x, layer] : {std::pair<double, int>{150, 1}, {450, 2}, {750, 3}}) {
        const KEntityHandle e = cutCircleAt(x);
        ASSERT_TRUE(e) << x;
        EXPECT_EQ(e->layer(), layer) << x;
    }
    // The count guards the check inside the loops, which would pass unseen if the grids were
    // empty. The drawing alone brought six entities.
    int inBlocks = 0;
    for (const KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
        for (const KBlockRecordPtr &block : grid.blocks)
            for (const KEntityHandle &e : block->entities) {
                EXPECT_EQ(e->module(), e->layer());
                ++inBlocks;
            }
    EXPECT_GT(inBlocks, 6);

    // The save dialog proposes the drawing's name without its extension.
    ASSERT_FALSE(dialogs->fileRequests().isEmpty());
    const KInteraction::FileRequest save = dialogs->fileRequests().last();
    EXPECT_EQ(save.mode, KInteraction::SaveFile);
    EXPECT_EQ(save.directory, path.left(path.size() - 4));
    ASSERT_TRUE(QFile::exists(saved));
    // The file is read into a document of its own, so the tags and layers checked below come from
    // the file and not from the job in memory.
    KDocument readBack;
    ASSERT_TRUE(loadJobFile(saved, &readBack));
    int tagged = 0;
    QSet<int> layers;
    for (const KEntityHandle &e : readBack.allEntities()) {
        // A missing key reads as 0, so the sum is the number of tagged entities.
        tagged += e->usrExt().value(QStringLiteral("MarkAdd")).toInt();
        layers.insert(e->layer());
    }
    EXPECT_EQ(tagged, 2);
    for (int layer : {0, 1, 2, 3})
        EXPECT_TRUE(layers.contains(layer)) << layer;
}

TEST_F(CoilDrawing, DataZeroFiveLaysTheMarksTheOtherWay)
{
    openThroughDialog(coilDrawing("coil1000.dxf"));
    // Set after the open, so the drawing itself was still placed with dataZero 3 and only the
    // export sees the 5. Each mark of the usual export then appears with its x negated, from -300
    // down to -1000.
    setUser("dataZero", 5);
    dialogs->answerNextFile(QString()); // the save is declined
    para->oneKeyExport();
    EXPECT_EQ(para->multSectionCut(), 3);
    EXPECT_EQ(sortedCentresX(onLayer(0)), (QList<double>{-1000, -900, -700, -600, -400, -300}));
}

TEST_F(CoilDrawing, NoOrTooManySectionsExportNothing)
{
    openThroughDialog(coilDrawing("coil1000.dxf"));
    for (double length : {90.0, 0.0, -5.0}) { // 1000 / 90 holds 11 sections
        para->setSectionLen(length);
        // Starts from a non-zero count, so that the 0 must be written by the refused export. The
        // spy is created afterwards and sees only the export's signals.
        para->setMultSectionCut(4);
        QSignalSpy sections(para, &CapPara::multSectionCutChanged);
        const int before = documents()->allEntities().size();
        const int requests = dialogs->fileRequests().size();
        para->oneKeyExport();
        EXPECT_EQ(para->multSectionCut(), 0) << length;
        EXPECT_GE(sections.count(), 1) << length;
        EXPECT_EQ(documents()->allEntities().size(), before) << length;
        EXPECT_TRUE(onLayer(0).isEmpty()) << length;
        EXPECT_EQ(dialogs->fileRequests().size(), requests) << "no save offered";
    }
}

TEST_F(CoilDrawing, BlockJobsAndCircleFillsInPlatformFlyingAreRefused)
{
    openThroughDialog(coilDrawing("coil1000.dxf"));
    // The split turns the drawing into a block job, which is what the export is to refuse.
    ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
    dialogs.reset(); // a fresh script: the old one gives its handler back first
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    const QList<KEntityHandle> blockJob = documents()->allEntities();
    // Unlike a section length that does not fit, which resets the count to 0, a refusal with a
    // message must leave it as it was. The 5 is checked after both refusals.
    para->setMultSectionCut(5);
    para->oneKeyExport();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).text, QStringLiteral("已经是vks文件不能生成数据,请导入dxf或者geber图！"));
    EXPECT_TRUE(dialogs->messages().at(0).title.isEmpty());
    ASSERT_EQ(dialogs->messages().at(0).textButtons.size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).textButtons.at(0).text, QStringLiteral("确定"));
    EXPECT_EQ(documents()->allEntities(), blockJob);
    EXPECT_EQ(para->multSectionCut(), 5);

    // The split job was never saved: "否" lets it go.
    dialogs->answerNextMessage(QMessageBox::No);
    openThroughDialog(coilDrawing("coil1000.dxf"));
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages().at(1).text, QStringLiteral("要保存当前文档吗？"));
    const QList<KEntityHandle> drawing = documents()->allEntities();
    FlyingCutStandIn::plugged().platFly = true;
    // Type 2 is the concentric fill. markUseFill is still false from SetUp, so the chosen type
    // alone, together with platform flying, is enough for the refusal.
    para->setFillTypeLength(2);
    para->oneKeyExport();
    ASSERT_EQ(dialogs->messages().size(), 3);
    EXPECT_EQ(dialogs->messages().at(2).text, QStringLiteral("飞行模式下不能使用圆填充！"));
    ASSERT_EQ(dialogs->messages().at(2).textButtons.size(), 1);
    EXPECT_EQ(documents()->allEntities(), drawing);
    EXPECT_EQ(para->multSectionCut(), 5);
}
