// The dispatcher's drawing files: opening with the recent-file list, the
// automatic clean-ups and the centring, failing opens, saving, starting a new
// document (never losing an unsaved drawing) and importing a picture.

#include "documents/DocumentFiles.h"
#include "documents/KDocument.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/editor/EditorCommandFixture.h"

#include "tests/support/VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace EditorFixture;

namespace {

KUserSetting *settings()
{
    return KUserSetting::instance();
}

// Takes all four switches at once because the settings object is shared: a test states the full
// set and does not depend on what an earlier step left on.
void setCleanups(bool spline, bool overlap, bool join, bool tiny)
{
    settings()->setAutoSplineToPolyline(spline);
    settings()->setAutoDropOverlap(overlap);
    settings()->setAutoJoin(join);
    settings()->setAutoDropTiny(tiny);
}

// A chain of two lines (joined by autoJoin), a lone line, a circle and a
// line of 0.05 (dropped by autoDropTiny at the default tolerance 0.1).
QString writeDrawing(const QString &name = QStringLiteral("drawing.dxf"))
{
    // The script saves under the bare name, and the path below expects the file in the work
    // folder. The drawing has five entities and spans x from 0 to 80.05 and y from 0 to 80,
    // numbers the tests below rely on.
    DxfTest::python(QStringLiteral(R"(
doc = ezdxf.new('R2000')
m = doc.modelspace()
m.add_line((0, 0), (10, 0))
m.add_line((10, 0), (10, 10))
m.add_line((40, 0), (60, 0))
m.add_circle((30, 30), 5)
m.add_line((80, 80), (80.05, 80))
doc.saveas('%1')
)")
                        .arg(name)
                        .toUtf8());
    const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(QFile::exists(path));
    return path;
}

// The box around all entities of the current document, null when there are none. The first
// entity's box is taken as it is, and the rest are united with it.
QRectF drawingBox()
{
    QRectF box;
    for (const KEntityHandle &e : manager()->allEntities())
        box = box.isNull() ? e->boundingRect() : box.united(e->boundingRect());
    return box;
}

int selectedCount(const QList<KEntityHandle> &entities)
{
    return int(std::count_if(entities.begin(), entities.end(), [](const KEntityHandle &e) { return e->isSelected(); }));
}

// A curve that bends both ways from (x, 0) to (x + 10, 3), so turning it into a polyline is a real
// change. The caller takes ownership, usually by way of add().
KEntity *spline(double x)
{
    QPainterPath path(QPointF(x, 0));
    path.cubicTo(x + 3, 6, x + 7, -4, x + 10, 3);
    return new KEntitySpline(path);
}

// The records differ in length alone. Tests give each entity its own length, so a record that ends
// up on the wrong entity or under the wrong key is noticed.
QVariantMap lead(double length)
{
    return {{QStringLiteral("t"), 1}, {QStringLiteral("a"), 0.5}, {QStringLiteral("l"), length},
            {QStringLiteral("n"), false}};
}

// The job file gives numbers back as doubles: compare the stored form.
std::string jsonOf(const QVariantMap &data)
{
    // QJsonObject sorts its keys and stores numbers as doubles, so equal maps give equal text
    // whether a value was an integer or a double before.
    return QJsonDocument(QJsonObject::fromVariantMap(data)).toJson().toStdString();
}

QString warningText(const QString &path)
{
    return QStringLiteral("保存文件%1失败").arg(path);
}

} // namespace

// The recent list has the newest file first and holds a file once. A missing file is reported,
// struck from the list and otherwise leaves the document alone.
TEST(OpenFile, RecentFilesAndMissingFiles)
{
    const QString a = writeDrawing(QStringLiteral("a.dxf"));
    const QString b = writeDrawing(QStringLiteral("b.dxf"));
    setCleanups(false, false, false, false);
    KActionDispatch dispatch;
    ASSERT_TRUE(dispatch.openFile(a, false));
    ASSERT_TRUE(dispatch.openFile(b, false));
    // Opening a again moves its entry to the front: the list is a, b and not a, b, a.
    ASSERT_TRUE(dispatch.openFile(a, false));
    EXPECT_EQ(settings()->recentFile(), (QStringList{a, b}));
    EXPECT_EQ(dispatch.currentfileName(), a);

    VarnokTest::ScriptedDialogs dialogs;
    const QString missing = VarnokTest::workDir() + QStringLiteral("/gone.dxf");
    // The missing path stands in the list twice, so removing just the first match would not be
    // enough.
    settings()->setRecentFile({missing, a, missing, b});
    // Any operation other than "select" will do; it shows that even a failed open ends the current
    // step.
    dispatch.setCurrentOperation(QStringLiteral("line"));
    const QList<KEntityHandle> before = manager()->allEntities();
    EXPECT_FALSE(dispatch.openFile(missing));
    EXPECT_EQ(settings()->recentFile(), (QStringList{a, b}));
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
    EXPECT_EQ(manager()->allEntities(), before);
    EXPECT_EQ(dispatch.currentfileName(), a);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("文件不存在 "));
    EXPECT_EQ(dialogs.messages()[0].title, QString());
    EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages()[0].buttons, QMessageBox::Ok);
}

// Opens one file four times with a different clean-up or the centring switched on, and checks the
// entities, the selection and the undo stack after each.
TEST(OpenFile, CleanupsSelectionAndCentring)
{
    const QString path = writeDrawing();
    KDeviceConfig *config = KDeviceConfig::instance();
    // The centre of this range is ((100 + 500) / 2, (300 - 100) / 2) = (300, 100), where the
    // centred case expects the drawing.
    config->setCutRangeLeft(100);
    config->setCutRangeRight(500);
    config->setCutRangeTop(300);
    config->setCutRangeBottom(-100);
    // Half of this size, (400, 300), is the middle of the canvas in the checks at the end of the
    // loop.
    KDrawingView::instance()->setWidth(800);
    KDrawingView::instance()->setHeight(600);
    KActionDispatch dispatch;
    struct Case
    {
        const char *what;
        bool join;
        bool tiny;
        bool fit;
    };
    for (const Case &c : {Case{"nothing", false, false, false}, Case{"dropTiny", false, true, false},
                          Case{"mergePolyline", true, false, false}, Case{"centred", false, false, true}}) {
        SCOPED_TRACE(c.what);
        setCleanups(false, false, c.join, c.tiny);
        dispatch.setCurrentOperation(QStringLiteral("line"));
        ASSERT_TRUE(dispatch.openFile(path, c.fit));
        EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
        const QList<KEntityHandle> all = manager()->allEntities();
        if (c.tiny) {
            // The line of 0.05 is gone, which leaves 4 of 5 entities, and its removal is one step
            // that can be undone.
            EXPECT_EQ(all.size(), 4);
            EXPECT_EQ(selectedCount(all), 0);
            ASSERT_EQ(stack()->count(), 1);
            EXPECT_EQ(stack()->text(0), QStringLiteral("dropTiny"));
        } else if (c.join) {
            ASSERT_EQ(stack()->count(), 1);
            EXPECT_EQ(stack()->text(0), QStringLiteral("mergePolyline"));
            // Only the joined chain is new; single pieces keep their (selected) flags.
            for (const KEntityHandle &e : all) {
                // The joined chain has the vertices (0, 0), (10, 0) and (10, 10). The count of 3
                // tells it from any other polyline in the result.
                const bool chain = e->type() == KEntity::Polyline
                                   && static_cast<const KEntityPolyline *>(e.data())->vertexList().size() == 3;
                EXPECT_EQ(e->isSelected(), chain) << e->type();
            }
            EXPECT_EQ(selectedCount(all), 1);
            EXPECT_EQ(ofType(all, KEntity::Circle).size(), 1);
        } else if (c.fit) {
            EXPECT_EQ(all.size(), 5);
            EXPECT_EQ(selectedCount(all), 0);
            // Centring moves the drawing without leaving an undo step, and here nothing ends up
            // selected.
            EXPECT_EQ(stack()->count(), 0);
            EXPECT_NEAR(drawingBox().center().x(), 300, 1e-9);
            EXPECT_NEAR(drawingBox().center().y(), 100, 1e-9);
        } else {
            EXPECT_EQ(all.size(), 5);
            EXPECT_EQ(selectedCount(all), 5);
            EXPECT_EQ(stack()->count(), 0);
            // The middle of 0 to 80.05. The drawing keeps its coordinates, and it is the view that
            // moves instead.
            EXPECT_NEAR(drawingBox().center().x(), 40.025, 1e-9) << "not moved";
            // The canvas maps (x, y) to (factor x + offset.x, offset.y - factor y).
            const KDrawingView *view = KDrawingView::instance();
            // Solves the mapping above for the drawing point in the middle of the canvas, which
            // has to be the centre of the drawing.
            EXPECT_NEAR((400 - view->offset().x()) / view->factor(), 40.025, 1e-6) << "fitted to the drawing";
            EXPECT_NEAR((view->offset().y() - 300) / view->factor(), drawingBox().center().y(), 1e-6);
        }
    }
}

// With all four clean-ups switched on, opening .vks and .vkm files must neither change the
// entities nor add an undo step.
TEST(OpenFile, JobFilesKeepTheirDrawingAsItIs)
{
    // A tiny line, two joinable lines and a spline: every clean-up would change something.
    add(new KEntityLine(0, 0, 0.01, 0));
    add(new KEntityLine(10, 0, 20, 0));
    add(new KEntityLine(20, 0, 20, 10));
    add(spline(30));
    const QRectF box = drawingBox();
    setCleanups(true, true, true, true);
    KActionDispatch dispatch;
    // The mixed case of the suffixes shows that they are recognised whatever their spelling. From
    // the second round on, the file is saved from the drawing the round before has opened, so
    // small changes would add up and show.
    for (const QString name : {QStringLiteral("A.VKS"), QStringLiteral("b.vkm"), QStringLiteral("c.Vks")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
        ASSERT_TRUE(manager()->saveFile(path));
        ASSERT_TRUE(dispatch.openFile(path));
        EXPECT_EQ(stack()->count(), 0);
        const QList<KEntityHandle> all = manager()->allEntities();
        EXPECT_EQ(all.size(), 4);
        EXPECT_EQ(ofType(all, KEntity::Spline).size(), 1);
        EXPECT_EQ(drawingBox(), box) << "not centred";
        EXPECT_EQ(selectedCount(all), 4) << "read unselected, then inverted";
    }
}

// The clean-ups do run on a .vkc file, as the converted spline shows. The records attached to the
// entities have to survive that.
TEST(OpenFile, VkcJobKeepsItsCutRecordsThroughTheCleanups)
{
    const KEntityHandle closed =
        add(new KEntityPolyline({{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {0, 20, 0}, {0, 0, 0}}), false);
    closed->setUserValue(QStringLiteral("li"), lead(2));
    closed->setUserValue(QStringLiteral("lo"), lead(3));
    closed->setUserValue(QStringLiteral("cs"), QVariantMap{{QStringLiteral("w"), 0.1}});
    const KEntityHandle open = add(new KEntityPolyline({{50, 0, 0}, {70, 0, 0.3}, {80, 10, 0}}), false);
    // The micro joint is stored under "mmj". The key serves further down to tell this open
    // polyline from the former spline, which is why its presence is asserted first.
    open->addManualMicroJoint(0.5, 1);
    const KEntityHandle curve = add(spline(100), false);
    curve->setUserValue(QStringLiteral("li"), lead(1));
    // Taken before saving, as the standard for what is read back.
    const QVariantMap closedData = closed->persistedUserData();
    const QVariantMap openData = open->persistedUserData();
    ASSERT_TRUE(openData.contains(QStringLiteral("mmj")));
    const QString path = VarnokTest::workDir() + QStringLiteral("/job.vkc");
    ASSERT_TRUE(manager()->saveFile(path));
    // Empties the document so that the entities checked later can only come from the file.
    manager()->clearEntities();

    setCleanups(true, true, true, true);
    KActionDispatch dispatch;
    ASSERT_TRUE(dispatch.openFile(path));
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 3);
    ASSERT_EQ(ofType(all, KEntity::Polyline).size(), 3) << "the spline became a polyline";
    int checked = 0;
    for (const KEntityHandle &e : all) {
        // After the clean-ups all three are polylines, so type no longer tells them apart. The
        // closed one is the ring, the one with "mmj" is the open polyline, and what remains was
        // the spline.
        if (e->isClosed()) {
            EXPECT_EQ(jsonOf(e->persistedUserData()), jsonOf(closedData));
            ++checked;
        } else if (e->persistedUserData().contains(QStringLiteral("mmj"))) {
            EXPECT_EQ(jsonOf(e->persistedUserData()), jsonOf(openData));
            ++checked;
        } else {
            EXPECT_EQ(e->userValue(QStringLiteral("li")).toMap(), lead(1));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3);
}

// Tries to open random bytes under a job suffix and a text that is no drawing. Both fail, and the
// drawing, its name and its modified state stay.
TEST(OpenFile, AFailingOpenKeepsTheDrawing)
{
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator rng(70);
    for (char &c : noise)
        c = char(rng.bounded(256));
    const QString bad = VarnokTest::writeFile(QStringLiteral("bad.vkc"), noise);
    const QString notes = VarnokTest::writeFile(QStringLiteral("notes.txt"), "a shopping list\n");
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 0));
    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    // The pushed command makes the drawing modified, which is what brings up the question before
    // the open.
    dispatch.push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 5, 10, 5))}, QStringLiteral("x")));
    dispatch.setCurrentfileName(QStringLiteral("/before.vkc"));
    for (const QString &path : {bad, notes}) {
        SCOPED_TRACE(path.toStdString());
        const QList<KEntityHandle> before = manager()->allEntities();
        ASSERT_EQ(before.size(), 2);
        dispatch.setCurrentOperation(QStringLiteral("line"));
        // The changes may go; the drawing that stays keeps them, and so the question.
        dialogs.answerNextMessage(QMessageBox::No);
        EXPECT_FALSE(dispatch.openFile(path));
        // Has to hold although the undo stack is empty by now, so the modified state cannot be
        // read from the stack alone. The second round depends on it: the question must come again.
        EXPECT_TRUE(dispatch.drawingModified());
        EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
        EXPECT_EQ(manager()->allEntities(), before);
        EXPECT_EQ(stack()->count(), 0);
        // A file that exists but cannot be read still heads the recent list, unlike a missing one,
        // which is removed.
        EXPECT_EQ(settings()->recentFile().value(0), path);
        EXPECT_EQ(dispatch.currentfileName(), QStringLiteral("/before.vkc"));
    }
    EXPECT_TRUE(manager()->allEntities().contains(line));
}

// An open over a drawing changed since it was read or saved asks the
// new-file question first; one unchanged gives way without a word.
TEST(OpenFile, AChangedDrawingGoesOnlyWhenTheOperatorLetsIt)
{
    const QString a = writeDrawing(QStringLiteral("first.dxf"));
    const QString b = writeDrawing(QStringLiteral("second.dxf"));
    const QString saved = VarnokTest::workDir() + QStringLiteral("/changed.vkc");
    setCleanups(false, false, false, false);
    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    // Adds one line through the undo stack, which takes the drawing from five to six entities.
    const auto change = [&] {
        dispatch.push(
            new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 50, 10, 50))}, QStringLiteral("line")));
    };
    // An unchanged drawing, and the open over it asks nothing.
    const auto openUnchanged = [&] {
        // The answer "No" lets newFile drop what the case before has left without saving it.
        dialogs.answerNextMessage(QMessageBox::No);
        dispatch.newFile();
        // Counted after newFile, whose own question must not be mistaken for one asked by the
        // open.
        const int asked = dialogs.messages().size();
        EXPECT_TRUE(dispatch.openFile(a, false));
        EXPECT_FALSE(dispatch.drawingModified());
        EXPECT_EQ(dialogs.messages().size(), asked);
    };
    struct Case
    {
        const char *name;
        QMessageBox::StandardButton answer;
        QString saveAs; // the job file dialog's answer after "Yes"
        bool opened;
    };
    // Only a completed save or a plain "No" lets the new file in. "Yes" followed by a cancelled
    // save dialog counts as a cancel.
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, QString(), false},
        {"yes, the save dialog cancelled", QMessageBox::Yes, QString(), false},
        {"yes, saved", QMessageBox::Yes, saved, true},
        {"no", QMessageBox::No, QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openUnchanged();
        change();
        const int asked = dialogs.messages().size();
        dialogs.answerNextMessage(c.answer);
        // The save dialog appears only after "Yes". The current name is a .dxf, which is not
        // written over, so a job name is asked for even though the drawing has a name.
        if (c.answer == QMessageBox::Yes)
            dialogs.answerNextFile(c.saveAs);
        EXPECT_EQ(dispatch.openFile(b, false), c.opened);
        ASSERT_EQ(dialogs.messages().size(), asked + 1);
        EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("要保存当前文档吗 "));
        EXPECT_EQ(dispatch.currentfileName(), c.opened ? b : a);
        // Six entities are the old drawing with its added line, five are the newly opened file.
        EXPECT_EQ(manager()->allEntities().size(), c.opened ? 5 : 6);
        EXPECT_EQ(dispatch.drawingModified(), !c.opened);
        EXPECT_EQ(settings()->recentFile().value(0), c.opened ? b : a) << "a kept drawing opens nothing";
    }
    // A reader of its own checks the file without replacing the current document. Six entities
    // prove that the save included the change and happened before the new drawing came in.
    KDocumentManager reader;
    ASSERT_TRUE(reader.openFile(saved));
    EXPECT_EQ(reader.allEntities().size(), 6);

    // Undone back to the file: unchanged again.
    openUnchanged();
    change();
    // Undoing the only change brings the drawing back to the state of the file, so the open below
    // must not ask.
    dispatch.undo();
    int asked = dialogs.messages().size();
    EXPECT_TRUE(dispatch.openFile(b, false));
    EXPECT_EQ(dialogs.messages().size(), asked);
    // A move of the whole drawing, which empties the undo stack, and a start
    // point picked in place are changes all the same.
    for (const auto &edit : std::vector<std::function<void()>>{
             [&] { dispatch.translateAll(QPointF(1, 1)); },
             [&] { ASSERT_TRUE(dispatch.setStartPoint({QPointF(35, 30), QPointF(), QPointF(35, 30)}, false)); }}) {
        openUnchanged();
        // The start point (35, 30) lies on the circle around (30, 30) with radius 5. An ASSERT
        // inside the edit leaves just the lambda, so the modified check that follows is what the
        // outer test relies on.
        edit();
        EXPECT_TRUE(dispatch.drawingModified());
        dialogs.answerNextMessage(QMessageBox::Cancel);
        EXPECT_FALSE(dispatch.openFile(b, false));
        EXPECT_EQ(dispatch.currentfileName(), a);
    }
    // Saved: unchanged.
    ASSERT_TRUE(dispatch.saveFile(saved));
    // The last round was cancelled, so the drawing with the moved start point was still open when
    // it was saved. The save has thus turned a modified drawing into an unchanged one.
    asked = dialogs.messages().size();
    EXPECT_TRUE(dispatch.openFile(b, false));
    EXPECT_EQ(dialogs.messages().size(), asked);
}

// Without a path the dispatcher asks for the file. A cancelled dialog returns false and loads
// nothing.
TEST(OpenFile, TheDialogFormAsksForTheFile)
{
    const QString path = writeDrawing();
    setCleanups(false, false, false, false);
    KActionDispatch dispatch;
    // The dialog starts at the current name, as the request shows further down; the file itself
    // does not have to exist.
    dispatch.setCurrentfileName(QStringLiteral("/jobs/last.vkc"));
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(QString());
    EXPECT_FALSE(dispatch.openFile());
    EXPECT_EQ(manager()->entitiesCount(), 0);
    dialogs.answerNextFile(path);
    // A single bool selects the form with the dialog and is not taken for a path.
    EXPECT_TRUE(dispatch.openFile(false));
    EXPECT_EQ(manager()->allEntities().size(), 5);
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    const KInteraction::FileRequest request = dialogs.fileRequests()[0];
    EXPECT_EQ(request.mode, KInteraction::OpenFile);
    EXPECT_EQ(request.caption, QStringLiteral("打开文件"));
    EXPECT_EQ(request.directory, QStringLiteral("/jobs/last.vkc"));
    // The drawing kinds first, then what the open dispatch also reads.
    EXPECT_EQ(request.filter,
              withImportFilters(QStringLiteral("All files (*.vkc *.dxf);;VarnokCut files (*.vkc);;DXF files (*.dxf)")));
    EXPECT_TRUE(request.filter.contains(QStringLiteral("Gerber files (")));
}

// Covers saving to a given path, with the format chosen by the suffix, and saving through the
// dialog.
TEST(SaveFile, WritesByTheSuffixAndTakesTheName)
{
    add(new KEntityLine(0, 0, 10, 0));
    add(new KEntityLine(0, 0, 0, 10));
    add(new KEntityCircle(5, 5, 2, 0, false));
    add(new KEntityCircle(20, 5, 3, 0, false));
    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    // An empty path is refused without a warning and does not become the current name.
    EXPECT_FALSE(dispatch.saveFile(QString()));
    EXPECT_EQ(dispatch.currentfileName(), QString());

    for (const QString name : {QStringLiteral("out.dxf"), QStringLiteral("out.vkc")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = VarnokTest::workDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(dispatch.saveFile(path));
        EXPECT_EQ(dispatch.currentfileName(), path);
        // Reading back with a separate manager leaves the shared document as the source for the
        // next format.
        KDocumentManager reader;
        ASSERT_TRUE(reader.openFile(path));
        EXPECT_EQ(reader.allEntities().size(), 4);
    }
    EXPECT_EQ(warnings.count(), 0);

    const QString lost = VarnokTest::workDir() + QStringLiteral("/no/such/folder/x.vkc");
    EXPECT_FALSE(dispatch.saveFile(lost));
    // The name is taken even though the write failed, so the current name does not prove that a
    // file exists.
    EXPECT_EQ(dispatch.currentfileName(), lost);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings[0][0].toString(), warningText(lost));
    EXPECT_EQ(warnings[0][1].toInt(), 0);

    // The dialog form starts at the current name without its suffix.
    dispatch.setCurrentfileName(VarnokTest::workDir() + QStringLiteral("/job.vkc"));
    // The empty answer stands for a cancelled dialog. Its request is the first one recorded and is
    // checked below: "job.vkc" is offered as "job".
    dialogs.answerNextFile(QString());
    EXPECT_FALSE(dispatch.saveFile());
    dialogs.answerNextFile(VarnokTest::workDir() + QStringLiteral("/picked.vkc"));
    EXPECT_TRUE(dispatch.saveFile());
    EXPECT_TRUE(QFile::exists(VarnokTest::workDir() + QStringLiteral("/picked.vkc")));
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    const KInteraction::FileRequest request = dialogs.fileRequests()[0];
    EXPECT_EQ(request.mode, KInteraction::SaveFile);
    EXPECT_EQ(request.caption, QStringLiteral("保存文件"));
    EXPECT_EQ(request.directory, VarnokTest::workDir() + QStringLiteral("/job"));
    EXPECT_EQ(request.filter, QStringLiteral("VarnokCut files (*.vkc);;DXF files (*.dxf);;All files (*.vkc *.dxf)"));
}

// A drawing read from another format may be saved only as a job file, under a name that cannot hit
// the original. The bytes of the source are compared at the end to prove it.
TEST(SaveFile, ADrawingOfAnotherFormatIsNeverWrittenOver)
{
    // The suffix decides, in upper or lower case. An empty name is not foreign: a new drawing has
    // no source file that could be harmed.
    const struct
    {
        const char *name;
        bool foreign;
    } names[] = {
        {"a.dxf", true}, {"a.DWG", true}, {"a.gbr", true}, {"a.drl", true}, {"holes.txt", true},
        {"a.plt", true}, {"a.ai", true},  {"a.vkc", false}, {"a.VKS", false}, {"a.vkm", false}, {"", false},
    };
    for (const auto &n : names)
        EXPECT_EQ(KActionDispatch::isForeignDrawing(QString::fromUtf8(n.name)), n.foreign) << n.name;

    const QString drawing = writeDrawing(QStringLiteral("source.dxf"));
    QFile file(drawing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    ASSERT_TRUE(dispatch.openFile(drawing, false));

    // A cancel writes nothing; "新建" then keeps the drawing.
    dialogs.answerNextFile(QString());
    // The current name ends in .dxf, so a job name is asked for. An empty result means the
    // operator cancelled and nothing may be written.
    EXPECT_TRUE(dispatch.plainSaveName().isEmpty());
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextFile(QString());
    dispatch.newFile();
    EXPECT_GT(manager()->entitiesCount(), 0);
    EXPECT_EQ(dispatch.currentfileName(), drawing);
    ASSERT_EQ(dialogs.fileRequests().size(), 2);
    // Both ways to the dialog, the plain save and the save before a new file, make the same offer:
    // the source's name with the job suffix, and job files as the only choice.
    for (const KInteraction::FileRequest &r : dialogs.fileRequests()) {
        EXPECT_EQ(r.mode, KInteraction::SaveFile);
        EXPECT_EQ(r.caption, QStringLiteral("保存文件"));
        EXPECT_EQ(r.directory, VarnokTest::workDir() + QStringLiteral("/source.vkc"));
        EXPECT_EQ(r.filter, QStringLiteral("VarnokCut files (*.vkc)"));
    }

    // The picked name without a job suffix gets ".vkc"; the job reads back whole.
    const QString picked = VarnokTest::workDir() + QStringLiteral("/source.dxf");
    dialogs.answerNextFile(picked);
    // Even picking the source itself is harmless, because the suffix is added and not replaced:
    // "source.dxf" becomes "source.dxf.vkc".
    const QString name = dispatch.plainSaveName();
    EXPECT_EQ(name, picked + QStringLiteral(".vkc"));
    const int entities = manager()->entitiesCount();
    ASSERT_TRUE(dispatch.saveFile(name));
    KDocumentManager reader;
    ASSERT_TRUE(reader.openFile(name));
    EXPECT_EQ(reader.entitiesCount(), entities);
    // A job is saved under its own name without a question.
    EXPECT_EQ(dispatch.plainSaveName(), name);
    // Still three requests, so the call for the job's own name opened no dialog.
    EXPECT_EQ(dialogs.fileRequests().size(), 3);

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Starts from a modified drawing of three entities with one command on the undo stack. Every test
// answers the question of newFile in its own way and then checks for one of two outcomes, kept or
// cleared.
class NewFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        add(new KEntityLine(0, 0, 10, 0));
        add(new KEntityCircle(5, 5, 2, 0, false));
        // Pushed and not just added, so that the stack has something to lose and the drawing
        // counts as modified.
        dispatch.push(
            new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 5, 10, 5))}, QStringLiteral("x")));
        // Taken after the push, so the list includes the pushed line.
        before = manager()->allEntities();
    }

    // Kept means the same entities in the same order, the undo step still there and the name as
    // given.
    void expectKept(const QString &name)
    {
        EXPECT_EQ(manager()->allEntities(), before);
        EXPECT_EQ(stack()->count(), 1);
        EXPECT_EQ(dispatch.currentfileName(), name);
    }

    // Cleared also resets the name to the default in the current folder, so a later save cannot
    // land in the old file.
    void expectCleared()
    {
        EXPECT_EQ(manager()->entitiesCount(), 0);
        EXPECT_EQ(stack()->count(), 0);
        EXPECT_EQ(dispatch.currentfileName(), QDir::currentPath() + QStringLiteral("/default.vkc"));
    }

    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    QList<KEntityHandle> before;
};

TEST_F(NewFile, CancelChangesNothing)
{
    dispatch.setCurrentfileName(QStringLiteral("/jobs/a.vkc"));
    dialogs.answerNextMessage(QMessageBox::Cancel);
    dispatch.newFile();
    expectKept(QStringLiteral("/jobs/a.vkc"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest asked = dialogs.messages()[0];
    EXPECT_EQ(asked.text, QStringLiteral("要保存当前文档吗 "));
    EXPECT_EQ(asked.title, QString());
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel is the default button, so confirming the dialog without reading it loses nothing.
    EXPECT_EQ(asked.defaultButton, QMessageBox::Cancel);
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
}

TEST_F(NewFile, NoClearsAndShowsTheCutRange)
{
    KDeviceConfig *config = KDeviceConfig::instance();
    // The centre of this range is (300, 200), which the view has to show in its middle after the
    // clearing.
    config->setCutRangeLeft(0);
    config->setCutRangeRight(600);
    config->setCutRangeTop(400);
    config->setCutRangeBottom(0);
    KDrawingView *view = KDrawingView::instance();
    view->setWidth(800);
    view->setHeight(600);
    // Puts the view far away from the range first, so the centre found below cannot be there by
    // chance.
    view->setFactor(3);
    view->setOffset(QPointF(-1000, 1000));
    dispatch.setCurrentfileName(QStringLiteral("/jobs/a.vkc"));
    dialogs.answerNextMessage(QMessageBox::No);
    dispatch.newFile();
    // Without a save the drawing goes all the same, as "No" asks for.
    expectCleared();
    // The canvas maps (x, y) to (factor x + offset.x, offset.y - factor y).
    const QPointF centre((400 - view->offset().x()) / view->factor(), (view->offset().y() - 300) / view->factor());
    EXPECT_NEAR(centre.x(), 300, 1e-9);
    EXPECT_NEAR(centre.y(), 200, 1e-9);
    EXPECT_TRUE(dialogs.fileRequests().isEmpty());
}

TEST_F(NewFile, YesSavesUnderTheNameThenClears)
{
    const QString path = VarnokTest::workDir() + QStringLiteral("/named.vkc");
    dispatch.setCurrentfileName(path);
    dialogs.answerNextMessage(QMessageBox::Yes);
    dispatch.newFile();
    expectCleared();
    // The file holds all three entities, so it was written before the document was emptied.
    KDocumentManager reader;
    ASSERT_TRUE(reader.openFile(path));
    EXPECT_EQ(reader.allEntities().size(), 3);
}

// No name is set, so "Yes" leads to the save dialog. The first half cancels it and keeps
// everything; the second picks a file on the same drawing and gets the clearing.
TEST_F(NewFile, YesWithoutANameAsksAndACancelKeepsTheDrawing)
{
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextFile(QString());
    dispatch.newFile();
    expectKept(QString());
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests()[0].caption, QStringLiteral("保存文件"));

    const QString picked = VarnokTest::workDir() + QStringLiteral("/picked.vkc");
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextFile(picked);
    dispatch.newFile();
    expectCleared();
    EXPECT_TRUE(QFile::exists(picked));
}

// "Yes" is a request to save, so when the write fails the drawing must not be cleared. One warning
// names the path, which stays the current name.
TEST_F(NewFile, AFailedSaveKeepsTheDrawing)
{
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    const QString lost = VarnokTest::workDir() + QStringLiteral("/no/such/folder/x.vkc");
    dispatch.setCurrentfileName(lost);
    dialogs.answerNextMessage(QMessageBox::Yes);
    dispatch.newFile();
    expectKept(lost);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings[0][0].toString(), warningText(lost));
}

TEST(ImportImage, ThePictureAtItsNaturalSizeInOneStep)
{
    // 300 by 150 pixels at 300 dots per inch are 1 by 0.5 inch, 25.4 by 12.7 mm. Centred on the
    // origin this gives x from -12.7 to 12.7 and y from -6.35 to 6.35.
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    // The image stores whole dots per metre, 11811 here, so the size comes out a few
    // hundred-thousandths of a millimetre off. The tolerance of 1e-3 in the box checks allows for
    // that.
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QString png = VarnokTest::workDir() + QStringLiteral("/picture.png");
    ASSERT_TRUE(picture.save(png));
    // Has a picture's suffix but no picture in it. The import still pushes an entity for it, with
    // an empty box at the origin.
    const QString text = VarnokTest::writeFile(QStringLiteral("words.png"), "not a picture");

    KActionDispatch dispatch;
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(QString());
    dispatch.importImage();
    // The dialog was cancelled, so nothing may reach the undo stack.
    EXPECT_EQ(stack()->count(), 0);
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    EXPECT_EQ(dialogs.fileRequests()[0].caption, QStringLiteral("打开文件"));
    EXPECT_EQ(dialogs.fileRequests()[0].filter, QStringLiteral("All files (*.jpg *.png *.bmp *.webp);;"));

    struct Case
    {
        QString path;
        QRectF box;
    };
    for (const Case &c : {Case{png, QRectF(QPointF(-12.7, -6.35), QPointF(12.7, 6.35))}, Case{text, QRectF()}}) {
        SCOPED_TRACE(c.path.toStdString());
        // Taken anew for each case, since the command of the case before is still on the stack. It
        // is also the index of the command about to be pushed.
        const int steps = stack()->count();
        dialogs.answerNextFile(c.path);
        dispatch.importImage();
        ASSERT_EQ(stack()->count(), steps + 1);
        EXPECT_EQ(stack()->text(steps), QStringLiteral("编辑"));
        EXPECT_TRUE(lastCommand()->oldList().isEmpty());
        ASSERT_EQ(lastCommand()->newList().size(), 1);
        const KEntityHandle e = lastCommand()->newList()[0];
        ASSERT_EQ(e->type(), int(KEntity::Image));
        const KEntityImage::Record &record = static_cast<const KEntityImage *>(e.data())->record();
        EXPECT_EQ(record.fileName, c.path);
        EXPECT_TRUE(record.transform.isIdentity());
        // QRectF calls its smaller y the top, while y points upwards in the drawing. That is why
        // top is compared with minY and bottom with maxY.
        EXPECT_NEAR(e->minX(), c.box.left(), 1e-3);
        EXPECT_NEAR(e->maxX(), c.box.right(), 1e-3);
        EXPECT_NEAR(e->minY(), c.box.top(), 1e-3);
        EXPECT_NEAR(e->maxY(), c.box.bottom(), 1e-3);
        EXPECT_TRUE(manager()->allEntities().contains(e));
    }
}
