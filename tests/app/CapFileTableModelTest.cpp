// The coil job file queue: files chosen, loaded, measured and queued, the
// recent-file list and the dialog's history, areas, removal, moves and reads,
// a file that does not open leaving the drawing in place as it was, and the
// loaded file taking the window's name.

#include "app/CapFileTableModel.h"

#include "automation/CapPara.h"
#include "documents/JobFile.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityTree.h"
#include "layers/CUserParaConfig.h"
#include "process/KMarkAction.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"
#include "tests/documents/DxfTestSupport.h"

#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QQmlExpression>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>

namespace {

using Role = CapFileTableModel::Role;

// The tests work on the process-wide queue, not on one of their own, so rows and the current index
// outlive a test until SetUp clears them.
CapFileTableModel *model()
{
    return CapFileTableModel::instance();
}

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

QString workPath(const QString &name)
{
    return VarnokTest::workDir() + QLatin1Char('/') + name;
}

// The layer is set before the entity is handed over, so the document receives it complete.
void addLine(double x1, double y1, double x2, double y2, int layer)
{
    const KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    documents()->addEntity(e);
}

// Four separate lines rather than one outline, which is why later checks expect 4 entities for a
// rectangle.
void addRectangle(double w, double h)
{
    addLine(0, 0, w, 0, 1);
    addLine(w, 0, w, h, 1);
    addLine(w, h, 0, h, 1);
    addLine(0, h, 0, 0, 1);
}

// Marks go on layer 0 and share module 1, so two of them load as one locator module with a
// markCount of 2. IndexPos tells them apart within it.
void addMark(double x, double y, int indexPos)
{
    const KEntityHandle e(new KEntityCircle(x, y, 1.5, 0, false));
    e->setLayer(0);
    e->setModule(1);
    e->setUsrExt({{QStringLiteral("MarkAdd"), 1}, {QStringLiteral("IndexPos"), indexPos}});
    documents()->addEntity(e);
}

// A job written by the editor's own writer from what build adds to an empty document.
QString jobFile(const QString &name, const std::function<void()> &build)
{
    // This clears the shared document before and after building. Call it before opening whatever
    // the test wants to keep on screen.
    const QString path = workPath(name);
    documents()->clearEntities();
    build();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(saveJobFile(path));
    documents()->clearEntities();
    return path;
}

// Same 100 by 20 size as the rect.dxf drawing, so the rotation test can compare how the two kinds
// of file are treated.
QString plainJob()
{
    return jobFile(QStringLiteral("plain.vkc"), [] { addRectangle(100, 20); });
}

// The diagonal on layer 13 is what sets this job apart from the plain ones. It is the job that
// AddFile is expected to open and remember but not to queue.
QString blockJob()
{
    return jobFile(QStringLiteral("block.vkc"), [] {
        addRectangle(40, 40);
        addLine(0, 0, 50, 50, 13);
    });
}

QString markedJob()
{
    return jobFile(QStringLiteral("marked.vkc"), [] {
        addRectangle(60, 30);
        addMark(5, 5, 0);
        addMark(55, 25, 1);
    });
}

// Measuring selects everything in the document, so a test that checks the selection must set it up
// after calling this.
QSizeF selectionSize()
{
    KActionDispatch::instance()->selectAll();
    return KActionDispatch::instance()->getSelectedBox().size();
}

void expectSelectionSize(double w, double h)
{
    const QSizeF size = selectionSize();
    EXPECT_NEAR(size.width(), w, 1e-6);
    EXPECT_NEAR(size.height(), h, 1e-6);
}

// Reads through data() as a view would and turns the value into text. A role without a value shows
// up as an empty string, not as a missing entry.
QStringList column(Role role)
{
    QStringList texts;
    for (int r = 0; r < model()->rowCount(); ++r)
        texts << model()->index(r).data(role).toString();
    return texts;
}

// A fresh QSettings object sees what another one in the same process has just set for the same
// organisation and application, so no sync is needed first.
QStringList history()
{
    return QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(QStringLiteral("history")).toStringList();
}

// Fields run in role order: number, file, total, residue, size, area. value() gives an empty
// string past the end, so a short row such as {"2", "b"} leaves the rest blank.
void appendRows(const QList<QStringList> &rows)
{
    for (const QStringList &r : rows)
        model()->append(r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5));
}

// Every notification a view could get.
class Announcements
{
public:
    // Counting starts at construction, so create one after the setup steps and just before the
    // call that should stay silent.
    Announcements()
    {
        // Signature strings let signals with different argument lists share one array, which
        // member pointers of different types could not.
        const char *signalNames[] = {SIGNAL(rowsInserted(QModelIndex, int, int)),
                                     SIGNAL(rowsRemoved(QModelIndex, int, int)),
                                     SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)),
                                     SIGNAL(dataChanged(QModelIndex, QModelIndex, QVector<int>)),
                                     SIGNAL(layoutChanged()), SIGNAL(modelReset())};
        for (const char *s : signalNames)
            m_spies.push_back(std::make_unique<QSignalSpy>(model(), s));
    }
    int count() const
    {
        int n = 0;
        for (const auto &spy : m_spies)
            n += spy->count();
        return n;
    }

private:
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

class CapFileTableModelTest : public ::testing::Test
{
protected:
    // Puts the shared singletons back to a known state: no rows, no drawing, no rotation, zero
    // margins and coil width. The model tester comes last, so it starts from the emptied queue.
    void SetUp() override
    {
        model()->clear();
        model()->setCurrentIndex(0);
        model()->setAddFileMode(false);
        documents()->clearEntities();
        CMarkLocatorAction::instance()->resetData();
        CapPara *para = CapPara::instance();
        para->setRotate(false);
        para->setBackMargin(0);
        para->setFrontMargin(0);
        para->setCoilWidth(0);
        para->setCoilArea(0);
        CUserParaConfig::instance()->setLayerRelation(0);
        CUserParaConfig::instance()->setOptimizeVerts(false);
        KUserSetting::instance()->setRecentFile({});
        // The handler captures this fixture, so the previous one is kept and must be put back
        // before the fixture goes away.
        m_oldFiles = KInteraction::setFileHandler([this](const KInteraction::FileRequest &r) {
            fileRequests << r;
            // One entry of chosen answers one file dialog. With none left the empty list stands
            // for a cancelled dialog, for opening and for saving alike.
            return chosen.isEmpty() ? QStringList() : chosen.takeFirst();
        });
        // Fatal mode stops the run as soon as the model breaks the item model contract, for
        // example with wrong row numbers in an insert or a move.
        tester = std::make_unique<QAbstractItemModelTester>(model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        tester.reset();
        KInteraction::setFileHandler(m_oldFiles);
    }

    // The answer has to be in place before addFile() runs, since the dialog is answered during
    // that call.
    void addFiles(const QStringList &paths)
    {
        chosen << paths;
        model()->addFile();
    }

    // Message boxes are answered from here. An answer is scripted before the call that raises the
    // question.
    VarnokTest::ScriptedDialogs dialogs;
    QList<QStringList> chosen;
    QList<KInteraction::FileRequest> fileRequests;
    std::unique_ptr<QAbstractItemModelTester> tester;

private:
    KInteraction::FileHandler m_oldFiles;
};

} // namespace

TEST_F(CapFileTableModelTest, AddFileQueuesEveryOpenedFileWithoutBlockDataAndRemembersTheChoice)
{
    // Qt::UserRole is 256, so the six roles run from 257 to 262 in field order.
    EXPECT_EQ(model()->roleNames().value(257), "NoRole");
    EXPECT_EQ(model()->roleNames().value(262), "AreaRole");
    const QString rect = DxfTest::rectangleFile(QStringLiteral("rect.dxf"), 0, 0, 100, 20);
    const QString small = DxfTest::rectangleFile(QStringLiteral("small.dxf"), 5, 5, 30, 10);
    const QString block = blockJob();
    QSignalSpy current(model(), &CapFileTableModel::currentIndexChanged);
    QSignalSpy mode(model(), &CapFileTableModel::addFileModeChanged);

    // Layers follow (layerRelation 0): the block job still counts as one.
    addFiles({rect, block, small});
    // ASSERT, because the next lines index into the list.
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].mode, KInteraction::OpenFiles);
    EXPECT_EQ(fileRequests[0].caption, QStringLiteral("打开文件"));
    EXPECT_TRUE(fileRequests[0].directory.isEmpty());
    EXPECT_EQ(fileRequests[0].filter, QStringLiteral("All Files(*.vkc *.dxf)"));
    // The block job between the two drawings uses up no number: small.dxf is 2, not 3.
    EXPECT_EQ(column(Role::NoRole), (QStringList{"1", "2"}));
    EXPECT_EQ(column(Role::FileRole), (QStringList{rect, small}));
    EXPECT_EQ(column(Role::TotalRole), (QStringList{"0", "0"}));
    EXPECT_EQ(column(Role::ResidueRole), (QStringList{"0", "0"}));
    EXPECT_EQ(column(Role::SizeRole), (QStringList{"100.000*20.000", "30.000*10.000"}));
    // Residue and coil width are both 0 here, so the area is 0 whatever the size.
    EXPECT_EQ(column(Role::AreaRole), (QStringList{"0.000", "0.000"}));
    // The row added last becomes current.
    EXPECT_EQ(model()->currentIndex(), 1);
    EXPECT_EQ(current.count(), 1); // row 0 was current already
    EXPECT_FALSE(model()->addFileMode());
    // The mode also goes on and off for the block job, although that one gets no row.
    EXPECT_EQ(mode.count(), 6); // on and off for each of the three
    // Files are put in front one after another, so the recent list ends up in reverse order, while
    // the history below keeps the order of the choice. The block job is in both.
    EXPECT_EQ(KUserSetting::instance()->recentFile().mid(0, 3), (QStringList{small, block, rect}));
    EXPECT_EQ(history(), (QStringList{rect, block, small}));
    expectSelectionSize(30, 10); // the last drawing stays in the editor

    // A cancelled dialog changes nothing.
    Announcements announced;
    // Nothing is left in chosen, so the handler answers with an empty list.
    model()->addFile();
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(history(), (QStringList{rect, block, small}));
    EXPECT_EQ(KUserSetting::instance()->recentFile().mid(0, 3), (QStringList{small, block, rect}));

    // Numbers go on from the queue's length.
    addFiles({small, rect});
    EXPECT_EQ(column(Role::NoRole), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(model()->currentIndex(), 3);
    // The history holds the latest choice alone. It is replaced, not extended.
    EXPECT_EQ(history(), (QStringList{small, rect}));
}

TEST_F(CapFileTableModelTest, RotationTurnsDrawingsOnAddAndJobFilesOnlyWhenSelected)
{
    CapPara::instance()->setRotate(true);
    const QString rect = DxfTest::rectangleFile(QStringLiteral("rect.dxf"), 0, 0, 100, 20);
    const QString job = plainJob();

    addFiles({rect});
    // The 100 by 20 drawing is measured after the turn, so width and height are swapped in the
    // size text.
    EXPECT_EQ(column(Role::SizeRole), QStringList{"20.000*100.000"});
    // Turned about (50, 10): the rectangle now spans x 40..60, y -40..60.
    KActionDispatch::instance()->selectAll();
    EXPECT_EQ(KActionDispatch::instance()->getSelectedBox(), QRectF(40, -40, 20, 100));

    addFiles({job});
    // The job file is measured and shown unturned although rotation is on.
    EXPECT_EQ(column(Role::SizeRole), (QStringList{"20.000*100.000", "100.000*20.000"}));
    expectSelectionSize(100, 20);

    ASSERT_EQ(model()->currentIndex(), 1);
    // Loading the current row again is what turns the job: 100 by 20 becomes 20 by 100 on screen.
    model()->updateFile();
    expectSelectionSize(20, 100);
    // The size text is not measured again.
    EXPECT_EQ(column(Role::SizeRole), (QStringList{"20.000*100.000", "100.000*20.000"}));
}

TEST_F(CapFileTableModelTest, AddedFileGoesToTheFrontOfTheRecentFiles)
{
    const QString rect = DxfTest::rectangleFile(QStringLiteral("rect.dxf"), 0, 0, 100, 20);
    QStringList twenty;
    // Twenty entries fill the list, so adding one more pushes out /jobs/19.vkc.
    for (int i = 0; i < 20; ++i)
        twenty << QStringLiteral("/jobs/%1.vkc").arg(i);
    struct Case
    {
        const char *name;
        QStringList before;
        QStringList after;
    };
    const Case cases[] = {
        {"full list loses its last", twenty, QStringList{rect} + twenty.mid(0, 19)},
        {"duplicates fold into one at the front", {"/a.dxf", rect, "/b.dxf", rect}, {rect, "/a.dxf", "/b.dxf"}},
        {"already at the front", {rect, "/a.dxf"}, {rect, "/a.dxf"}},
    };
    // The cases add the same file to the same queue. The rows pile up, which does not matter
    // because the recent list is set afresh each time.
    for (const Case &c : cases) {
        KUserSetting::instance()->setRecentFile(c.before);
        // Created after the list is set, so it counts the change made by adding and not the
        // preparation.
        QSignalSpy changed(KUserSetting::instance(), &KUserSetting::recentFileChanged);
        addFiles({rect});
        EXPECT_EQ(KUserSetting::instance()->recentFile(), c.after) << c.name;
        // When the file is in front already the list stays equal and no change is signalled.
        EXPECT_EQ(changed.count(), c.before == c.after ? 0 : 1) << c.name;
    }
}

TEST_F(CapFileTableModelTest, AreasFollowSizeRemainingCountAndCoilAndSumIntoTheCoilArea)
{
    // The area is (width + both margins) * coil width * residue, brought from square millimetres
    // to square metres. For the first case: (200 + 5 + 5) * 500 * 10 = 1050000, which gives 1.050.
    // A width that counts as 0 still leaves the margins: 10 * 500 * 10 gives 0.050.
    CapPara *para = CapPara::instance();
    para->setBackMargin(5);
    para->setFrontMargin(5);
    para->setCoilWidth(500);
    struct Case
    {
        QString size;
        QString residue;
        QString area;
    };
    const Case cases[] = {
        {"200.000*50.000", "10", "1.050"},
        {"200.000*50.000", "x", "0.000"},
        {"200", "10", "1.050"},               // no "*": the whole text is the width
        {"wide*50", "10", "0.050"},           // a width that is no number counts as 0
        {"1e999*50.000", "10", "0.050"},      // nor does one out of range
        {"200.000*50.000", "nan", "0.000"},
    };
    // Row 0 gets a preset area that does not fit its size or residue, so any recalculation of it
    // would show.
    appendRows({{"1", "/first.dxf", "0", "0", "1*1", "0.500"}, {"2", "/second.dxf"}});
    model()->setCurrentIndex(1);
    for (const Case &c : cases) {
        model()->setSize(1, c.size);
        model()->setResidue(1, c.residue);
        // The setters run before the spy exists, so the one change counted comes from
        // updateArea().
        QSignalSpy changed(model(), &QAbstractItemModel::dataChanged);
        model()->updateArea();
        EXPECT_EQ(model()->getData(1, 5), c.area) << c.size.toStdString() << " " << c.residue.toStdString();
        ASSERT_EQ(changed.count(), 1);
        // The change is announced for the whole queue, rows 0 to 1, although the current row alone
        // gets a new value.
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
        EXPECT_EQ(changed[0][1].toModelIndex().row(), 1);
        EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>{Role::AreaRole});
    }
    EXPECT_EQ(model()->getData(0, 5), QStringLiteral("0.500"));

    // With two rows, index 2 is one past the end. The model accepts it, and updateArea() then has
    // nothing to work on.
    model()->setCurrentIndex(2);
    Announcements announced;
    model()->updateArea(); // no row in hand
    EXPECT_EQ(announced.count(), 0);

    // Areas can be set as text or as a number. The plain sum would be 1.2504, and the expected
    // 1.25 shows that the total is based on three decimals.
    model()->setArea(0, "1.050");
    model()->setArea(1, 0.2004);
    QSignalSpy coil(para, &CapPara::coilAreaChanged);
    model()->updateAllCutArea();
    EXPECT_DOUBLE_EQ(para->coilArea(), 1.25);
    EXPECT_EQ(coil.count(), 1);
    model()->updateAllCutArea();
    // The same total again raises no second signal.
    EXPECT_EQ(coil.count(), 1);

    // An empty queue leaves the last total, also after a reset.
    dialogs.answerNextMessage(QMessageBox::Yes);
    model()->reset();
    EXPECT_EQ(model()->rowCount(), 0);
    model()->updateAllCutArea();
    EXPECT_DOUBLE_EQ(para->coilArea(), 1.25);
    EXPECT_EQ(coil.count(), 1);
}

TEST_F(CapFileTableModelTest, RemovalsAskFirstAndOnlyYesGoesOn)
{
    // Rows a and c have residue 0 and count as finished. Row b has 3 left, so deleteFile() must
    // keep it.
    const auto threeRows = [] {
        model()->clear();
        appendRows({{"1", "/gone/a.dxf", "2", "0", "1*1", "0.001"},
                    {"2", "/gone/b.dxf", "5", "3", "1*1", "0.002"},
                    {"3", "/gone/c.dxf", "4", "0", "1*1", "0.003"}});
    };
    threeRows();
    {
        Announcements announced;
        dialogs.answerNextMessage(QMessageBox::No);
        model()->deleteFile();
        EXPECT_EQ(announced.count(), 0);
        EXPECT_EQ(model()->rowCount(), 3);
    }
    // A copy, since the message list grows with the questions that follow.
    const KInteraction::MessageRequest box = dialogs.messages().constLast();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.text, QStringLiteral("是否删除加工完成的文件？"));
    ASSERT_EQ(box.textButtons.size(), 2);
    EXPECT_EQ(box.textButtons[0].text, QStringLiteral("是"));
    EXPECT_EQ(box.textButtons[1].text, QStringLiteral("否"));
    // The default button is the one that confirms.
    EXPECT_EQ(box.defaultButton, box.textButtons[0].button);

    dialogs.answerNextMessage(QMessageBox::Yes);
    model()->deleteFile();
    // The surviving row had number 2 and is renumbered to 1.
    EXPECT_EQ(column(Role::NoRole), QStringList{"1"});
    EXPECT_EQ(column(Role::FileRole), QStringList{"/gone/b.dxf"});

    threeRows();
    {
        Announcements announced;
        // Even a confirmed removal does nothing for a row past the end.
        dialogs.answerNextMessage(QMessageBox::Yes);
        model()->erasure(5);
        EXPECT_EQ(model()->rowCount(), 3);
        dialogs.answerNextMessage(QMessageBox::No);
        model()->erasure(1);
        EXPECT_EQ(model()->rowCount(), 3);
    }
    EXPECT_EQ(dialogs.messages().constLast().text, QStringLiteral("点是则删除，点否取消操作"));
    dialogs.answerNextMessage(QMessageBox::Yes);
    model()->erasure(0);
    EXPECT_EQ(column(Role::NoRole), (QStringList{"1", "2"}));
    EXPECT_EQ(column(Role::FileRole), (QStringList{"/gone/b.dxf", "/gone/c.dxf"}));

    // A reset empties the queue and the editor's document.
    addRectangle(10, 10);
    dialogs.answerNextMessage(QMessageBox::No);
    model()->reset();
    EXPECT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(documents()->allEntities().size(), 4);
    EXPECT_EQ(dialogs.messages().constLast().text, QStringLiteral("点'是'则重置，点'否'取消操作"));
    dialogs.answerNextMessage(QMessageBox::Yes);
    model()->reset();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(documents()->allEntities().isEmpty());

    // An empty queue asks nothing.
    const int asked = dialogs.messages().size();
    model()->deleteFile();
    model()->erasure(0);
    model()->reset();
    EXPECT_EQ(dialogs.messages().size(), asked);
}

TEST_F(CapFileTableModelTest, MovesAnnounceOneMoveAndRenumberButKeepTheCurrentRow)
{
    appendRows({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // The current row sits in the middle, so the moves below go past it in both directions.
    model()->setCurrentIndex(1);
    {
        // Moves that are at the end already and rows outside the queue must be silent: no row
        // changes, so views must hear nothing.
        Announcements announced;
        model()->moveDown(2);
        model()->moveUp(0);
        model()->top(0);
        model()->moveUp(-1);
        model()->moveDown(3);
        model()->top(-4);
        model()->setTotal(3, 1);
        model()->setResidue(-1, 1);
        EXPECT_EQ(announced.count(), 0);
    }
    struct Case
    {
        const char *name;
        std::function<void()> move;
        int from;
        // The row it is inserted before, in the numbering from before the move. Moving row 0 down
        // by one is therefore 2, because Qt rejects a move to directly before or after the row
        // itself.
        int before;
        QStringList files;
    };
    // The cases build on each other: a b c, then a c b, then c a b, then b c a. Reordering them
    // changes the expected files.
    const Case cases[] = {
        {"moveUp(2)", [] { model()->moveUp(2); }, 2, 1, {"a", "c", "b"}},
        {"moveDown(0)", [] { model()->moveDown(0); }, 0, 2, {"c", "a", "b"}},
        {"top(2)", [] { model()->top(2); }, 2, 0, {"b", "c", "a"}},
    };
    for (const Case &c : cases) {
        QSignalSpy moving(model(), &QAbstractItemModel::rowsAboutToBeMoved);
        c.move();
        ASSERT_EQ(moving.count(), 1) << c.name;
        // The signal's arguments are source parent, first row, last row, target parent and target
        // row, hence the indexes 1, 2 and 4. First and last are equal because one row moves.
        EXPECT_EQ(moving[0][1].toInt(), c.from) << c.name;
        EXPECT_EQ(moving[0][2].toInt(), c.from) << c.name;
        EXPECT_EQ(moving[0][4].toInt(), c.before) << c.name;
        EXPECT_EQ(column(Role::FileRole), c.files) << c.name;
        EXPECT_EQ(column(Role::NoRole), (QStringList{"1", "2", "3"})) << c.name;
        // The current index is a position and does not follow the file: row 1 stays current
        // whichever file lands there.
        EXPECT_EQ(model()->currentIndex(), 1) << c.name;
    }
}

TEST_F(CapFileTableModelTest, GetDataTakesTheRowFirstAndGivesEmptyTextOutside)
{
    // An empty queue gives empty text too.
    EXPECT_EQ(model()->getData(0, 0), QString());
    appendRows({{"1", "a", "1", "1", "1*2", "0.1"}, {"2", "b", "4", "3", "7.000*8.000", "0.2"}, {"3", "c"}});
    EXPECT_EQ(model()->getData(1, 4), QStringLiteral("7.000*8.000"));
    EXPECT_EQ(model()->getData(1, 1), QStringLiteral("b"));
    // Pairs of row and field, with one or both out of range. The last is the largest int: adding
    // the first role number to it would overflow, so the range has to be checked before the sum.
    for (const auto &[row, field] :
         std::initializer_list<std::pair<int, int>>{{1, 6}, {5, 1}, {-1, 0}, {0, -1}, {3, 0}, {1, 2147483647}})
        EXPECT_EQ(model()->getData(row, field), QString()) << row << "," << field;
    EXPECT_FALSE(model()->index(0).data(Qt::DisplayRole).isValid());
    // 263 is the first number after AreaRole.
    EXPECT_FALSE(model()->index(0).data(263).isValid());
    // Set as a number, read back as text.
    model()->setTotal(1, 8);
    EXPECT_EQ(model()->getData(1, 2), QStringLiteral("8"));
}

TEST_F(CapFileTableModelTest, FileThatDoesNotOpenLeavesTheDrawingAndItsMarks)
{
    const QString rect = DxfTest::rectangleFile(QStringLiteral("rect.dxf"), 0, 0, 100, 20);
    const QString small = DxfTest::rectangleFile(QStringLiteral("small.dxf"), 5, 5, 30, 10);
    const QString missing = workPath(QStringLiteral("missing.dxf"));
    const QString marked = markedJob();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    // Opens the marked job directly in the document, past the queue. The marks are gathered from
    // the drawing, so loadMarkPoint() has to follow the open.
    const auto openMarked = [&] {
        ASSERT_TRUE(documents()->documentAt(0)->openFile(marked));
        locator->loadMarkPoint();
        ASSERT_EQ(locator->modules.size(), 1);
        ASSERT_EQ(locator->modules[0].markCount, 2);
    };
    openMarked();

    VarnokTest::MessageCapture log;
    // The missing file stands in the middle to show that the files after it are still loaded, and
    // that it takes no row and no number.
    addFiles({rect, missing, small});
    EXPECT_EQ(column(Role::NoRole), (QStringList{"1", "2"}));
    EXPECT_EQ(column(Role::FileRole), (QStringList{rect, small}));
    EXPECT_EQ(column(Role::SizeRole), (QStringList{"100.000*20.000", "30.000*10.000"}));
    expectSelectionSize(30, 10);
    EXPECT_FALSE(KUserSetting::instance()->recentFile().contains(missing));
    // The mode is switched off again after a failed open as well.
    EXPECT_FALSE(model()->addFileMode());
    bool logged = false;
    // The failure is reported as an info message that names the file.
    for (const VarnokTest::LoggedMessage &m : log.messages())
        logged |= m.type == QtInfoMsg && m.text.contains(missing) && m.text.contains(QStringLiteral("失败"));
    EXPECT_TRUE(logged);

    // A queued file deleted since: the marked job in the editor stays as it is.
    const QString gone = DxfTest::rectangleFile(QStringLiteral("gone.dxf"), 0, 0, 10, 10);
    // Queued while it still exists, as row 2 behind rect and small, then removed from disk.
    addFiles({gone});
    ASSERT_TRUE(QFile::remove(gone));
    // Adding the file replaced the drawing, so the marked job is opened again.
    openMarked();
    const QList<KEntityHandle> before = documents()->allEntities();
    // One selected entity is enough to notice a load that clears the selection before it fails.
    before.first()->setFlag(KEntity::Selected, true);
    QList<QVariant> tags;
    for (const KEntityHandle &e : before)
        tags << e->usrExt().value(QStringLiteral("MarkAdd"));
    // The centres are stored as values, so marks moved by a failed load would show in the
    // comparison.
    const QList<QPointF> markCentres = {locator->modules[0].entities[0]->boundingRect().center(),
                                        locator->modules[0].entities[1]->boundingRect().center()};
    const QStringList rows = column(Role::FileRole) + column(Role::SizeRole) + column(Role::AreaRole);
    model()->setCurrentIndex(2);
    Announcements announced;
    model()->updateFile();
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_EQ(documents()->selectedEntities(), QList<KEntityHandle>{before.first()});
    QList<QVariant> tagsAfter;
    for (const KEntityHandle &e : before)
        tagsAfter << e->usrExt().value(QStringLiteral("MarkAdd"));
    EXPECT_EQ(tagsAfter, tags);
    ASSERT_EQ(locator->modules.size(), 1);
    ASSERT_EQ(locator->modules[0].markCount, 2);
    EXPECT_EQ(locator->modules[0].entities[0]->boundingRect().center(), markCentres[0]);
    EXPECT_EQ(locator->modules[0].entities[1]->boundingRect().center(), markCentres[1]);
    EXPECT_EQ(column(Role::FileRole) + column(Role::SizeRole) + column(Role::AreaRole), rows);
}

// 添加 puts the task's drawing on screen under its own name: the title and
// 保存 name it, never the job opened before, whose undo steps go with it. A
// job on screen changed since its open is asked about first.
TEST_F(CapFileTableModelTest, AnAddedFileIsTheJobOnScreenUnderItsOwnName)
{
    KActionDispatch *dispatch = KActionDispatch::instance();
    KMarkAction *mark = KMarkAction::instance();
    // Both jobs are written before the first open, because writing one empties the document.
    const QString grid = jobFile(QStringLiteral("grid.vkc"), [] { addRectangle(200, 100); });
    const QString fly = jobFile(QStringLiteral("fly.vkc"), [] { addRectangle(60, 30); });
    const QString plain = DxfTest::rectangleFile(QStringLiteral("plain.dxf"), 0, 0, 40, 10);
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The new-file questions; other boxes (a settings store the test does
    // not open) are no concern here.
    const auto questions = [&] { return dialogs.messagesSaying(QStringLiteral("要保存当前文档吗？")); };
    // Read before anything is opened, as the reference for the later checks that grid.vkc stays
    // untouched.
    const QByteArray gridBytes = bytes(grid);
    ASSERT_TRUE(mark->openFile(grid));
    ASSERT_EQ(dispatch->currentfileName(), grid);

    addFiles({fly});
    EXPECT_TRUE(questions().isEmpty()) << "an unchanged job goes without a question";
    EXPECT_EQ(dispatch->currentfileName(), fly);
    EXPECT_FALSE(dispatch->drawingModified());
    // 保存 writes the task's file with what is on screen; the earlier job stays.
    ASSERT_TRUE(mark->saveFile(false));
    EXPECT_EQ(bytes(grid), gridBytes);
    {
        // A manager of its own reads the saved file back without disturbing the drawing in the
        // shared one.
        KDocumentManager reader;
        ASSERT_TRUE(reader.openFile(fly));
        EXPECT_EQ(reader.topLevelCount(), 4);
        const auto any = [](const KEntity &) { return true; };
        EXPECT_EQ(treeBoundingRect(reader.currentDocument()->entityTree(), any),
                  treeBoundingRect(documents()->currentDocument()->entityTree(), any));
    }

    // Changed on screen: 取消操作 adds nothing and keeps the job.
    QUndoStack *steps = documents()->currentDocument()->undoStack();
    // The command removes nothing and adds one line. That gives 5 top-level entities and a changed
    // drawing, so the next add has to ask.
    dispatch->push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(0, 50, 9, 50))}, QStringLiteral("earlier")));
    dialogs.answerNextMessage(QMessageBox::Cancel);
    addFiles({plain});
    EXPECT_EQ(questions().size(), 1);
    EXPECT_EQ(column(Role::FileRole), QStringList{fly});
    EXPECT_EQ(dispatch->currentfileName(), fly);
    EXPECT_EQ(documents()->topLevelCount(), 5);

    // 否: the drawing goes, and so do its undo steps; a plain drawing's save
    // asks for a job file beside it, never the one before.
    dialogs.answerNextMessage(QMessageBox::No);
    addFiles({plain});
    EXPECT_EQ(column(Role::FileRole), (QStringList{fly, plain}));
    EXPECT_EQ(dispatch->currentfileName(), plain);
    for (int i = 0; i < steps->count(); ++i)
        EXPECT_NE(steps->text(i), QStringLiteral("earlier"));
    // Drops the requests from adding files, so the one left is the save dialog's.
    fileRequests.clear();
    // chosen is empty at this point, so the dialog counts as cancelled and nothing is saved.
    EXPECT_FALSE(mark->saveFile(false)) << "the job file dialog was cancelled";
    ASSERT_EQ(fileRequests.size(), 1);
    // The dialog proposes the drawing's own name with the job ending: plain.dxf becomes plain.vkc.
    EXPECT_EQ(fileRequests.at(0).directory, workPath(QStringLiteral("plain.vkc")));

    // Picking a task row loads it the same way.
    model()->setCurrentIndex(0);
    // No answer is scripted, since the drawing on screen is unchanged and can be replaced without
    // a question.
    model()->updateFile();
    EXPECT_EQ(dispatch->currentfileName(), fly);
    EXPECT_FALSE(dispatch->drawingModified());
    EXPECT_EQ(bytes(grid), gridBytes);
}

// Runs without the fixture, so the queue may hold what an earlier test left. The check compares
// with the model's present values instead of fixed numbers.
TEST(CapFileTableModelPublication, ResolvesInTheMainWindowsQmlContext)
{
    MainWindowTest::Window window(false);
    ASSERT_TRUE(window.window);
    EXPECT_EQ(window.engine.rootContext()->contextProperty(QStringLiteral("capFileTableModel")).value<QObject *>(),
              model());
    QQmlExpression expression(window.engine.rootContext(), nullptr,
                              QStringLiteral("capFileTableModel.currentIndex + capFileTableModel.rowCount()"));
    EXPECT_EQ(expression.evaluate().toInt(), model()->currentIndex() + model()->rowCount());
    // Needed beside the value: a failed expression also converts to 0, which equals the sum for an
    // empty queue with row 0 current.
    EXPECT_FALSE(expression.hasError());
}
