/*
 * Checks how a document keeps its entities in a spatial index, numbers them and announces changes,
 * and how a manager holds several documents and forwards calls to the current one. The tests add
 * entities made by line() through a KDocument or a KDocumentManager, then compare counts, order
 * numbers and index queries, by way of asSet where the order of the answer is left open. Additions
 * and erasures are announced through the single MsgEmitter instance, so a spy has to exist before
 * the change it is to count. The frozen layer flags are process-wide too, and a test that changes
 * them must put them back.
 */
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityTree.h"
#include "settings/KLayerDefaults.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

KEntityHandle line(double x1, double y1, double x2, double y2, int layer = 1)
{
    KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    return e;
}

// Compares lists by entity identity: the order is ignored and a handle listed twice collapses to
// one element, so tests that care about duplicates check a count as well. The raw pointers stay
// valid only as long as some handle keeps the entities alive.
std::set<KEntity *> asSet(const QList<KEntityHandle> &list)
{
    std::set<KEntity *> out;
    for (const KEntityHandle &e : list)
        out.insert(e.data());
    return out;
}

// Restores the process-wide frozen flags a test changes.
struct FrozenLayers
{
    // The copy is taken when the guard is constructed and written back by the destructor, so the
    // flags return to their old values even when a failed ASSERT leaves the test early.
    QList<bool> saved = layerFrozenFlags;
    ~FrozenLayers() { layerFrozenFlags = saved; }
};

} // namespace

TEST(KDocumentManager, StartsWithOneUntitledDocument)
{
    KDocumentManager manager;
    EXPECT_EQ(manager.documentCount(), 1);
    ASSERT_NE(manager.currentDocument(), nullptr);
    EXPECT_EQ(manager.currentDocument(), manager.documentAt(0));
    EXPECT_EQ(manager.currentDocument()->name(), "untitled");
    // With one document only index 0 is valid; an index past the end or below zero gives nullptr
    // rather than the nearest document.
    EXPECT_EQ(manager.documentAt(1), nullptr);
    EXPECT_EQ(manager.documentAt(-1), nullptr);
    EXPECT_EQ(manager.topLevelCount(), 0);
    EXPECT_EQ(manager.entitiesCount(), 0);
    EXPECT_TRUE(manager.allEntities().isEmpty());
    EXPECT_EQ(manager.jobSuffixes(), (QStringList{"vkc", "vks", "vkm"}));
    // The names of the format come first, then those PCB programs write; all
    // lower case, without the dot (compared ignoring case).
    EXPECT_EQ(manager.gerberSuffixes().mid(0, 2), (QStringList{"gbr", "gbx"}));
    EXPECT_EQ(manager.drillSuffixes().value(0), "drl");
    for (const QString &suffix : manager.gerberSuffixes() + manager.drillSuffixes()) {
        EXPECT_EQ(suffix, suffix.toLower());
        EXPECT_FALSE(suffix.contains('.'));
    }
    // For QUndoStack a limit of 0 means that the number of commands is unlimited.
    EXPECT_EQ(manager.currentDocument()->undoStack()->undoLimit(), 0);
    // A QObject parent would delete the stack along with its other children, so this pins that no
    // such second owner exists.
    EXPECT_EQ(manager.currentDocument()->undoStack()->parent(), nullptr);
    EXPECT_EQ(KDocumentManager::instance(), KDocumentManager::instance());
}

TEST(KDocumentManager, NewDocumentBecomesCurrentOnlyWhenAsked)
{
    KDocumentManager manager;
    KDocument *first = manager.currentDocument();
    manager.newDocument("second", false);
    EXPECT_EQ(manager.currentDocument(), first);
    EXPECT_EQ(manager.documentAt(1)->name(), "second");
    manager.newDocument("third", true);
    EXPECT_EQ(manager.currentDocument()->name(), "third");

    // Forwarding goes to the current document only.
    manager.addEntity(line(0, 0, 1, 1));
    // The untitled document is 0 and "second" is 1, so the current "third" is at index 2.
    EXPECT_EQ(manager.documentAt(2)->topLevelCount(), 1);
    EXPECT_EQ(first->topLevelCount(), 0);
}

// The same rule over a document's maps and over the manager's own.
TEST(KDocumentManager, LayerIndexOfName)
{
    KDocumentManager manager;
    KDocument document;
    // The three lists run in parallel: entry 0 works on the document and entry 1 on the manager,
    // so index k below must pick the same target from each of them.
    const QList<std::function<int(const QString &)>> lookUps = {
        [&](const QString &n) { return document.layerIndexOfName(n); },
        [&](const QString &n) { return manager.layerIndexOfName(n); },
    };
    const QList<std::function<void(const QMap<QString, int> &)>> setFixed = {
        [&](const QMap<QString, int> &m) { document.setFixedLayerNames(m); },
        [&](const QMap<QString, int> &m) { manager.setFixedLayerNames(m); },
    };
    const QList<std::function<QMap<QString, int>()>> automatic = {
        [&] { return document.autoLayerNames(); },
        [&] { return manager.autoLayerNames(); },
    };
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "document" : "manager");
        // While a fixed map is set, it alone decides: the match is case-sensitive, an unknown name
        // gives 0, and failed look-ups leave no automatic name behind.
        setFixed[k]({{"Layer1", 1}});
        EXPECT_EQ(lookUps[k]("Layer1"), 1);
        EXPECT_EQ(lookUps[k]("LAYER1"), 0);
        EXPECT_EQ(lookUps[k]("B"), 0);
        EXPECT_TRUE(automatic[k]().isEmpty());

        // An empty fixed map switches to automatic numbering. A new name takes the next free index
        // from 1 and keeps it, which is why the second look-up of "A" gives 1 again and "C" then
        // gets 3.
        setFixed[k]({});
        EXPECT_EQ(lookUps[k]("A"), 1);
        EXPECT_EQ(lookUps[k]("B"), 2);
        EXPECT_EQ(lookUps[k]("A"), 1);
        EXPECT_EQ(lookUps[k]("C"), 3);
        // A, B and C hold 1 to 3, so N4 to N16 fill the rest up to 16. The next new name gets 0
        // and is not recorded, so asking twice changes nothing and earlier names keep their index.
        for (int i = 4; i <= 16; ++i)
            EXPECT_EQ(lookUps[k](QString("N%1").arg(i)), i);
        EXPECT_EQ(lookUps[k]("seventeenth"), 0);
        EXPECT_EQ(lookUps[k]("seventeenth"), 0);
        EXPECT_EQ(automatic[k]().size(), 16);
        EXPECT_FALSE(automatic[k]().contains("seventeenth"));
        EXPECT_EQ(lookUps[k]("C"), 3);
    }
    // Clearing frees the numbers as well as the names, so the next new name starts at 1 again.
    document.clearAutoLayerNames();
    EXPECT_EQ(document.layerIndexOfName("Z"), 1);
}

TEST(KDocument, SortedEntitiesRenumberInOrder)
{
    KDocument document;
    const KEntityHandle a = line(0, 0, 1, 1), b = line(2, 2, 3, 3), c = line(4, 4, 5, 5);
    // With orders 7, 3 and 3, b and c tie for the first two places in either order, while a must
    // come last and is renumbered from 7 to 3.
    a->setOrder(7);
    b->setOrder(3);
    c->setOrder(3);
    for (const KEntityHandle &e : {a, b, c})
        document.addEntity(e);
    const QList<KEntityHandle> sorted = document.sortedEntities();
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted.last(), a);
    EXPECT_EQ(asSet(sorted.mid(0, 2)), asSet({b, c}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sorted.at(i)->order(), i + 1);

    // Markers come sorted too, without renumbering.
    a->setFlag(KEntity::Marker);
    c->setFlag(KEntity::Marker);
    // b carries no Marker flag and has to be missing from the result. The numbers -5 and 40 lie
    // outside 1..n, so a renumbering would show at once.
    a->setOrder(-5);
    c->setOrder(40);
    EXPECT_EQ(document.sortedMarkerEntities(), (QList<KEntityHandle>{a, c}));
    EXPECT_EQ(a->order(), -5);
    EXPECT_EQ(c->order(), 40);
}

TEST(KDocument, RenumberingTakesNumbersThatAlreadyRunOneToN)
{
    // Numbers that are a permutation of 1..n give the order as they stand;
    // a gap, a duplicate, zero or a number past n sends them through the sort.
    struct Row
    {
        const char *what;
        std::vector<int> numbers;
        std::vector<int> expected; // resulting order numbers, entity by entity
    };
    // Sorting decides the outcome when the numbers do not run 1..n. For "gap", 5, 1, 9, 2 sort to
    // 1, 2, 5, 9, so the entities get 3, 1, 4, 2. For "zero and negative", -1 becomes 1, 0 becomes
    // 2, 1 becomes 3 and 2 becomes 4.
    const Row rows[] = {
        {"permutation", {3, 1, 4, 2}, {3, 1, 4, 2}},
        {"gap", {5, 1, 9, 2}, {3, 1, 4, 2}},
        {"past n", {2, 3, 4, 5}, {1, 2, 3, 4}},
        {"zero and negative", {0, -1, 2, 1}, {2, 1, 4, 3}},
        {"duplicate within 1..n", {1, 4, 4, 2}, {1, 0, 0, 2}}, // the two 4s become 3 and 4 in either order
    };
    for (const Row &row : rows) {
        KDocument document;
        std::vector<KEntityHandle> entities;
        for (std::size_t i = 0; i < row.numbers.size(); ++i) {
            entities.push_back(line(double(i), 0, double(i) + 1, 1));
            entities.back()->setOrder(row.numbers[i]);
            document.addEntity(entities.back());
        }
        // The callback must run once per entity on both routes, including the permutation row
        // where no number changes.
        int visited = 0;
        document.renumber([&visited](const KEntityHandle &) { ++visited; });
        EXPECT_EQ(visited, int(entities.size())) << row.what;
        const QList<KEntityHandle> sorted = document.sortedEntities();
        for (int k = 0; k < sorted.size(); ++k)
            EXPECT_EQ(sorted.at(k)->order(), k + 1) << row.what;
        for (std::size_t i = 0; i < entities.size(); ++i) {
            // An expected 0 marks an entity whose new number is open. Being at least 3 is enough
            // here, because the loop above has already shown that the numbers run 1 to n without
            // repeats.
            if (row.expected[i] != 0)
                EXPECT_EQ(entities[i]->order(), row.expected[i]) << row.what << " entity " << i;
            else
                EXPECT_GE(entities[i]->order(), 3) << row.what << " entity " << i;
        }
    }
}

TEST(KDocument, CountsAndDuplicates)
{
    KDocument document;
    const KEntityHandle onLayer0 = line(0, 0, 1, 1, 0);
    KEntityHandle arc(new KEntityArc(0, 0, 5, 0, 1));
    arc->setLayer(2);
    KEntityHandle group(new KEntityGroup({line(0, 0, 1, 0), line(1, 0, 1, 1), line(1, 1, 0, 0)}));
    group->setLayer(1);
    for (const KEntityHandle &e : {onLayer0, arc, group})
        document.addEntity(e);
    // entitiesCount goes into groups and leaves out layer 0: one arc and the group's three lines
    // make 4. topLevelCount takes the group as one value and includes the line on layer 0, which
    // makes 3.
    EXPECT_EQ(document.entitiesCount(), 4);
    EXPECT_EQ(document.topLevelCount(), 3);
    EXPECT_EQ(asSet(document.allEntities()), asSet({onLayer0, arc, group}));

    // Selected counts a group once and includes layer 0.
    onLayer0->setFlag(KEntity::Selected);
    group->setFlag(KEntity::Selected);
    EXPECT_EQ(document.selectedCount(), 2);

    KDocument twice;
    const KEntityHandle e = line(0, 0, 1, 1);
    // The index holds one value per add, not one per entity, so erasing takes away a single value
    // and the other stays.
    twice.addEntity(e);
    twice.addEntity(e);
    EXPECT_EQ(twice.topLevelCount(), 2);
    twice.eraseEntity(e);
    EXPECT_EQ(twice.topLevelCount(), 1);
    EXPECT_EQ(twice.allEntities(), (QList<KEntityHandle>{e}));
    twice.eraseEntity(line(0, 0, 1, 1)); // equal box, other entity
    EXPECT_EQ(twice.topLevelCount(), 1);
    twice.clearEntities();
    EXPECT_EQ(twice.topLevelCount(), 0);
}

TEST(KDocument, SignalsOncePerEntity)
{
    QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
    QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);
    KDocument document;
    // The announcement does not depend on anything having been found, so listeners can hear of an
    // erasure for an entity the document never held.
    document.eraseEntity(line(0, 0, 1, 1));
    EXPECT_EQ(erased.count(), 1) << "erasing from an empty document still announces";
    const KEntityHandle e = line(0, 0, 1, 1);
    document.addEntity(e);
    document.addEntity(line(5, 5, 6, 6));
    // A null handle is dropped without a value in the index and without a signal, so both counts
    // stay at 2.
    document.addEntity(KEntityHandle());
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(document.topLevelCount(), 2);
    document.eraseEntity(e);
    // clearEntities is silent: the two erase signals come from the two eraseEntity calls, although
    // one line was still in the document.
    document.clearEntities();
    EXPECT_EQ(erased.count(), 2);
    EXPECT_EQ(added.count(), 2);
}

TEST(KDocumentManager, FrozenLayerHidesSelection)
{
    // Declared before the manager, so it is destroyed after it and the flags change back when the
    // manager is already gone.
    FrozenLayers restore;
    KDocumentManager manager;
    const KEntityHandle a = line(0, 0, 1, 1, 3), b = line(2, 2, 3, 3, 4);
    a->setFlag(KEntity::Selected);
    b->setFlag(KEntity::Selected);
    manager.addEntity(a);
    manager.addEntity(b);
    // Freezing happens after the entities were added, so the selection queries have to read the
    // flags at the time of the call. The entity keeps its own Selected flag, which is why thawing
    // the layer brings it back.
    layerFrozenFlags[3] = true;
    EXPECT_EQ(manager.selectedEntities(), (QList<KEntityHandle>{b}));
    EXPECT_EQ(manager.sortedSelectedEntities(), (QList<KEntityHandle>{b}));
    EXPECT_EQ(manager.selectedCount(), 1);
    EXPECT_TRUE(a->isSelected());
    layerFrozenFlags[3] = false;
    EXPECT_EQ(asSet(manager.selectedEntities()), asSet({a, b}));
    EXPECT_EQ(asSet(manager.sortedSelectedEntities()), asSet({a, b}));
    EXPECT_EQ(manager.selectedCount(), 2);
}

// Boxes far outside the drawing or undefined must neither break the index nor
// make an entity impossible to erase.
TEST(KDocument, DegenerateBoxesStayErasable)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    KDocument document;
    // These boxes defeat ordinary box arithmetic: infinite extents, NaN, which compares unequal
    // even to itself, and a box of 2e300 by 2e300 whose area overflows a double.
    QList<KEntityHandle> odd = {line(0, 0, inf, 0), line(nan, 0, 1, 1), line(-1e300, -1e300, 1e300, 1e300),
                                line(-inf, nan, inf, nan)};
    // The ordinary entities go in first, so the odd ones meet an index that is already filled and
    // must not disturb it.
    for (int i = 0; i < 200; ++i)
        document.addEntity(line(i, i, i + 1, i + 2));
    for (const KEntityHandle &e : odd)
        document.addEntity(e);
    EXPECT_EQ(document.topLevelCount(), 204);
    EXPECT_EQ(document.allEntities().size(), 204);
    for (const KEntityHandle &e : odd)
        document.eraseEntity(e);
    // A count of 200 shows that all four odd values were found again; one missed by the erasing
    // search would leave 201.
    EXPECT_EQ(document.topLevelCount(), 200);
    for (const KEntityHandle &e : document.allEntities())
        EXPECT_TRUE(std::isfinite(e->maxX()));
}

// replaceEntities is eraseEntity of each old entity, then addEntity of each
// new one, whether it changes the index one value at a time (a few) or packs
// it afresh (many beside the index): the same values, found by box queries,
// one value taken per handle named (twice named, twice taken), an entity in
// both lists kept once, and a signal per entity named.
TEST(KDocument, AddingATakenListLeavesItsSharersTheirHandles)
{
    QList<KEntityHandle> kept;
    for (int i = 0; i < 50; ++i)
        kept << line(i, 0, i + 0.5, 1);
    kept << KEntityHandle(); // a null handle, ignored
    // QList copies share one buffer until one of them is modified. Moving handles out of that
    // buffer without detaching would empty the entries kept sees as well.
    QList<KEntityHandle> given = kept; // shares kept's data
    KDocument document;
    QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
    document.addEntities(std::move(given));
    EXPECT_TRUE(given.isEmpty());
    EXPECT_EQ(added.count(), 50);
    ASSERT_EQ(kept.size(), 51);
    // A handle that was moved from becomes null, so stolen entries would show up here as extra
    // nulls beside the one put in on purpose.
    EXPECT_EQ(std::count(kept.begin(), kept.end(), KEntityHandle()), 1) << "kept lost none of its handles";
    kept.removeLast();
    EXPECT_EQ(asSet(document.allEntities()), asSet(kept));
}

TEST(KDocument, ReplacingEntitiesKeepsTheIndexAsSingleChangesWould)
{
    // 10 of about 4000 values is the case for single changes, 3000 the case for packing the index
    // afresh; both must end in the same state.
    for (const int replaced : {10, 3000}) {
        SCOPED_TRACE(replaced);
        KDocument document;
        QList<KEntityHandle> all;
        for (int i = 0; i < 4000; ++i) {
            // The entities form a grid of 100 columns and 40 rows with boxes half a unit wide, so
            // neighbouring boxes do not touch and a box query can tell them apart.
            all << line(i % 100, i / 100, i % 100 + 0.5, i / 100 + 0.5);
            document.addEntity(all.last());
        }
        const KEntityHandle twice = line(-5, -5, -4, -4);
        document.addEntity(twice);
        document.addEntity(twice);
        QList<KEntityHandle> out = all.mid(0, replaced);
        out << twice << twice << line(1000, 1000, 1001, 1001); // the last was never in
        QList<KEntityHandle> in;
        // Shifting by 200 moves the copies clear of the columns 0 to 99, so old and new positions
        // cannot be confused.
        for (int i = 0; i < replaced; ++i)
            in << all.at(i)->translated(200, 0);
        in << all.at(0) << KEntityHandle(); // back in, and a null handle
        QSignalSpy added(MsgEmitter::instance(), &MsgEmitter::notifyAddEntity);
        QSignalSpy erased(MsgEmitter::instance(), &MsgEmitter::notifyEraseEntity);
        document.replaceEntities(out, in);
        // Signals follow the handles named, not the values found: for 10 replaced that is 13
        // erasures, including the line that was never in. On the adding side the null handle is
        // not counted.
        EXPECT_EQ(erased.count(), out.size());
        EXPECT_EQ(added.count(), in.size() - 1);

        // Both runs end with 4001 entities, for example 3990 left, 10 moved copies and the first
        // one back in. The set cannot show duplicates, so the count is compared with its size too.
        std::set<KEntity *> expected = asSet(all.mid(replaced));
        for (const KEntityHandle &e : in.mid(0, in.size() - 1))
            expected.insert(e.data());
        EXPECT_EQ(asSet(document.allEntities()), expected);
        EXPECT_EQ(document.topLevelCount(), int(expected.size()));
        // Every value is found by its own box, and only values that meet it.
        for (const KEntityHandle &e : in.mid(0, in.size() - 1) + all.mid(replaced, 50)) {
            const KTreeBox box = entityTreeBox(*e);
            const std::vector<KTreeValue> hits = queryTree(document.entityTree(), box);
            EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const KTreeValue &v) { return v.second == e; }));
            for (const KTreeValue &v : hits)
                EXPECT_TRUE(boost::geometry::intersects(v.first, box));
        }
        // The packed index still takes single changes.
        document.eraseEntity(all.at(0));
        EXPECT_EQ(document.topLevelCount(), int(expected.size()) - 1);
    }
}
