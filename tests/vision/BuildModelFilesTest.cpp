/*
 * Drives the model window through saving and reopening model files, and checks the three places a
 * save touches: the .hdb file in the vision folder, the contour kept by the contour view, and the
 * model's table in "ModelData.db". A test opens a window on a drawn or rendered picture, frames an
 * area, builds contours, queues the answers to the coming dialogs and then saves. Reopening takes
 * a new window, so what it shows comes from the stored data. The work folder and the "Source"
 * connection are fresh for each test, while the contour view and its database last as long as the
 * process.
 */
#include "tools/cardsim/CardSimScene.h"
#include "vision/BuildModel.h"
#include "vision/FreeRectangle.h"
#include "vision/KAdapterHSFinder.h"
#include "vision/KContourView.h"
#include "vision/Marker.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "HSTestKit.h"
#include "VarnokTest.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace HSDrawing;

namespace {

// Eight discs of different sizes inside (100, 100) to (1100, 800).
QImage shapes()
{
    // The centres stand in two rows of four, x from 200 to 920 and y 260 or 580. The sizes run
    // from 30 to 100 in steps of 10, so the contours differ clearly in length and sorting them
    // gives one order.
    QImage image = blank(1280, 960, 20);
    for (int i = 0; i < 8; ++i)
        disc(image, 200 + (i % 4) * 240, 260 + (i / 4) * 320, 30 + 10 * i, 230);
    return image;
}

// Sets up the folders and owns the window under test. The folder is declared before the window, so
// it is destroyed after it. Dialog answers must be queued before the call that asks, because the
// dialog is answered from inside that call.
struct ModelFiles : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(folder.vision()));
        // The contour view is the process's one and keeps the database it
        // opened first: in a folder that lives as long as the process.
        static const bool contours = [] {
            // The lambda runs once per process, and later tests reuse its result. The working
            // directory moves only for the opening of the database and is then put back, so that
            // the test's own folder is current again.
            const QString work = VarnokTest::rootDir() + QStringLiteral("/model-files-contours/data");
            QDir().mkpath(work);
            const QString saved = QDir::currentPath();
            QDir::setCurrent(work);
            KContourView::instance()->openDatabase();
            return QDir::setCurrent(saved);
        }();
        ASSERT_TRUE(contours);
    }
    void TearDown() override
    {
        // The window goes first, so that nothing of it still uses the connection when that is
        // closed and removed.
        window.reset();
        // Each test its own "ModelData.db".
        QSqlDatabase::database(QStringLiteral("Source"), false).close();
        // Qt wants no live copy of a connection when it is removed. The handle in the statement
        // above is a temporary and is already gone here.
        QSqlDatabase::removeDatabase(QStringLiteral("Source"));
    }
    // Replaces the window of an earlier call. The new window is constructed before reset deletes
    // the old one, so both exist for a moment.
    BuildModel &open(const QImage &image = shapes())
    {
        window.reset(new BuildModel(image));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    void build()
    {
        // The rectangle is in the frame's own coordinates and the position shifts it, so the
        // framed area runs from (100, 100) to (1100, 800). The field is written directly, hence
        // the updateItems call afterwards.
        window->frame()->rect = QRectF(0, 0, 1000, 700);
        window->frame()->setPos(100, 100);
        window->frame()->updateItems();
        window->startBuild();
        ASSERT_TRUE(window->hasContours());
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : dialogs.messages())
            texts << m.text;
        return texts;
    }
    QString visionFile(const QString &name) const { return folder.vision() + QStringLiteral("/") + name; }
    // Rows of the model's table: CIndex, PCount, Exist.
    QList<QList<int>> table(const QString &name) const
    {
        QList<QList<int>> rows;
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("Source")));
        // A quote inside an SQL identifier is doubled, so the name a"b is queried as "a""b".
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // A failed query is reported but does not stop the test; the caller then gets an empty
        // list.
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT CIndex, PCount, Exist FROM \"%1\" ORDER BY CIndex").arg(quoted)))
            << query.lastError().text().toStdString();
        while (query.next())
            rows << QList<int>{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toInt()};
        return rows;
    }

    AdapterWorkFolder folder;
    VarnokTest::ScriptedDialogs dialogs;
    std::unique_ptr<BuildModel> window;
};

// A failed assertion leaves only this helper: the failure is recorded and the calling test goes
// on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST_F(ModelFiles, FileBoxOffersOnlyModelFiles)
{
    for (const char *name : {"Circle.hdb", "Cross.hdb", "partA.hdb", "notes.txt"})
        touch(visionFile(QString::fromLatin1(name)));
    // A folder with a model file's name must not be offered either. Of the five entries only
    // partA.hdb passes: two .hdb files are held back by name, and notes.txt has the wrong ending.
    ASSERT_TRUE(QDir().mkpath(visionFile(QStringLiteral("x.hdb"))));
    open();
    EXPECT_EQ(window->modelFiles(), QStringList{QStringLiteral("partA.hdb")});
    QComboBox *box = window->modelFileBox();
    ASSERT_EQ(box->count(), 1);
    EXPECT_EQ(box->itemText(0), QStringLiteral("partA.hdb"));
    QPushButton *save = window->findChild<QPushButton *>(QStringLiteral("button_save"));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), QStringLiteral("保存"));
    EXPECT_EQ(save->geometry(), QRect(80, 0, 80, 25));
    // The box's geometry is relative to the window and the window's is relative to the screen, so
    // the box is shifted by the window's corner before the two are compared.
    EXPECT_TRUE(window->geometry().contains(box->geometry().translated(window->geometry().topLeft())));
    EXPECT_FALSE(box->geometry().intersects(window->findChild<QLineEdit *>("edit_modelName")->geometry()));
    const QMetaObject *meta = window->metaObject();
    // The meta-object lists a class's signals before its slots, and methodOffset skips the
    // inherited ones. Index 11 is therefore the first slot only while the class has exactly eleven
    // signals; adding a signal shifts it.
    EXPECT_EQ(QByteArray(meta->method(meta->methodOffset() + 11).name()), QByteArray("saveModel"))
        << "the first slot after the eleven signals";
}

TEST_F(ModelFiles, SaveAndReopen)
{
    open();
    build();
    // Copied before the save, because this window is replaced further down and the copies are what
    // the stored data is compared with.
    const QVector<QPolygonF> built = window->contourPolygons();
    const QPointF origin = window->originPoint();
    dialogs.answerNextText(QStringLiteral("partA"));
    window->saveModel();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("partA.hdb"))).isFile());

    const QPolygon stored = KContourView::instance()->readContour(QStringLiteral("partA"));
    int total = 0;
    for (const QPolygonF &c : built)
        total += c.size();
    // The contours are stored end to end as one polygon with the origin as one extra point.
    ASSERT_EQ(stored.size(), total + 1);
    const QRect box = stored.boundingRect();
    EXPECT_EQ(box.topLeft(), QPoint(0, 0));
    // The stored points are shifted so that their bounding box starts at (0, 0). A difference of
    // two points does not change under a shift, so it can be compared with the unshifted contour.
    EXPECT_EQ(stored.first() - stored.last(), built.first().first().toPoint() - origin.toPoint())
        << "the origin last, shifted with the points";

    const QList<QList<int>> rows = table(QStringLiteral("partA"));
    ASSERT_EQ(rows.size(), built.size());
    // Rows run against the order of the contours: with five contours, row 0 holds the point count
    // of contour 4 and row 4 that of contour 0. Exist is 1 for each row of a new model.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows.at(i), (QList<int>{i, int(built.at(built.size() - 1 - i).size()), 1}));

    // The next window offers the file and opens it.
    open();
    ASSERT_EQ(window->modelFiles(), QStringList{QStringLiteral("partA.hdb")});
    const QPointF before = window->originPoint();
    window->modelFileBox()->setCurrentIndex(0);
    // Qt emits textActivated only when the user picks an entry, not for setCurrentIndex, so the
    // test emits it itself.
    emit window->modelFileBox()->textActivated(QStringLiteral("partA.hdb"));
    EXPECT_EQ(window->modelName(), QStringLiteral("partA"));
    EXPECT_EQ(window->findChild<QLineEdit *>("edit_modelName")->text(), QStringLiteral("partA"));
    EXPECT_FALSE(window->findChild<QLineEdit *>("edit_modelName")->isEnabled());
    EXPECT_TRUE(window->fromOutside());
    EXPECT_EQ(window->mode(), 1);
    ASSERT_EQ(window->contourPolygons().size(), built.size());
    for (int i = 0; i < built.size(); ++i)
        EXPECT_EQ(window->contourPolygons().at(i).size(), built.at(i).size()) << i;
    EXPECT_EQ(window->contourList()->count(), built.size());
    // The list is 25 high per row, so five contours give 125.
    EXPECT_EQ(window->contourList()->height(), int(built.size()) * 25);
    EXPECT_EQ(window->existingCounts().size(), built.size());
    EXPECT_TRUE(window->originMarker()->isVisible());
    EXPECT_NEAR(window->originMarker()->pos().x(), origin.x(), 1e-3);
    EXPECT_NEAR(window->originMarker()->pos().y(), origin.y(), 1e-3);
    // Opening a file moves only the marker to the stored origin; originPoint() keeps the value it
    // had before.
    EXPECT_EQ(window->originPoint(), before);
    EXPECT_EQ(window->frame()->pos(), QPointF(100, 100)) << "the frame on the stored area";
    EXPECT_EQ(window->frame()->rect.size(), QSizeF(1000, 700));
    EXPECT_EQ(window->modelImage().size(), QSize(1280, 960));
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(", ").toStdString();
}

TEST_F(ModelFiles, SaveRefusals)
{
    open();
    // Without contours the save ends at the message and never gets to ask for a name.
    window->saveModel();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("No Contours!")});
    EXPECT_TRUE(dialogs.textRequests().isEmpty());

    build();
    window->saveModel(); // the name question cancelled
    EXPECT_TRUE(window->isVisible());
    // Cancelling the name leaves both the window and the folder as they were.
    EXPECT_TRUE(QDir(folder.vision()).entryList({QStringLiteral("*.hdb")}).isEmpty());

    // A refused overwrite.
    ASSERT_TRUE(KContourView::instance()->saveContour(QPolygon(QVector<QPoint>{QPoint(0, 0), QPoint(1, 1)}), QStringLiteral("taken")));
    dialogs.answerNextText(QStringLiteral("taken"));
    // Only a contour is stored under "taken", with no model file, and that alone brings up the
    // overwrite question. Cancelling must also keep the file from being written.
    dialogs.answerNextMessage(QMessageBox::Cancel);
    window->saveModel();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(visionFile(QStringLiteral("taken.hdb"))));

    // Line search: a frame centre 10 above the model origin is +10 up.
    window->startFinder(true);
    HSModel *model = window->locator()->GetModel(0);
    const QPointF o(model->GetOriginPositionX(), model->GetOriginPositionY());
    window->frame()->rect = QRectF(0, 0, 300, 200);
    window->frame()->updateItems();
    // The frame is 300 by 200, so its centre is its position plus (150, 100), here (o.x, o.y -
    // 10). Picture y runs down, so this is 10 above the origin and is stored as (0, +10).
    window->frame()->setPos(o.x() - 150, o.y() - 10 - 100);
    dialogs.answerNextText(QStringLiteral("lineA"));
    window->saveModel();
    const QPointF tool = KAdapterHSFinder::instance()->lineToolCentre();
    EXPECT_NEAR(tool.x(), 0, 1e-3);
    EXPECT_NEAR(tool.y(), 10, 1e-3);
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("lineA.hdb"))).isFile());
}

// Pictures of the simulated machine's table (tools/simprofile's scene, the
// camera at Z 0 as after homing): framed bare, the grain still builds
// contours, and saving first asks whether to keep a model without a clear
// outline; "否" stores nothing, "是" goes on to the name. A mark of the
// scene saves without the question.
TEST_F(ModelFiles, ABareTablesModelAsksBeforeItIsSaved)
{
    CardSimScene scene;
    QString error;
    ASSERT_TRUE(scene.loadFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json"), &error))
        << error.toStdString();
    const QString question = QStringLiteral("框选区域内没有清晰的轮廓，模型可能识别不到，是否仍然保存？");
    const auto framed = [&](const QPointF &at) {
        open(scene.render(0, at, 0.0, 1).convertToFormat(QImage::Format_Grayscale8));
        window->frame()->rect = QRectF(0, 0, 200, 200);
        // A 200 by 200 frame at (540, 380) is centred on (640, 480), the middle of a 1280 by 960
        // picture, where the scene point asked for is expected.
        window->frame()->setPos(540, 380);
        window->frame()->updateItems();
        window->startBuild();
    };

    framed(QPointF(30, 50));
    ASSERT_TRUE(window->hasContours()) << "the grain builds contours";
    dialogs.answerNextMessage(QMessageBox::No);
    window->saveModel();
    // The lack of a clear outline is asked about before the name, so a "No" ends the save with no
    // text request.
    ASSERT_EQ(messageTexts(), QStringList{question});
    EXPECT_EQ(dialogs.messages().last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(dialogs.textRequests().isEmpty()) << "no name asked";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QDir(folder.vision()).entryList({QStringLiteral("*.hdb")}).isEmpty());
    // The same window is saved again: its contours survived the refusal. This time both answers
    // are needed, first the message and then the name.
    dialogs.answerNextMessage(QMessageBox::Yes);
    dialogs.answerNextText(QStringLiteral("grain"));
    window->saveModel();
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("grain.hdb"))).isFile());

    // The 0.5 mm circle at (298, 199), blurred as the camera sees it at Z 0.
    const int asked = dialogs.messages().size();
    framed(QPointF(298, 199));
    ASSERT_TRUE(window->hasContours());
    dialogs.answerNextText(QStringLiteral("circle"));
    window->saveModel();
    // The dialog record covers the whole test and already holds the two earlier questions, so the
    // count is compared with the one taken before this save.
    EXPECT_EQ(dialogs.messages().size(), asked);
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("circle.hdb"))).isFile());
}

TEST_F(ModelFiles, SaveWithoutItsModelFileKeepsTheWindow)
{
    open();
    build();
    // The model file cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(visionFile(QStringLiteral("ro.hdb"))));
    dialogs.answerNextText(QStringLiteral("ro"));
    window->saveModel();
    // Removed before the checks, so that a file found later could only come from the save, and so
    // that the second save has the name free.
    ASSERT_TRUE(QDir(visionFile(QStringLiteral("ro.hdb"))).removeRecursively());
    EXPECT_EQ(messageTexts().last(), QStringLiteral("模型文件保存失败"));
    EXPECT_EQ(dialogs.messages().last().title, QString());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(visionFile(QStringLiteral("ro.hdb"))));
    // A second save goes through.
    dialogs.answerNextText(QStringLiteral("ro"));
    // The failed save had already stored the contour under this name, which is why the second one
    // meets the overwrite question.
    dialogs.answerNextMessage(QMessageBox::Ok); // overwrite the stored contour
    window->saveModel();
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("ro.hdb"))).isFile());
    EXPECT_FALSE(window->isVisible());
}

// A file of twelve edge paths: a rebuild looks at the first ten and lists
// the five longest, removing none from the model.
TEST_F(ModelFiles, RebuildFromAFileOfTwelvePaths)
{
    // Twelve discs in three rows of four, with sizes from 20 to 108 in steps of 8, all inside the
    // area (40, 40) to (1240, 920) handed to the kit below.
    QImage image = blank(1280, 960, 20);
    for (int i = 0; i < 12; ++i)
        disc(image, 160 + (i % 4) * 300, 160 + (i / 4) * 300, 20 + 8 * i, 230);
    HSTestKit kit;
    HSModel *written = kit.model(image, 40, 40, 1240, 920, 640, 480, 4);
    ASSERT_EQ(written->GetSceneOutline()->GetEdgePathCount(), 12);
    // The name is given without its ending and the file is loaded below as "twelve.hdb", so the
    // save adds the ending.
    ASSERT_TRUE(kit.locator.SaveModelDatabase(visionFile(QStringLiteral("twelve")), true));

    HSDatabase file;
    ASSERT_TRUE(file.Load(visionFile(QStringLiteral("twelve.hdb"))));
    HSScene *paths = file.GetView(0)->GetScene(0);
    ASSERT_EQ(paths->GetEdgePathCount(), 12);
    QVector<std::pair<double, int>> firstTen;
    // The expected list is worked out from the file itself. An edge path's point count is its last
    // edgel index minus its first plus 1, as both ends belong to it.
    for (int i = 0; i < 10; ++i)
        firstTen.push_back({paths->GetEdgePathPerimeter(i),
                            paths->GetEdgePathLastEdgelIndex(i) - paths->GetEdgePathFirstEdgelIndex(i) + 1});
    // Pairs compare by perimeter first, so the five longest paths come to the front. Their point
    // counts are then sorted upwards, the order in which the window keeps its contours.
    std::sort(firstTen.begin(), firstTen.end(), std::greater<>());
    QList<int> expected;
    for (int i = 0; i < 5; ++i)
        expected << firstTen.at(i).second;
    std::sort(expected.begin(), expected.end());

    open();
    window->openModelFile(QStringLiteral("twelve.hdb"));
    // Opening shows all twelve paths; the limits of ten and five apply only to the rebuild.
    ASSERT_EQ(window->contourPolygons().size(), 12);
    EXPECT_EQ(window->contourList()->height(), 25) << "no table for the file";
    window->startBuild();
    QList<int> listed;
    for (const QPolygonF &c : window->contourPolygons())
        listed << c.size();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(window->locator()->GetModel(0)->GetModelEdgePathCount(), 12);
}

TEST_F(ModelFiles, OpenFailures)
{
    {
        // The inner block closes the file, so its bytes are on disk before the window reads it.
        QFile bad(visionFile(QStringLiteral("bad.hdb")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("VKHS\x01 not a model");
    }
    VarnokTest::MessageCapture log;
    open();
    window->openModelFile(QStringLiteral("bad.hdb"));
    EXPECT_TRUE(log.contains(QStringLiteral("Load Model Database File Failed!")));
    EXPECT_TRUE(window->contourPolygons().isEmpty());
    EXPECT_EQ(window->contourList()->count(), 0);
    // The window counts as opened from outside even though loading failed and it shows no
    // contours.
    EXPECT_TRUE(window->fromOutside());

    // A good file, then the broken one, then a build from the file: the
    // picture is the window's own.
    open();
    build();
    dialogs.answerNextText(QStringLiteral("good"));
    window->saveModel();
    open();
    window->openModelFile(QStringLiteral("good.hdb"));
    ASSERT_FALSE(window->contourPolygons().isEmpty());
    // The failing file comes second on purpose: the build below must not depend on anything the
    // good file left behind.
    window->openModelFile(QStringLiteral("bad.hdb"));
    window->startBuild();
    EXPECT_EQ(window->modelImage().size(), QSize(1280, 960));
    EXPECT_FALSE(window->contourPolygons().isEmpty()) << "rebuilt from the window's copy";

    // The same model in a database named "Other": silently not opened.
    QFile good(visionFile(QStringLiteral("good.hdb")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    // The literals are split because a hex escape takes in all hex digits that follow: unsplit,
    // the "da" of "database" would become part of the first escape.
    const QByteArray named = QByteArray("\x68" "database" "\x65" "Model");
    // Exactly one match makes the replacement unambiguous. "Other" is as long as "Model", so no
    // length or position in the file changes.
    ASSERT_EQ(bytes.count(named), 1);
    bytes.replace(named, QByteArray("\x68" "database" "\x65" "Other"));
    QFile other(visionFile(QStringLiteral("other.hdb")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(bytes);
    other.close();
    log.clear();
    const int shown = dialogs.messages().size();
    open();
    window->openModelFile(QStringLiteral("other.hdb"));
    EXPECT_TRUE(window->contourPolygons().isEmpty());
    EXPECT_EQ(window->contourList()->count(), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Failed")));
    // Nothing is logged as failed and no dialog appears: the window simply stays empty.
    EXPECT_EQ(dialogs.messages().size(), shown);
}

TEST_F(ModelFiles, ModelDatabaseAFolder)
{
    // A folder in the database's place makes opening it fail, while the model files beside it can
    // still be written.
    ASSERT_TRUE(QDir().mkpath(visionFile(QStringLiteral("ModelData.db"))));
    VarnokTest::MessageCapture log;
    open();
    EXPECT_TRUE(log.contains(QStringLiteral("Open db failed!")));
    build();
    dialogs.answerNextText(QStringLiteral("nodb"));
    window->saveModel();
    // The model file does not depend on the table, so saving and reopening work without a
    // database.
    EXPECT_TRUE(QFileInfo(visionFile(QStringLiteral("nodb.hdb"))).isFile());
    open();
    window->openModelFile(QStringLiteral("nodb.hdb"));
    EXPECT_FALSE(window->contourPolygons().isEmpty());
    EXPECT_EQ(window->contourList()->height(), 25) << "no table: one row";
}

TEST_F(ModelFiles, QuotedTableNames)
{
    open();
    build();
    window->setModelName(QStringLiteral("a\"b"));
    window->createTableAddData();
    const int n = window->contourPolygons().size();
    ASSERT_EQ(table(QStringLiteral("a\"b")).size(), n);
    window->createTableAddData(); // rewritten, not doubled
    ASSERT_EQ(table(QStringLiteral("a\"b")).size(), n);
    // The table is found by name with or without the .hdb ending; the second load further down
    // leaves it off.
    window->loadModelTable(QStringLiteral("a\"b.hdb"));
    EXPECT_EQ(window->modelName(), QStringLiteral("a\"b"));
    EXPECT_EQ(window->existingCounts().size(), n);
    // updateTable marks the rows of checkedRows deleted.
    window->contourList()->item(1)->setCheckState(Qt::Checked);
    ASSERT_EQ(window->checkedRowList(), QList<int>{1});
    window->updateTable();
    // Deleting clears Exist and keeps the row, so the other rows keep their CIndex.
    EXPECT_EQ(table(QStringLiteral("a\"b")).at(1).at(2), 0);
    window->loadModelTable(QStringLiteral("a\"b"));
    // The counts leave out the row marked deleted, while that row still appears in the checked
    // list.
    EXPECT_EQ(window->existingCounts().size(), n - 1);
    EXPECT_EQ(window->checkedRowList().size(), 1);
}

} // namespace
