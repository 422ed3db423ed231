/*
 * Checks how contour models are stored, listed, selected, removed and painted, by driving a
 * KContourView and comparing what it reports with the rows, files and pixels it leaves behind. The
 * fixture switches the process to a new working folder, open() builds the view there, and models()
 * and contourRows() show what reached the two tables. Dialog answers are queued before the call
 * that asks for them, and signal spies and log captures are set up before the call they watch.
 * Failures are provoked from outside the view, by a folder in the database's place, a trigger or a
 * held read lock. The last test does without the fixture and looks only at the shared instance.
 */
#include "vision/KContourView.h"
#include "vision/ModelName.h"

#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

// Each test opens a contour view of its own on a fresh working folder with the
// vision folder "../vision" beside it, and reads "VarnokVision.db" back through a
// connection of its own.
namespace {

// One row of the contour table. The equality operator lets whole lists be compared, so a wrong
// name, coordinate, order or row count each fails the same check.
struct Point
{
    QString name;
    int x;
    int y;
    bool operator==(const Point &o) const { return name == o.name && x == o.x && y == o.y; }
};

class ContourViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter lives as long as the process, so the first test works in contour-1, the next
        // in contour-2, and none finds a database left by another.
        static int serial = 0;
        m_saved = QDir::currentPath();
        m_root = VarnokTest::rootDir() + QStringLiteral("/contour-%1").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/work")));
        // The view finds its database and the vision folder relative to the current directory, so
        // this must happen before open().
        ASSERT_TRUE(QDir::setCurrent(m_root + QStringLiteral("/work")));
    }

    void TearDown() override
    {
        // The view goes first, while its folder is still the current one. The second argument
        // false fetches the peer connection without opening it again, and that temporary handle is
        // gone before removeDatabase(), which warns about a connection still in use.
        m_view.reset();
        if (!m_peerName.isEmpty()) {
            QSqlDatabase::database(m_peerName, false).close();
            QSqlDatabase::removeDatabase(m_peerName);
        }
        QDir::setCurrent(m_saved);
    }

    KContourView &open()
    {
        // The new view is constructed before the assignment destroys the old one, and the database
        // is opened only after that. A reference from an earlier open() is dangling from here on.
        m_view = std::make_unique<KContourView>();
        m_view->openDatabase();
        return *m_view;
    }

    // The test's own connection to the view's "VarnokVision.db".
    QSqlDatabase peer()
    {
        // The connection is made at first use, because SQLite would create a missing file on
        // opening it. The fixture's address in the name keeps it apart from the default connection
        // and the view's own.
        if (m_peerName.isEmpty()) {
            m_peerName = QStringLiteral("contour-peer-%1").arg(quintptr(this));
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_peerName);
            db.setDatabaseName(m_root + QStringLiteral("/work/VarnokVision.db"));
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        }
        return QSqlDatabase::database(m_peerName);
    }

    void peerExec(const QString &sql)
    {
        QSqlQuery query(peer());
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }

    QStringList models()
    {
        QStringList names;
        QSqlQuery query(peer());
        // SQL promises no order without the clause. Ordering by rowid gives insertion order, which
        // is how the tests see that a replaced model moved to the end.
        EXPECT_TRUE(query.exec(QStringLiteral("select name from model order by rowid")));
        while (query.next())
            names << query.value(0).toString();
        return names;
    }

    QList<Point> contourRows()
    {
        QList<Point> rows;
        QSqlQuery query(peer());
        EXPECT_TRUE(query.exec(QStringLiteral("select name, x, y from contour order by rowid")));
        while (query.next())
            rows.append({query.value(0).toString(), query.value(1).toInt(), query.value(2).toInt()});
        return rows;
    }

    // Builds the rows a stored polygon should give, one for each point in polygon order, for
    // comparison with contourRows().
    static QList<Point> rowsOf(const QString &name, const QPolygon &points)
    {
        QList<Point> rows;
        for (const QPoint &p : points)
            rows.append({name, p.x(), p.y()});
        return rows;
    }

    QString visionFile(const QString &name) const { return m_root + QStringLiteral("/vision/") + name; }
    QString rootFile(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    QString m_root;

private:
    QString m_saved;
    QString m_peerName;
    std::unique_ptr<KContourView> m_view;
};

// Neither polygon is sorted by x or y, so a read that lost the point order would show. The lengths
// differ as well: overwriting five points with two exposes any old row left over.
const QPolygon kFive(QVector<QPoint>{QPoint(0, 0), QPoint(10, 0), QPoint(10, 5), QPoint(0, 5), QPoint(5, 2)});
const QPolygon kTwo(QVector<QPoint>{QPoint(3, 4), QPoint(1, 1)});

bool touch(const QString &path)
{
    // The result is not checked here, since a folder that could not be made lets the open below
    // fail and the function return false.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

TEST_F(ContourViewTest, SaveAsksTheNameAndStoresTheModelInPointOrder)
{
    KContourView &view = open();
    EXPECT_TRUE(QFileInfo(m_root + QStringLiteral("/vision")).isDir());
    EXPECT_TRUE(view.contourNames().isEmpty());
    EXPECT_EQ(view.currentName(), QString());

    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextText(QStringLiteral("partA"));
    // Both spies start after open(), so they count only what the save emits.
    QSignalSpy names(&view, &KContourView::contourNamesChanged);
    QSignalSpy current(&view, &KContourView::currentNameChanged);
    EXPECT_TRUE(view.saveModel(kFive, QStringLiteral("custom1")));

    ASSERT_EQ(dialogs.textRequests().size(), 1);
    EXPECT_EQ(dialogs.textRequests().at(0).title, QString());
    EXPECT_EQ(dialogs.textRequests().at(0).label, QStringLiteral("模型名称"));
    // The second argument of saveModel() is just the suggestion shown in the question. The answer
    // partA is what gets stored, as the checks below show.
    EXPECT_EQ(dialogs.textRequests().at(0).text, QStringLiteral("custom1"));
    EXPECT_TRUE(dialogs.messages().isEmpty()); // a new name is not questioned

    EXPECT_EQ(models(), QStringList{QStringLiteral("partA")});
    EXPECT_EQ(contourRows(), rowsOf(QStringLiteral("partA"), kFive));
    EXPECT_EQ(view.readContour(QStringLiteral("partA")), kFive);
    EXPECT_TRUE(view.readContour(QStringLiteral("partB")).isEmpty());
    EXPECT_EQ(view.contourNames(), QStringList{QStringLiteral("partA")});
    EXPECT_EQ(view.currentName(), QStringLiteral("partA"));
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(current.count(), 1);
}

// Saving under a listed name asks first; Ok replaces every point and moves
// the name to the end, while a refusal, a cancelled or an empty name change
// nothing at all.
TEST_F(ContourViewTest, SavingUnderAnExistingNameAsksAndReplacesAllPoints)
{
    KContourView &view = open();
    ASSERT_TRUE(view.saveContour(kFive, QStringLiteral("partA")));
    ASSERT_TRUE(view.saveContour(kTwo, QStringLiteral("partB")));
    // Seven rows, five of partA and then two of partB. Each refusal must leave exactly these.
    const QList<Point> before = contourRows();

    // One way to turn a save down, with the answer to the name question and whether the overwrite
    // question must then appear.
    struct Case
    {
        const char *what;
        QString name;
        bool overwriteAsked;
    };
    const Case refusals[] = {
        {"overwrite cancelled", QStringLiteral("partA"), true},
        {"name question cancelled", QString(), false},
        {"empty name", QStringLiteral(""), false},
    };
    for (const Case &c : refusals) {
        // New dialogs for each case, so the message count starts at zero.
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextText(c.name);
        // Queued in all three cases but used only in the first. The other two must end at the name
        // question, which the count of zero messages proves.
        dialogs.answerNextMessage(QMessageBox::Cancel);
        EXPECT_FALSE(view.saveModel(kTwo, QStringLiteral("custom1"))) << c.what;
        EXPECT_EQ(dialogs.messages().size(), c.overwriteAsked ? 1 : 0) << c.what;
        EXPECT_EQ(contourRows(), before) << c.what;
        EXPECT_EQ(models(), QStringList({QStringLiteral("partA"), QStringLiteral("partB")})) << c.what;
        EXPECT_EQ(view.contourNames(), QStringList({QStringLiteral("partA"), QStringLiteral("partB")})) << c.what;
        // Saving selects the stored model, so partB is current from the second save and a refused
        // save must not move the selection.
        EXPECT_EQ(view.currentName(), QStringLiteral("partB")) << c.what;
    }

    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextText(QStringLiteral("partA"));
    dialogs.answerNextMessage(QMessageBox::Ok);
    EXPECT_TRUE(view.saveModel(kTwo, QStringLiteral("custom1")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest asked = dialogs.messages().at(0);
    EXPECT_EQ(asked.title, QString());
    EXPECT_EQ(asked.text, QStringLiteral("将覆盖已经存在该名字的模型哦 "));
    EXPECT_EQ(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);

    // Of partA's five old rows none remains. Its two new ones come after partB's two, so four rows
    // are left of the former seven.
    EXPECT_EQ(contourRows(), rowsOf(QStringLiteral("partB"), kTwo) + rowsOf(QStringLiteral("partA"), kTwo));
    EXPECT_EQ(models(), QStringList({QStringLiteral("partB"), QStringLiteral("partA")}));
    EXPECT_EQ(view.contourNames(), QStringList({QStringLiteral("partB"), QStringLiteral("partA")}));
    EXPECT_EQ(view.currentName(), QStringLiteral("partA"));
    EXPECT_EQ(view.readContour(QStringLiteral("partA")), kTwo);
}

// The program's own store: no dialog, a new name only, so an operator's
// model is never replaced unasked.
TEST_F(ContourViewTest, SaveContourStoresNewNamesOnlyAndAsksNothing)
{
    KContourView &view = open();
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(view.saveContour(kFive, QStringLiteral("circle1")));
    // The second save offers other points, so the row check below would notice if they had
    // replaced or joined the first five.
    EXPECT_FALSE(view.saveContour(kTwo, QStringLiteral("circle1")));
    EXPECT_TRUE(dialogs.textRequests().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(contourRows(), rowsOf(QStringLiteral("circle1"), kFive));
    EXPECT_EQ(view.contourNames(), QStringList{QStringLiteral("circle1")});
    EXPECT_EQ(view.currentName(), QStringLiteral("circle1"));
}

TEST_F(ContourViewTest, QuotedNamesAreStoredAndFoundUnchanged)
{
    KContourView &view = open();
    // A single quote ends an SQL string, so a name pasted raw into a statement would break it or
    // change its meaning. The third name adds a blank and characters outside ASCII.
    const QString names[] = {QStringLiteral("it's"), QStringLiteral("a\"b'; drop table model; --"),
                             QStringLiteral("标记 1")};
    for (const QString &name : names)
        ASSERT_TRUE(view.saveContour(kFive, name)) << name.toStdString();
    // Reading starts only after all three are stored. A read that ignored the name would return 15
    // points instead of five.
    for (const QString &name : names)
        EXPECT_EQ(view.readContour(name), kFive) << name.toStdString();
    EXPECT_EQ(models(), QStringList(std::begin(names), std::end(names)));
}

TEST_F(ContourViewTest, RemovingTheSelectedModelDeletesItsRowsAndFiles)
{
    KContourView &view = open();
    ASSERT_TRUE(view.saveContour(kTwo, QStringLiteral("partB")));
    ASSERT_TRUE(view.saveContour(kFive, QStringLiteral("partA")));
    // A model may have two files in the vision folder, one under its plain name and one with the
    // .hdb ending. Both must go with it, while partB's file stays.
    ASSERT_TRUE(touch(visionFile(QStringLiteral("partA"))));
    ASSERT_TRUE(touch(visionFile(QStringLiteral("partA.hdb"))));
    ASSERT_TRUE(touch(visionFile(QStringLiteral("partB.hdb"))));
    ASSERT_EQ(view.currentName(), QStringLiteral("partA"));

    view.removeModel(view.currentName());
    EXPECT_FALSE(QFile::exists(visionFile(QStringLiteral("partA"))));
    EXPECT_FALSE(QFile::exists(visionFile(QStringLiteral("partA.hdb"))));
    EXPECT_TRUE(QFile::exists(visionFile(QStringLiteral("partB.hdb"))));
    EXPECT_EQ(models(), QStringList{QStringLiteral("partB")});
    EXPECT_EQ(contourRows(), rowsOf(QStringLiteral("partB"), kTwo));
    EXPECT_EQ(view.contourNames(), QStringList{QStringLiteral("partB")});
    // With the selected model gone, the selection passes to the one that is left.
    EXPECT_EQ(view.currentName(), QStringLiteral("partB"));

    // Its model file was never built: no error, nothing left.
    VarnokTest::MessageCapture log;
    // Only the plain partB file is absent here. The partB.hdb made above still exists and must be
    // deleted, and the missing one must not cause a log entry.
    view.removeModel(QStringLiteral("partB"));
    EXPECT_FALSE(QFile::exists(visionFile(QStringLiteral("partB.hdb"))));
    EXPECT_TRUE(models().isEmpty());
    EXPECT_TRUE(contourRows().isEmpty());
    EXPECT_TRUE(view.contourNames().isEmpty());
    EXPECT_EQ(view.currentName(), QString());
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();
}

// Names from the operator, from QML and from job files never lead out of the
// vision folder.
TEST_F(ContourViewTest, NamesThatAreNoSingleFileNameAreRefused)
{
    KContourView &view = open();
    // Empty names, the two dot folders, both kinds of path separator, and control characters
    // including a leading null character.
    const QString bad[] = {QString(), QStringLiteral(""), QStringLiteral("."), QStringLiteral(".."),
                           QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a\nb"),
                           QStringLiteral("../data/VarnokCut.db"), QString(QChar(0)) + QStringLiteral("x"),
                           QStringLiteral("a\tb")};
    for (const QString &name : bad) {
        EXPECT_FALSE(isValidModelName(name)) << name.toStdString();
        VarnokTest::ScriptedDialogs dialogs;
        EXPECT_FALSE(view.saveContour(kFive, name)) << name.toStdString();
        ASSERT_EQ(dialogs.messages().size(), 1) << name.toStdString();
        EXPECT_EQ(dialogs.messages().at(0).title, QString());
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("模型名称无效"));
        EXPECT_EQ(dialogs.messages().at(0).buttons, QMessageBox::Ok);
        if (!name.isEmpty()) { // an empty answer to the question is a plain cancel
            dialogs.answerNextText(name);
            EXPECT_FALSE(view.saveModel(kFive, QStringLiteral("custom1"))) << name.toStdString();
            // The count goes from one to two: saveModel() shows the same refusal as saveContour()
            // and no overwrite question.
            ASSERT_EQ(dialogs.messages().size(), 2) << name.toStdString();
            EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("模型名称无效"));
        }
    }
    EXPECT_TRUE(models().isEmpty());
    EXPECT_TRUE(contourRows().isEmpty());
    EXPECT_TRUE(view.contourNames().isEmpty());
    EXPECT_EQ(QDir(m_root + QStringLiteral("/vision")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
    // Three dots are an ordinary file name, unlike one or two. A dot inside the name, a quote and
    // a leading blank are accepted too.
    for (const QString good : {"partA", "it's", "标记 1", "a.b", "...", " x"})
        EXPECT_TRUE(isValidModelName(good)) << good.toStdString();

    // A row that came in under such a name is removed without touching files.
    ASSERT_TRUE(touch(rootFile(QStringLiteral("data/x"))));
    // Taken from the vision folder, ../data/x leads to exactly these two files, so they would
    // vanish if the removal joined the name to the folder path.
    ASSERT_TRUE(touch(rootFile(QStringLiteral("data/x.hdb"))));
    // Inserted through the peer because the view refuses to store such a name. The view has not
    // listed it either, so the removal must work on the tables and not depend on the list.
    peerExec(QStringLiteral("insert into model (name) values ('../data/x')"));
    peerExec(QStringLiteral("insert into contour (name, x, y) values ('../data/x', 1, 2)"));
    view.removeModel(QStringLiteral("../data/x"));
    EXPECT_TRUE(QFile::exists(rootFile(QStringLiteral("data/x"))));
    EXPECT_TRUE(QFile::exists(rootFile(QStringLiteral("data/x.hdb"))));
    EXPECT_TRUE(models().isEmpty());
    EXPECT_TRUE(contourRows().isEmpty());
}

// The names come back in the table's order at the next start; a second open
// in the same process reads nothing again and keeps the selection.
TEST_F(ContourViewTest, OpenReadsTheNamesOnceInRowOrder)
{
    {
        KContourView &first = open();
        ASSERT_TRUE(first.saveContour(kFive, QStringLiteral("zeta")));
        ASSERT_TRUE(first.saveContour(kTwo, QStringLiteral("alpha")));
    }
    KContourView &view = open(); // the next start
    EXPECT_EQ(view.contourNames(), QStringList({QStringLiteral("zeta"), QStringLiteral("alpha")}));
    // The first name in the list is selected at the start. The earlier view ended on alpha, its
    // last save, so the selection is not carried over.
    EXPECT_EQ(view.currentName(), QStringLiteral("zeta"));
    EXPECT_EQ(view.readContour(QStringLiteral("alpha")), kTwo);

    // Moves the selection off the first name, so that a second reading which reset it would show.
    view.setCurrentName(QStringLiteral("alpha"));
    // A row added behind the view's back, which would appear in the list if the table were read
    // again.
    peerExec(QStringLiteral("insert into model (name) values ('late')"));
    QSignalSpy names(&view, &KContourView::contourNamesChanged);
    QSignalSpy current(&view, &KContourView::currentNameChanged);
    view.openDatabase();
    EXPECT_EQ(view.contourNames(), QStringList({QStringLiteral("zeta"), QStringLiteral("alpha")}));
    EXPECT_EQ(view.currentName(), QStringLiteral("alpha"));
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(current.count(), 0);
}

TEST_F(ContourViewTest, ADatabaseThatDoesNotOpenIsReportedAndStoresNothing)
{
    // SQLite cannot open a folder as a database file, so a folder of that name in the working
    // directory makes the open fail.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("VarnokVision.db")));
    // Must exist before open(), which is where the warning is logged.
    VarnokTest::MessageCapture log;
    KContourView &view = open();
    bool warned = false;
    // Other entries may surround the warning, so one match anywhere is enough, but type and full
    // text, with its trailing blank, must agree on the same entry.
    for (const VarnokTest::LoggedMessage &m : log.messages())
        warned = warned || (m.type == QtWarningMsg && m.text == QStringLiteral("轮廓模型数据库打开失败 "));
    EXPECT_TRUE(warned) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(view.contourNames().isEmpty());
    EXPECT_EQ(view.currentName(), QString());
    EXPECT_TRUE(view.readContour(QStringLiteral("partA")).isEmpty());

    // Not stored, so not reported as stored, and the list stays as it was.
    log.clear();
    // The log was just cleared, so the two failures counted below come from this save and the next
    // one alone.
    EXPECT_FALSE(view.saveContour(kFive, QStringLiteral("partA")));
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextText(QStringLiteral("partB"));
    EXPECT_FALSE(view.saveModel(kFive, QStringLiteral("custom1")));
    EXPECT_TRUE(dialogs.textRequests().isEmpty()); // no name asked for what cannot be stored
    EXPECT_EQ(log.count(QStringLiteral("轮廓模型保存失败：")), 2) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(view.contourNames().isEmpty());
    EXPECT_EQ(view.currentName(), QString());
    view.removeModel(QStringLiteral("partA")); // nothing to delete, no crash
}

// A statement the database refuses (a trigger stands in for a full disk or a
// damaged file): nothing reported as stored, the old model left whole.
TEST_F(ContourViewTest, AFailedStatementRollsTheModelBack)
{
    KContourView &view = open();
    ASSERT_TRUE(view.saveContour(kFive, QStringLiteral("partA")));
    // The trigger refuses contour rows but lets model rows through. In SQLite, abort undoes the
    // failed statement and leaves the transaction open, so the earlier steps of a save disappear
    // only if the view rolls back.
    peerExec(QStringLiteral("create trigger refuse before insert on contour "
                            "begin select raise(abort, 'contour refused by test'); end"));
    const QList<Point> before = contourRows();

    VarnokTest::MessageCapture log;
    // A new name: no partB row may remain in the model table.
    EXPECT_FALSE(view.saveContour(kTwo, QStringLiteral("partB")));
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextText(QStringLiteral("partA"));
    dialogs.answerNextMessage(QMessageBox::Ok);
    // An accepted overwrite: partA's five old points must still be there although their
    // replacement had begun.
    EXPECT_FALSE(view.saveModel(kTwo, QStringLiteral("custom1")));

    EXPECT_EQ(log.count(QStringLiteral("轮廓模型保存失败：")), 2) << log.texts().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("contour refused by test")), 2);
    EXPECT_EQ(models(), QStringList{QStringLiteral("partA")});
    EXPECT_EQ(contourRows(), before);
    EXPECT_EQ(view.contourNames(), QStringList{QStringLiteral("partA")});
    EXPECT_EQ(view.currentName(), QStringLiteral("partA"));

    peerExec(QStringLiteral("drop trigger refuse"));
    EXPECT_TRUE(view.saveContour(kTwo, QStringLiteral("partB"))); // the transaction did not linger
}

// Another connection holds the file for reading: the commit cannot take its
// lock (after the driver's busy wait) and the save is undone.
TEST_F(ContourViewTest, ARefusedCommitRollsTheModelBack)
{
    KContourView &view = open();
    ASSERT_TRUE(view.saveContour(kFive, QStringLiteral("partA")));

    VarnokTest::MessageCapture log;
    {
        QSqlQuery reader(peer());
        ASSERT_TRUE(reader.exec(QStringLiteral("begin")));
        ASSERT_TRUE(reader.exec(QStringLiteral("select * from contour")));
        ASSERT_TRUE(reader.next()); // the read lock stays while the statement is open
        EXPECT_FALSE(view.saveContour(kTwo, QStringLiteral("partB")));
        // Finishing the select is not enough, as the open transaction keeps the read lock. The
        // commit releases it, so that the last save of this test can succeed.
        reader.finish();
        ASSERT_TRUE(reader.exec(QStringLiteral("commit")));
    }
    EXPECT_EQ(log.count(QStringLiteral("轮廓模型保存失败：")), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("locked")), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(models(), QStringList{QStringLiteral("partA")});
    EXPECT_EQ(contourRows(), rowsOf(QStringLiteral("partA"), kFive));
    EXPECT_EQ(view.contourNames(), QStringList{QStringLiteral("partA")});
    EXPECT_TRUE(view.saveContour(kTwo, QStringLiteral("partB")));
}

// The preview: 80 % of the item by the wider side, centred, green points and
// a red cross on the recognition point.
TEST_F(ContourViewTest, PreviewScalesAndCentresTheSelectedModel)
{
    KContourView &view = open();
    view.setSize(QSizeF(150, 150));
    QPolygon model;
    // Gives the outline of a 100 by 50 plate, 102 points here and 48 from the next loop, which
    // skips the corners to avoid duplicates. At a step of 2 and a scale of about 1.19, neighbours
    // lie some 2.4 pixels apart, so no two share a pixel.
    for (int x = 0; x <= 100; x += 2) {
        model << QPoint(x, 0) << QPoint(x, 50);
    }
    for (int y = 2; y < 50; y += 2) {
        model << QPoint(0, y) << QPoint(100, y);
    }
    model << QPoint(50, 25); // the recognition point
    ASSERT_TRUE(view.saveContour(model, QStringLiteral("plate")));

    const auto render = [&view] {
        QImage image(150, 150, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, and the scan below counts on every unpainted one
        // being black.
        image.fill(Qt::black);
        QPainter painter(&image);
        view.paint(&painter);
        // Ends the painting before the image is handed back, since the painter would otherwise
        // still be active on it during the return.
        painter.end();
        return image;
    };
    // Painting raises the flag, so it is lowered first to make the change visible to the spy.
    view.setModelUpdated(false);
    QSignalSpy updated(&view, &KContourView::modelUpdatedChanged);
    const QImage image = render();
    EXPECT_TRUE(view.modelUpdated());
    EXPECT_EQ(updated.count(), 1);
    render();
    EXPECT_EQ(updated.count(), 1); // already raised

    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0);
    // The limits start inverted, so the first green pixel sets all four.
    int left = 150, right = -1, top = 150, bottom = -1, greens = 0;
    QRect cross;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 150; ++x) {
            // Forces the alpha to full, so that only the colour is compared.
            const QRgb c = image.pixel(x, y) | 0xff000000;
            if (c == green) {
                ++greens;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (c == red) {
                // Uniting a null rectangle with one pixel gives that pixel, so this grows into the
                // bounding box of the cross.
                cross |= QRect(x, y, 1, 1);
            } else {
                // Blended shades fail here too, so the drawing must not be antialiased.
                EXPECT_EQ(c, qRgb(0, 0, 0)) << x << "," << y;
            }
        }
    }
    // Aliased points light the pixel nearest to them: the pixel indices
    // against the exact places (s = 0.8 * 150 / 101).
    const double s = 0.8 * 150 / 101;
    // The model is 101 wide and 51 high, counting both end points. Scaled, the width fills 120 of
    // 150 pixels and leaves 15 on each side. The height becomes about 60.6, so the top lies at
    // (150 - 60.6) / 2 = 44.7.
    EXPECT_NEAR(left, 15.0, 0.5);
    EXPECT_NEAR(right, 133.8, 0.5);
    EXPECT_NEAR(top, 44.7, 0.5);
    EXPECT_NEAR(bottom, 44.7 + 50 * s, 0.5);
    EXPECT_EQ(greens, model.size() - 1); // one pixel per point, the last one under the cross
    const QPointF mark(15 + 50 * s, 44.703 + 25 * s);
    ASSERT_FALSE(cross.isEmpty());
    // The width counts pixels while the mark is a pixel index, hence the half: left 68 and width
    // 13 give a centre of 74, near the expected 74.4.
    EXPECT_NEAR(cross.left() + cross.width() / 2.0 - 0.5, mark.x(), 1.0);
    EXPECT_NEAR(cross.top() + cross.height() / 2.0 - 0.5, mark.y(), 1.0);
    // The cross spans 10 model units, about 11.9 pixels at this scale, so it grows with the model.
    EXPECT_NEAR(cross.width(), 10 * s, 1.5);
    EXPECT_NEAR(cross.height(), 10 * s, 1.5);
    EXPECT_EQ(image.pixel(int(std::lround(mark.x())), int(std::lround(mark.y()))) | 0xff000000, red);

    // With no model selected nothing may be drawn, neither points nor cross.
    view.setCurrentName(QString());
    const QImage empty = render();
    QImage black(150, 150, QImage::Format_ARGB32);
    black.fill(Qt::black);
    EXPECT_EQ(empty, black);
}

// The mark locator selects models from its thread while the GUI reads and
// paints: every read is a whole name, and the signal follows changes only.
TEST_F(ContourViewTest, SelectionWrittenFromAWorkerWhileTheGuiPaints)
{
    KContourView &view = open();
    view.setSize(QSizeF(150, 150));
    ASSERT_TRUE(view.saveContour(kFive, QStringLiteral("contourA")));
    ASSERT_TRUE(view.saveContour(kTwo, QStringLiteral("contourB")));
    std::atomic<int> changes{0};
    // A direct connection counts in the thread that emits, which is why the counter is atomic. A
    // queued one would wait for this thread's event loop, which does not run during the test.
    QObject::connect(&view, &KContourView::currentNameChanged, &view, [&changes] { ++changes; },
                     Qt::DirectConnection);
    view.setCurrentName(QStringLiteral("contourB")); // unchanged
    EXPECT_EQ(changes.load(), 0);

    constexpr int kWrites = 10000;
    std::atomic<bool> done{false};
    QThread *worker = QThread::create([&] {
        // The selection starts at contourB and the first write picks contourA, so each write is a
        // change. The last index, 9999, is odd and ends on contourB.
        for (int i = 0; i < kWrites; ++i)
            view.setCurrentName(i % 2 ? QStringLiteral("contourB") : QStringLiteral("contourA"));
        done = true;
    });
    worker->start();
    QImage image(150, 150, QImage::Format_ARGB32);
    int reads = 0;
    // The worker may finish before the first pass, and the second condition still guarantees one
    // read and one paint.
    while (!done.load() || reads == 0) {
        const QString name = view.currentName();
        ASSERT_TRUE(name == QStringLiteral("contourA") || name == QStringLiteral("contourB"));
        QPainter painter(&image);
        view.paint(&painter);
        ++reads;
    }
    // The bounded wait turns a stuck worker into a failure instead of a hang. It also has to come
    // before the delete, because destroying a running QThread aborts the program.
    ASSERT_TRUE(worker->wait(kHangBoundMs));
    delete worker;
    EXPECT_EQ(changes.load(), kWrites);
    EXPECT_EQ(view.currentName(), QStringLiteral("contourB"));
}

// Neither an owning object nor a visual parent may be set on the shared view. The test never opens
// its database, so it needs no folder of its own.
TEST(KContourView, OneParentlessInstance)
{
    KContourView *view = KContourView::instance();
    EXPECT_EQ(view, KContourView::instance());
    EXPECT_EQ(view->parent(), nullptr);
    EXPECT_EQ(view->parentItem(), nullptr);
}
