/*
 * Runs the program's single mark locator against the real document: circles tagged through their
 * usrExt map become module records, and the effects are read back from those records, the
 * entities, the undo stack and the emitted signals. Document, locator and stack outlive a test, so
 * the fixture empties them before each one. A test places its circles, calls a locator operation
 * and compares the result. Marks are tagged in place, while module edits replace entities through
 * an undo command, so after such an edit the document's entity has to be looked up again by
 * position.
 */
#include "tests/jobedit/BlockTestSupport.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockModelView.h"
#include "machineparams/CGlobalParameter.h"
#include "tests/jobedit/CoilProductionStandIn.h"
#include "tests/support/VarnokTest.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KLocatingTable.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

// The locator's members that work on the job's entities: loading and adding
// marks, following a move of the job and clearing them, the module editing
// of the group-locating dialog and the rows of the locating table.
namespace {

// The locating table as the locator's signals build it, read back through
// the table seam as the program's table model is.
class RecordedTable : public KLocatingTable
{
public:
    // All connections use m_receiver as context, so they end with this table although the locator
    // lives on. The table has to be made before the rows are filled, as it sees only signals sent
    // from then on.
    explicit RecordedTable(CMarkLocatorAction *locator)
    {
        QObject::connect(locator, &CMarkLocatorAction::clearTableData, &m_receiver, [this] { rows.clear(); });
        QObject::connect(locator, &CMarkLocatorAction::showTableData, &m_receiver,
                         [this](QString no, QString theory, QString actual, QString moduleNo, QString formwork) {
                             // The column order is the role order: number 257, theory point 258,
                             // actual point 259, module 260 and model name 261.
                             rows.append({no, theory, actual, moduleNo, formwork});
                         });
        QObject::connect(locator, &CMarkLocatorAction::setTableData, &m_receiver,
                         [this](int index, QString str, int role) {
                             // A role is turned into a column by taking off 257, so 259 writes
                             // column 2, the actual point. Rows and roles out of range are
                             // ignored.
                             if (index >= 0 && index < rows.size() && role >= 257 && role <= 261)
                                 rows[index][role - 257] = str;
                         });
        QObject::connect(locator, &CMarkLocatorAction::deleteMarkData, &m_receiver, [this](int index) {
            if (index >= 0 && index < rows.size())
                rows.removeAt(index);
        });
        // The provider lambda captures nothing and finds the table through this static pointer, so
        // the table made last is the one the program reads.
        current = this;
        setProvider([]() -> KLocatingTable * { return current; });
    }
    // Takes the provider away, so that nobody asks a destroyed table for a cell.
    ~RecordedTable() override { setProvider(nullptr); }

    // A row or role out of range reads as an empty string, just like a cell of a padding row.
    QString cell(int row, int role) const override
    {
        return row >= 0 && row < rows.size() && role >= 257 && role <= 261 ? rows.at(row).at(role - 257) : QString();
    }
    // The rows that show a mark.
    QList<QStringList> markRows() const
    {
        // Padding rows are sent with an empty number, so the first cell is enough to tell them
        // from marks.
        QList<QStringList> marks;
        for (const QStringList &row : rows)
            if (!row.first().isEmpty())
                marks.append(row);
        return marks;
    }

    QList<QStringList> rows;

private:
    static inline RecordedTable *current = nullptr;
    // Declared after rows and therefore destroyed before it: the connections are gone by the time
    // the list they write to goes.
    QObject m_receiver;
};

class MarkLoading : public ::testing::Test
{
protected:
    // The stack is emptied after the document and the locator, so that the tests can count undo
    // commands from 0.
    void SetUp() override
    {
        KDocumentManager::instance()->clearEntities();
        locator()->resetData();
        locator()->setModuleNo(1);
        locator()->setSelectIndex(0);
        stack()->clear();
        CGlobalParameter::instance()->setSyncLocatorCut(false);
    }
    // Leaves no entities, marks or synchronous setting behind for whatever uses the same
    // singletons next.
    void TearDown() override
    {
        KDocumentManager::instance()->clearEntities();
        locator()->resetData();
        CGlobalParameter::instance()->setSyncLocatorCut(false);
    }

    static CMarkLocatorAction *locator() { return CMarkLocatorAction::instance(); }
    static QUndoStack *stack() { return KDocumentManager::instance()->currentDocument()->undoStack(); }
    // A missing number reads as -1, which keeps it apart from the valid first number 0.
    static int indexPos(const KEntityHandle &e) { return e->usrExt().value(QStringLiteral("IndexPos"), -1).toInt(); }
    // Reads true for a stored true as well as for a stored 1, and false when the key is missing.
    static bool tagged(const KEntityHandle &e) { return e->usrExt().value(QStringLiteral("MarkAdd")).toBool(); }

    // A circle in the document, selected or not, in a module.
    static KEntityHandle hole(double x, double y, bool selected, int layer = 0, int moduleNo = 0)
    {
        KEntityHandle e = BlockTest::circle(x, y, 0.5, layer);
        e->setModule(moduleNo);
        e->setFlag(KEntity::Selected, selected);
        // The document gets the very handle that is returned, so a test can tell an entity changed
        // in place from one that was replaced.
        KDocumentManager::instance()->addEntity(e);
        return e;
    }
    // The document's entity that stands where e stood (the same centre).
    static KEntityHandle at(const KEntityHandle &e)
    {
        // An edit that replaces an entity leaves the old handle outside the document, so the
        // search goes by bounding box and layer. The first match wins; tests that use it have to
        // keep their circles apart.
        for (const KEntityHandle &d : KDocumentManager::instance()->allEntities())
            if (d->boundingRect() == e->boundingRect() && d->layer() == e->layer())
                return d;
        // An empty handle when nothing stands there; the callers dereference the result, so they
        // rely on a match.
        return {};
    }

    // A layer-0 circle tagged as mark number indexPos of module moduleNo.
    static KEntityHandle mark(double x, double y, QVariant indexPos, int moduleNo = 1)
    {
        KEntityHandle e = BlockTest::circle(x, y, 0.5, 0);
        e->setModule(moduleNo);
        // These are the two entries that loading goes by; tests that write the tags themselves use
        // the same keys.
        e->setUsrExt({{QStringLiteral("MarkAdd"), true}, {QStringLiteral("IndexPos"), indexPos}});
        KDocumentManager::instance()->addEntity(e);
        return e;
    }
};

} // namespace

// Loading follows the IndexPos tag and not the order in the document: 2, 0, 1 is read as 0, 1, 2.
// The second circle with number 1 is dropped, which leaves 3 marks out of 5 circles.
TEST_F(MarkLoading, BuildsTheModulesInIndexOrderAndFillsTheTable)
{
    // Stored out of order; the fourth is a repeat of number 1, the fifth untagged.
    const KEntityHandle m2 = mark(30, 0, 2);
    const KEntityHandle m0 = mark(10, 0, 0);
    const KEntityHandle m1 = mark(20, 5, 1);
    mark(40, 0, 1);
    KDocumentManager::instance()->addEntity(BlockTest::circle(50, 0, 0.5, 0));

    // Both spies have to be in place before loading, since the table is filled by signals during
    // the call.
    QSignalSpy rows(locator(), &CMarkLocatorAction::showTableData);
    QSignalSpy cleared(locator(), &CMarkLocatorAction::clearTableData);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 1);
    const MarkModule &module = locator()->modules.at(0);
    EXPECT_EQ(module.moduleNo, 1);
    EXPECT_EQ(module.status, QStringLiteral("[N]"));
    ASSERT_EQ(module.markCount, 3);
    // The entity list runs parallel to the mark slots: entity i belongs to marks[i].
    EXPECT_EQ(module.entities, (QList<KEntityHandle>{m0, m1, m2}));
    EXPECT_DOUBLE_EQ(module.marks[1].theoryX, 20);
    EXPECT_DOUBLE_EQ(module.marks[1].theoryY, 5);
    EXPECT_DOUBLE_EQ(module.marks[2].theoryX, 30);
    EXPECT_TRUE(locator()->isAdd());
    EXPECT_TRUE(locator()->showMarkLabels);
    // One model name per mark, empty until one is chosen; the table shows such a row as default.
    EXPECT_EQ(locator()->templateNames, (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(KBlockModelView::instance()->canvasView(), KDrawingView::instance());

    // Three rows and five empty ones up to minModelCount (8).
    EXPECT_EQ(cleared.count(), 1);
    ASSERT_EQ(rows.count(), 8);
    // The number shown starts at 1, so row 1 shows 2. Points have two decimals, and the module
    // column joins number and status.
    EXPECT_EQ(rows.at(1).at(0).toString(), QStringLiteral("2"));
    EXPECT_EQ(rows.at(1).at(1).toString(), QStringLiteral("(20.00,5.00)"));
    // The actual point stays at zero until the mark is recognised.
    EXPECT_EQ(rows.at(1).at(2).toString(), QStringLiteral("(0.00,0.00)"));
    EXPECT_EQ(rows.at(1).at(3).toString(), QStringLiteral("1[N]"));
    EXPECT_EQ(rows.at(1).at(4).toString(), QStringLiteral("default"));
    EXPECT_TRUE(rows.at(3).at(0).toString().isEmpty());
    // markRow keeps the table row of each mark, counted from 0.
    EXPECT_EQ(module.markRow[2], 2);

    // With synchronous locate-cut the labels stay off.
    locator()->modules.clear(); // resetData would untag the marks
    // The first load switched the labels on, so the flag is put back by hand; otherwise the check
    // below would see the old value.
    locator()->showMarkLabels = false;
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 1);
    EXPECT_EQ(locator()->modules.at(0).markCount, 3);
    EXPECT_FALSE(locator()->showMarkLabels);
}

// The block overlay numbers the drawn points of all marks, module after
// module, while the labels are on.
TEST_F(MarkLoading, NumberedMarksFollowTheModulesWhileLabelsAreOn)
{
    // The mark of module 3 is stored first but numbered last: module 1 gives (3,4) with index 0
    // and (1,2) with index 1, then module 3 gives (0,0).
    mark(0, 0, 2, 3);
    mark(1, 2, 1, 1);
    mark(3, 4, 0, 1);
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->showMarkLabels);
    const KJobMarks *marks = KJobMarks::current();
    EXPECT_EQ(marks, locator()) << "the program's seam is connected";
    EXPECT_EQ(marks->moduleCount(), 2);
    EXPECT_EQ(marks->numberedMarks(), (QList<QPointF>{{3, 4}, {1, 2}, {0, 0}}));
    locator()->showMarkLabels = false;
    // Hiding the labels empties only the list of points; the modules stay until the reset.
    EXPECT_TRUE(marks->numberedMarks().isEmpty());
    locator()->resetData();
    EXPECT_EQ(marks->moduleCount(), 0);
}

// The circles come in for modules 3, 1, 0 and 1, and the records have to stand as 0, 1, 3. Number
// 0 counts as a module like the others, and the two circles of module 1 share one record.
TEST_F(MarkLoading, ModulesSortByNumber)
{
    mark(0, 0, 0, 3);
    mark(1, 0, 1, 1);
    mark(2, 0, 2, 0);
    mark(3, 0, 3, 1);
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 3);
    EXPECT_EQ(locator()->modules.at(0).moduleNo, 0);
    EXPECT_EQ(locator()->modules.at(1).moduleNo, 1);
    EXPECT_EQ(locator()->modules.at(1).markCount, 2);
    EXPECT_EQ(locator()->modules.at(2).moduleNo, 3);
    EXPECT_EQ(locator()->getMarkCount(), 4);
}

// After a move of the job the recognised points no longer fit, so the shift of the theory points
// also drops the actual points, the status and the located flag.
TEST_F(MarkLoading, FollowingAMoveShiftsTheTheoryPointsAndLeavesTheDocument)
{
    const KEntityHandle m0 = mark(10, 10, 0);
    mark(20, 10, 1);
    locator()->loadMarkPoint();
    // Makes the module look located; without these values the resets below would pass on untouched
    // defaults.
    locator()->modules[0].marks[0].actualX = 11;
    locator()->modules[0].status = QStringLiteral("[Y]");
    locator()->locatedPlatform1 = true;

    locator()->updateMarkLocatorThoery(5, 5);
    const MarkModule &module = locator()->modules.at(0);
    EXPECT_DOUBLE_EQ(module.marks[0].theoryX, 15);
    EXPECT_DOUBLE_EQ(module.marks[0].theoryY, 15);
    EXPECT_DOUBLE_EQ(module.marks[1].theoryX, 25);
    EXPECT_DOUBLE_EQ(module.marks[0].actualX, 0);
    EXPECT_EQ(module.status, QStringLiteral("[N]"));
    EXPECT_FALSE(locator()->locatedPlatform1);
    // Only the records are shifted, as moving the entities is left to the caller: the circle's
    // centre stays at 10 while its theory point is at 15.
    EXPECT_DOUBLE_EQ(m0->boundingRect().center().x(), 10) << "the document is not moved";
    EXPECT_TRUE(KDocumentManager::instance()->allEntities().contains(m0));
}

TEST_F(MarkLoading, ResetClearsEverythingAndUntagsTheMarks)
{
    const KEntityHandle m0 = mark(10, 10, 0);
    // A tagged circle on another layer shows how far the untagging reaches.
    KEntityHandle onLayer1 = BlockTest::circle(0, 0, 1, 1);
    onLayer1->setUsrExt({{QStringLiteral("MarkAdd"), true}});
    KDocumentManager::instance()->addEntity(onLayer1);
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->showMarkLabels);

    QList<int> order;
    // Declared after the list it fills, so its connections end before the list does.
    QObject receiver;
    QObject::connect(locator(), &CMarkLocatorAction::clearTableData, &receiver, [&order] { order << 1; });
    QObject::connect(locator(), &CMarkLocatorAction::initTableData, &receiver, [&order] { order << 2; });
    // The canvas is taken away first, so finding it again below proves that the reset itself
    // connects it.
    KBlockModelView::instance()->setCanvasView(nullptr);
    locator()->resetData();
    EXPECT_TRUE(locator()->modules.isEmpty());
    EXPECT_FALSE(locator()->isAdd());
    EXPECT_FALSE(locator()->showMarkLabels);
    EXPECT_TRUE(locator()->templateNames.isEmpty());
    EXPECT_EQ(m0->usrExt().value(QStringLiteral("MarkAdd")).toInt(), 0);
    EXPECT_TRUE(onLayer1->usrExt().value(QStringLiteral("MarkAdd")).toBool()) << "only layer 0 is untagged";
    // The table is cleared before it is set up anew; the other way round, the clearing would wipe
    // the fresh rows.
    EXPECT_EQ(order, (QList<int>{1, 2}));
    EXPECT_EQ(KBlockModelView::instance()->canvasView(), KDrawingView::instance());
}

// Decoding the blocks is what triggers the loading here: the test never calls loadMarkPoint
// itself.
TEST_F(MarkLoading, DecodedBlocksLoadTheMarksOnceConnected)
{
    mark(10, 10, 0);
    KEntityHandle frame = BlockTest::square(0, 0, 20, 13);
    // These entries are what make a plain square a block entity of group 1.
    frame->setUsrExt({{QStringLiteral("EntType"), QStringLiteral("BlockEnt")}, {QStringLiteral("blockGroup"), 1}});
    KDocumentManager::instance()->addEntity(frame);

    CDataModelManger::instance()->connectSignals();
    CDataModelManger::instance()->connectSignals(); // once only, however often called
    CDataModelManger::instance()->decodeBlockList(true);
    ASSERT_EQ(locator()->modules.size(), 1);
    EXPECT_EQ(locator()->modules.at(0).markCount, 1);
    CDataModelManger::instance()->decodeBlockList(false);
    // A further decode, now with false, must not enter the mark a second time.
    EXPECT_EQ(locator()->modules.at(0).markCount, 1);
}

// The circles are picked in a mixed order to show that the numbers come from the positions: lower
// row first, and from left to right within a row.
TEST_F(MarkLoading, AddingTagsTheSelectionInPositionOrderWithoutAnUndoStep)
{
    const KEntityHandle topRight = hole(10, 10, true);
    const KEntityHandle bottomLeft = hole(0, 0, true);
    const KEntityHandle topLeft = hole(0, 10, true);
    const KEntityHandle bottomRight = hole(10, 0, true);
    const KEntityHandle onLayer1 = hole(5, 5, true, 1);
    const KEntityHandle unselected = hole(20, 20, false);
    const KEntityHandle alreadyTagged = hole(30, 30, true);
    // Tagged before the call with a number that adding four marks would not give out, so
    // renumbering would show.
    alreadyTagged->setUsrExt({{QStringLiteral("MarkAdd"), 1}, {QStringLiteral("IndexPos"), 7}});
    // Taken before the call, as tagging must add nothing to the undo stack.
    const int commands = stack()->count();

    locator()->markLocatorAdd(true);
    EXPECT_EQ(indexPos(bottomLeft), 0);
    EXPECT_EQ(indexPos(bottomRight), 1);
    EXPECT_EQ(indexPos(topLeft), 2);
    // The circle at (10,10) was selected first and still gets the last number, 3.
    EXPECT_EQ(indexPos(topRight), 3);
    for (const KEntityHandle &e : {bottomLeft, bottomRight, topLeft, topRight})
        EXPECT_TRUE(tagged(e));
    EXPECT_FALSE(tagged(onLayer1));
    EXPECT_FALSE(tagged(unselected));
    EXPECT_EQ(indexPos(alreadyTagged), 7) << "a mark already tagged is left as it is";
    EXPECT_EQ(stack()->count(), commands);
    EXPECT_TRUE(KDocumentManager::instance()->allEntities().contains(topRight)) << "tagged in place";

    ASSERT_EQ(locator()->modules.size(), 1);
    const MarkModule &module = locator()->modules.at(0);
    // The circle tagged beforehand takes no place in this record, although it was selected too.
    EXPECT_EQ(module.entities, (QList<KEntityHandle>{bottomLeft, bottomRight, topLeft, topRight}));
    EXPECT_DOUBLE_EQ(module.marks[1].theoryX, 10);
    EXPECT_DOUBLE_EQ(module.marks[2].theoryY, 10);
    EXPECT_TRUE(locator()->isAdd());
    EXPECT_EQ(locator()->templateNames.size(), 4);

    // The tags read back as the same marks.
    locator()->modules.clear();
    // With the records emptied by hand the tags are the only source left, so equal lists show that
    // adding wrote them completely.
    locator()->loadMarkPoint();
    ASSERT_EQ(locator()->modules.size(), 1);
    EXPECT_EQ(locator()->modules.at(0).entities, (QList<KEntityHandle>{bottomLeft, bottomRight, topLeft, topRight}));
}

// Two heads over one coil: every mark is entered twice, and the tags number
// the mark entities so that loading finds them again.
TEST_F(MarkLoading, DualHeadAddingNumbersTheEntitiesAndReloadsTheSameRows)
{
    // The mode has to be set before adding, which decides by it whether a mark is entered once or
    // twice.
    CoilProductionStandIn::plugged().mode = 2;
    RecordedTable table(locator());
    const KEntityHandle a = hole(0, 0, true);
    const KEntityHandle b = hole(10, 0, true);
    const KEntityHandle c = hole(20, 0, true);
    locator()->markLocatorAdd();
    EXPECT_EQ(indexPos(a), 0);
    EXPECT_EQ(indexPos(b), 1);
    EXPECT_EQ(indexPos(c), 2);
    ASSERT_EQ(locator()->modules.size(), 1);
    // Three circles and two heads give 6 marks, while the tags above only run from 0 to 2.
    EXPECT_EQ(locator()->modules.at(0).markCount, 6);
    const QList<QStringList> added = table.markRows();
    ASSERT_EQ(added.size(), 6);
    // Rows 0 and 1, 2 and 3, 4 and 5 belong together and must show the same theory point.
    for (int pair = 0; pair < 3; ++pair)
        EXPECT_EQ(added.at(2 * pair).at(1), added.at(2 * pair + 1).at(1)) << "two rows per theory point";
    EXPECT_EQ(added.at(4).at(1), QStringLiteral("(20.00,0.00)"));

    locator()->modules.clear();
    locator()->loadMarkPoint();
    // Compares all five columns of all six rows, so order, numbers and module text have to come
    // back as well.
    EXPECT_EQ(table.markRows(), added);
}

// A module record holds 800 marks: the 801st is left out, by loading and by
// adding alike, with one line for the call.
TEST_F(MarkLoading, TheEightHundredAndFirstMarkIsLeftOut)
{
    // Both ways of filling a record have to keep to the same limit, so one body runs for each.
    for (bool adding : {false, true}) {
        SCOPED_TRACE(adding ? "adding" : "loading");
        KDocumentManager::instance()->clearEntities();
        locator()->modules.clear();
        QList<KEntityHandle> holes;
        // Indexes 0 to 800 make 801 circles, one more than fit. Both helpers are used with module
        // 0, so that they all compete for one record.
        for (int i = 0; i < 801; ++i) {
            if (adding)
                holes << hole(i, 0, true);
            else
                holes << mark(i, 0, i, 0);
        }
        // The capture starts after the circles are built, so it holds only what the call itself
        // logs.
        VarnokTest::MessageCapture log;
        if (adding)
            locator()->markLocatorAdd();
        else
            locator()->loadMarkPoint();
        ASSERT_EQ(locator()->modules.size(), 1);
        EXPECT_EQ(locator()->modules.at(0).markCount, 800);
        EXPECT_EQ(locator()->modules.at(0).entities.size(), 800);
        // The text reports how many were left out: 801 less 800 is 1.
        EXPECT_EQ(log.count(QStringLiteral("模块Mark点超过800个，已忽略1个")), 1);
        const QList<VarnokTest::LoggedMessage> lines = log.messages();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().type, QtWarningMsg);
        // Checked for adding only, since when loading the test has tagged every circle itself.
        if (adding)
            EXPECT_FALSE(tagged(holes.last())) << "a mark that did not fit stays untagged";
    }
}

// One question covers the whole selection: yes moves the circles of other modules too, no leaves
// them and still takes in the free ones.
TEST_F(MarkLoading, AddingTheSelectionToAModuleAsksOnceForMarksOfAnother)
{
    struct Case
    {
        QMessageBox::StandardButton answer;
        int secondModule;
    };
    // The target is module 2. Yes brings the second circle there from module 1, no leaves it in 1;
    // the first and third go to 2 both times.
    for (const Case &c : {Case{QMessageBox::Yes, 2}, Case{QMessageBox::No, 1}}) {
        SCOPED_TRACE(c.answer == QMessageBox::Yes ? "是" : "否");
        KDocumentManager::instance()->clearEntities();
        stack()->clear();
        const KEntityHandle first = hole(0, 0, true);
        const KEntityHandle second = hole(10, 0, true, 0, 1);
        const KEntityHandle third = hole(20, 0, true);
        // Kept to show later that the undo brings back the flags, the selection among them, and
        // not just the module number.
        const quint32 secondFlags = second->flags();
        locator()->setModuleNo(2);
        QSignalSpy numberChanged(locator(), &CMarkLocatorAction::moduleNoChanged);
        VarnokTest::ScriptedDialogs dialogs;
        // The answer has to be queued before the call, because the question is asked and answered
        // inside it.
        dialogs.answerNextMessage(c.answer);

        locator()->addLocatorModule();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first().text,
                  QStringLiteral("当前选择数据中存在已加入到模块的孔，是否加入到新的模块?"));
        EXPECT_TRUE(dialogs.messages().first().title.isEmpty());
        // The number moves on from 2 to 3 after adding, ready for the next module, and is
        // announced once.
        EXPECT_EQ(locator()->moduleNo(), 3);
        EXPECT_EQ(numberChanged.count(), 1);
        EXPECT_EQ(locator()->property("moduleNo").toInt(), 3);

        // All three circles change in one command, so a single undo takes the whole addition back.
        ASSERT_EQ(stack()->count(), 1);
        const auto *command = static_cast<const KModifyEntityCommand *>(stack()->command(0));
        EXPECT_EQ(command->text(), QStringLiteral("编辑"));
        EXPECT_EQ(command->oldList().size(), 3);
        ASSERT_EQ(command->newList().size(), 3) << "each selected entity once";
        const QList<KEntityHandle> all = KDocumentManager::instance()->allEntities();
        // Still three: the changed entities take the place of the old ones instead of joining
        // them.
        EXPECT_EQ(all.size(), 3);
        EXPECT_EQ(at(first)->module(), 2);
        EXPECT_EQ(at(second)->module(), c.secondModule);
        EXPECT_EQ(at(third)->module(), 2);
        // The change was made on a copy, and the object first selected stays as it was.
        EXPECT_EQ(second->module(), 1) << "the original is kept for the undo";

        // The undo puts the original objects back, which is why they are found by handle here and
        // not by position.
        stack()->undo();
        EXPECT_TRUE(KDocumentManager::instance()->allEntities().contains(second));
        EXPECT_EQ(second->flags(), secondFlags);
        EXPECT_EQ(first->module(), 0);
    }
}

// An entity stores its module number in eight bits, while the locator's own number is not cut and
// goes on from 256 to 257.
TEST_F(MarkLoading, ModuleNumbersOutsideEightBitsAndEmptyRequests)
{
    // The circle starts in module 5, so adding it to another number raises the question that is
    // answered below.
    const KEntityHandle e = hole(0, 0, true, 0, 5);
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    locator()->setModuleNo(256);
    locator()->addLocatorModule();
    EXPECT_EQ(at(e)->module(), 0) << "256 is stored as 0";
    EXPECT_EQ(locator()->moduleNo(), 257);
    EXPECT_EQ(stack()->count(), 1);

    // Number 0, or nothing selected: nothing happens.
    locator()->setModuleNo(0);
    locator()->addLocatorModule();
    EXPECT_EQ(locator()->moduleNo(), 0);
    locator()->setModuleNo(4);
    // The addition replaced the circle, so the selection flag has to be cleared on the document's
    // entity and not on e.
    at(e)->setFlag(KEntity::Selected, false);
    locator()->addLocatorModule();
    EXPECT_EQ(locator()->moduleNo(), 4);
    EXPECT_EQ(stack()->count(), 1);
    // The box count stays at 1 as well: a request with nothing to do asks no question.
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// The one-key way needs no selection. A circle without a block position goes to module 1, one with
// a position to that position plus 1.
TEST_F(MarkLoading, OneKeyModulesFollowTheBlockPositionsAndSpareTheFrames)
{
    const KEntityHandle plain = hole(0, 0, false);
    const KEntityHandle inBlock = hole(10, 0, false, 1);
    // Position 4 leads to module 5, as positions count from 0 and modules from 1.
    inBlock->setUsrExt({{QStringLiteral("EntInblockPosIndex"), 4}});
    // The frame on layer 13 starts with module 9, a number the one-key way gives to no circle
    // here, so any change would show.
    const KEntityHandle frame = hole(20, 0, false, 13, 9);
    const quint32 frameFlags = frame->flags();

    locator()->onekeyAddLocatorModule();
    EXPECT_EQ(at(plain)->module(), 1);
    EXPECT_EQ(at(inBlock)->module(), 5);
    // Compares handles: the same object has to stand there, not an equal copy.
    EXPECT_EQ(at(frame), frame) << "layer 13 is not replaced";
    EXPECT_EQ(frame->flags(), frameFlags);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));

    // Dissolving module 5 leaves module 1; dissolving all clears the marks too.
    const KEntityHandle markOfModule1 = at(plain);
    // Written to the replacement in the document; the first handle has been out of it since the
    // edit above.
    markOfModule1->setUsrExt({{QStringLiteral("MarkAdd"), 1}, {QStringLiteral("IndexPos"), 0}});
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->haveMark());
    // Only the circle that was in a block has this number, so the mark's own module is not the one
    // dissolved.
    locator()->setModuleNo(5);
    locator()->deleteLocateMode();
    EXPECT_EQ(at(inBlock)->module(), 0);
    EXPECT_EQ(at(plain)->module(), 1);
    EXPECT_EQ(at(frame)->module(), 9);
    EXPECT_EQ(stack()->count(), 2);
    EXPECT_FALSE(locator()->haveMark()) << "a dissolved module clears the mark data";
    // Dissolving leaves the number as it is, unlike adding, which moves it on.
    EXPECT_EQ(locator()->moduleNo(), 5);
    locator()->setModuleNo(7); // no entity in module 7: no edit
    locator()->deleteLocateMode();
    EXPECT_EQ(stack()->count(), 2);

    // Tagged and loaded again so that there is mark data for the one-key dissolving to clear.
    at(plain)->setUsrExt({{QStringLiteral("MarkAdd"), 1}, {QStringLiteral("IndexPos"), 0}});
    locator()->loadMarkPoint();
    ASSERT_TRUE(locator()->haveMark());
    locator()->onekeyDeleteLocateModule();
    EXPECT_EQ(at(plain)->module(), 0);
    EXPECT_EQ(at(inBlock)->module(), 0);
    EXPECT_EQ(at(frame), frame);
    EXPECT_EQ(frame->module(), 9);
    // Dissolving everything starts the numbering again at 1, where dissolving one module kept its
    // 5.
    EXPECT_EQ(locator()->moduleNo(), 1);
    EXPECT_FALSE(locator()->haveMark());
    // One more command for all modules together, so the single undo below brings the circles back
    // at once.
    EXPECT_EQ(stack()->count(), 3);

    // Undo brings the modules back.
    stack()->undo();
    EXPECT_EQ(at(plain)->module(), 1);
}

// A table row counts the marks through all modules, so deleting has to turn it into a module and a
// slot, and must go by the module's place in the list and not by its number.
TEST_F(MarkLoading, DeletingARowRemovesTheMarkItNames)
{
    // row is the table row that gets selected; moduleIndex and markIndex are the place in the
    // records where that mark is expected.
    struct Case
    {
        const char *name;
        std::vector<int> moduleNos;
        int marksEach;
        int row;
        int moduleIndex;
        int markIndex;
    };
    // With 4 marks each, rows 0 to 3 are the first module's and row 4 is slot 0 of the second.
    // With modules 0 and 3 of 2 marks each, row 3 is slot 1 of the second, which stands at
    // position 1 and not 3.
    const Case cases[] = {
        {"the first row of the second module", {1, 2}, 4, 4, 1, 0},
        {"module numbers are no positions", {0, 3}, 2, 3, 1, 1},
        {"module 1 after module 0", {0, 1}, 2, 2, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KDocumentManager::instance()->clearEntities();
        locator()->modules.clear();
        // Made before loading, since deleting checks the row against what the table shows.
        RecordedTable table(locator());
        // Runs on through both modules, so no number is repeated and no mark is dropped by the
        // loading.
        int index = 0;
        QList<QList<KEntityHandle>> entities;
        for (int moduleNo : c.moduleNos) {
            entities.append(QList<KEntityHandle>());
            for (int j = 0; j < c.marksEach; ++j, ++index)
                entities.last() << mark(index * 10, moduleNo, index, moduleNo);
        }
        locator()->loadMarkPoint();
        const KEntityHandle target = entities[c.moduleIndex][c.markIndex];
        target->setFlag(KEntity::Selected, true);
        // The slot behind the target, copied before it moves up. When the target is the last mark,
        // this is an unused slot with zeros, and the check below still holds.
        const MarkPoint next = locator()->modules.at(c.moduleIndex).marks[std::size_t(c.markIndex + 1)];
        // There are exactly two modules, so 1 less the index names the other one; a copy is needed
        // to compare it afterwards.
        const MarkModule otherBefore = locator()->modules.at(1 - c.moduleIndex);
        QSignalSpy deleted(locator(), &CMarkLocatorAction::deleteMarkData);
        VarnokTest::MessageCapture log;

        locator()->setSelectIndex(c.row);
        locator()->markListDelete();
        ASSERT_EQ(deleted.count(), 1);
        EXPECT_EQ(deleted.first().first().toInt(), c.row);
        EXPECT_TRUE(log.contains(QStringLiteral("删除选中Mark点")));
        const MarkModule &module = locator()->modules.at(c.moduleIndex);
        EXPECT_EQ(module.markCount, c.marksEach - 1);
        EXPECT_FALSE(module.entities.contains(target));
        EXPECT_DOUBLE_EQ(module.marks[std::size_t(c.markIndex)].theoryX, next.theoryX) << "the next mark moved up";
        // marksEach - 1 was the last slot in use. Left as it was, it would repeat the last mark
        // behind the shortened count.
        EXPECT_EQ(module.marks[std::size_t(c.marksEach - 1)].theoryX, 0.0) << "the freed slot is zeroed";
        EXPECT_EQ(locator()->modules.at(1 - c.moduleIndex).markCount, otherBefore.markCount);
        EXPECT_EQ(locator()->modules.at(1 - c.moduleIndex).entities, otherBefore.entities);
        // The circle itself is only untagged and deselected; it is the mark that is deleted.
        EXPECT_FALSE(tagged(target));
        EXPECT_FALSE(target->isSelected());
        EXPECT_TRUE(locator()->showMarkLabels);

        // The job read again holds every mark left.
        const int left = locator()->getMarkCount();
        locator()->modules.clear();
        locator()->loadMarkPoint();
        // Loading goes by the tags alone, so equal counts show that taking one number out loses no
        // other mark: 2 modules of 4 leave 7, 2 of 2 leave 3.
        EXPECT_EQ(locator()->getMarkCount(), left);
        EXPECT_EQ(left, int(c.moduleNos.size()) * c.marksEach - 1);
    }
}

// A row is deleted only if it names a mark completely; anything else gives a short message and
// leaves records and tags alone.
TEST_F(MarkLoading, DeletingWithoutACompleteRowChangesNothing)
{
    RecordedTable table(locator());
    for (int i = 0; i < 4; ++i)
        mark(i * 10, 0, i);
    locator()->loadMarkPoint();
    const KEntityHandle first = locator()->modules.at(0).entities.at(0);
    // A mark is selected on the canvas throughout, to show that the table row decides and not this
    // selection.
    first->setFlag(KEntity::Selected, true);
    locator()->setFormwork(2, QString()); // row 2 has lost its model name

    // Four marks fill rows 0 to 3. Row 9 is past the end, -1 is no row, 4 is the first padding row
    // and 2 has an empty model cell.
    for (int row : {9, -1, 4, 2}) {
        SCOPED_TRACE(row);
        VarnokTest::ScriptedDialogs dialogs;
        QSignalSpy deleted(locator(), &CMarkLocatorAction::deleteMarkData);
        locator()->setSelectIndex(row);
        locator()->markListDelete();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("没有选中Mark点，不能删除"));
        // The box closes by itself after this time, so it does not hold up the operator.
        EXPECT_EQ(dialogs.messages().first().timeoutMs, 1200);
        EXPECT_EQ(deleted.count(), 0);
        EXPECT_EQ(locator()->modules.at(0).markCount, 4);
        EXPECT_TRUE(tagged(first));
    }
    // Row 0 has all its cells, which shows that the refusals above come from the rows and not from
    // the table.
    EXPECT_TRUE(locator()->isMarkListData(0));
    EXPECT_FALSE(locator()->isMarkListData(2));
    EXPECT_FALSE(locator()->isMarkListData(5)) << "a padding row";
}

// Takes back only the tags in the document; the records and the table stay until something else
// clears them.
TEST_F(MarkLoading, RedoMarkEntUntagsOnlyTheMarks)
{
    const KEntityHandle m0 = mark(0, 0, 0);
    KEntityHandle onLayer1 = BlockTest::circle(5, 5, 1, 1);
    onLayer1->setUsrExt({{QStringLiteral("MarkAdd"), true}});
    KDocumentManager::instance()->addEntity(onLayer1);
    locator()->loadMarkPoint();
    QSignalSpy cleared(locator(), &CMarkLocatorAction::clearTableData);

    locator()->redoMarkEnt();
    EXPECT_FALSE(tagged(m0));
    // The number is still there: a removed entry would read as -1.
    EXPECT_EQ(indexPos(m0), 0);
    EXPECT_TRUE(tagged(onLayer1));
    EXPECT_TRUE(locator()->haveMark()) << "only the tags change";
    EXPECT_EQ(cleared.count(), 0);
}

TEST_F(MarkLoading, TheoryPointsShiftAndMapToTheScreen)
{
    mark(10, 20, 0, 1);
    mark(30, 40, 1, 2);
    locator()->loadMarkPoint();
    // The shift applies to the first module only, here by 1 in x.
    locator()->markPointsOffset(1, 0);
    EXPECT_DOUBLE_EQ(locator()->modules.at(0).marks[0].theoryX, 11);
    EXPECT_DOUBLE_EQ(locator()->modules.at(0).marks[0].theoryY, 20);
    EXPECT_DOUBLE_EQ(locator()->modules.at(1).marks[0].theoryX, 30) << "only the first module";
    // Taken back, so that the screen points below follow from the round numbers 10 and 20.
    locator()->markPointsOffset(-1, 0);

    KDrawingView *view = KDrawingView::instance();
    view->setFactor(2);
    view->setOffset(QPointF(100, 300));
    const QVariantList screen = locator()->getTheray();
    ASSERT_EQ(screen.size(), 2);
    // The factor scales and the offset is added, with y turned downwards: x is 100 + 2 * 10 = 120,
    // y is 300 - 2 * 20 = 260.
    EXPECT_EQ(screen.at(0).toPointF(), QPointF(120, 260));
    EXPECT_EQ(screen.at(1).toPointF(), QPointF(160, 220));

    // The results come back through references; -1 is no coordinate of the first mark, so a call
    // that writes nothing would show.
    double x = -1, y = -1;
    locator()->getFirtMarkPoint(x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(10, 20));
    locator()->markOffset = QPointF(0.5, -0.25);
    locator()->getMarkOffset(x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(0.5, -0.25));

    // Model names of the rows.
    QSignalSpy cell(locator(), &CMarkLocatorAction::setTableData);
    locator()->addTemplate(1, QStringLiteral("m1"));
    locator()->setFormwork(1, QStringLiteral("m1"));
    EXPECT_EQ(locator()->templateNames, (QStringList{QString(), QStringLiteral("m1")}));
    // One signal for two calls: the first only keeps the name, the second changes the cell.
    ASSERT_EQ(cell.count(), 1);
    EXPECT_EQ(cell.first(), (QList<QVariant>{1, QStringLiteral("m1"), 261}));
    // Two marks give the indexes 0 and 1, so index 2 is refused and the list does not grow.
    locator()->addTemplate(2, QStringLiteral("m2")); // outside the rows
    EXPECT_EQ(locator()->templateNames.size(), 2);

    // Without modules the outputs stay.
    locator()->resetData();
    // Values no mark has had in this test, to show that the call leaves both outputs alone.
    x = 7;
    y = 8;
    locator()->getFirtMarkPoint(x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(7, 8));
    locator()->markPointsOffset(1, 1); // nothing to shift
    EXPECT_TRUE(locator()->getTheray().isEmpty());
}
