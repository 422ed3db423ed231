/*
 * Keeps the list of open drawings with the index of the current one, and answers picking, snapping
 * and frame selection against that drawing's spatial index. Screen points are mapped to world
 * coordinates first, the index is queried with a box widened by the pick reach, and distances or
 * sampled outlines then decide among the candidates. Selection is stored in flag bits of the
 * entities themselves, which is why the helpers can change it through a const document. The index
 * of compensated outlines is separate from the drawings and keeps its content until
 * buildCompensateCutPathTree is called again.
 */
#include "documents/KDocumentManager.h"
#include "entities/KEntityTree.h"

#include "common/KNotifyChannel.h"
#include "documents/KDocument.h"
#include "documents/LayerNames.h"
#include "entities/EntityFlatten.h"
#include "entities/KViewPort.h"
#include "settings/KUserSetting.h"

#include <QVector2D>
#include <algorithm>
#include <limits>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// Pick reach on screen, in pixels.
constexpr double PickPixels = 5;

// The box spanned by two world points, widened by r on every side.
KTreeBox pickBox(const QPointF &a, const QPointF &b, double r)
{
    // The two points may come in any order, so min and max sort them into a lower and an upper
    // corner. With a = (10, 2), b = (4, 6) and r = 1 the box runs from (3, 1) to (11, 7); with a
    // == b it is a square of side 2r around the point.
    return KTreeBox(KTreePoint(std::min(a.x(), b.x()) - r, std::min(a.y(), b.y()) - r),
                    KTreePoint(std::max(a.x(), b.x()) + r, std::max(a.y(), b.y()) + r));
}

// Candidates are compared by single-precision squared distance; the earlier
// one stays on ties. Candidates at an infinite or undefined distance (an
// entity without a nearest point) never win.
class NearestCandidate
{
public:
    explicit NearestCandidate(const QPointF &to) : m_to(to) {}
    void offer(const QPointF &candidate)
    {
        // The subtraction is done in double and only the small difference is narrowed to float, so
        // precision near the cursor does not suffer far from the origin.
        const float d2 = QVector2D(candidate - m_to).lengthSquared();
        // A NaN distance fails this test because every ordered comparison with NaN is false, and
        // infinity is not less than the infinity m_best starts from.
        if (d2 < m_best) {
            m_best = d2;
            m_point = candidate;
        }
    }
    // The winner, when one exists and lies closer than reach pixels.
    bool within(double factor, double reach) const
    {
        // While m_best is still infinite, m_point is only its default (0, 0); without the first
        // test a pick near the world origin could succeed with no candidate at all. The factor
        // turns world length into pixels: at factor 2 a distance of 2 counts as 4 pixels and is
        // within a reach of 5, while 2.5 gives exactly 5 and is not.
        return m_best < std::numeric_limits<float>::infinity()
               && QVector2D(m_point - m_to).length() * factor < reach;
    }
    QPointF point() const { return m_point; }
    QPointF target() const { return m_to; }

private:
    QPointF m_to;
    QPointF m_point;
    float m_best = std::numeric_limits<float>::infinity();
};

// The best of the candidates that offer() gives for the entities under the
// pick box at screen point p (the selectable ones only, when asked) and then
// *last: true with its screen point in result when it lies within 5 pixels.
template <typename Offer>
bool pickNearest(const KDocument &document, const QPointF &p, bool onlySelected, const QPointF *last, Offer offer,
                 QPointF &result)
{
    const KViewPort *view = KViewPort::current();
    const double factor = view->factor();
    const QPointF w = view->screenToWorld(p);
    const KEntityTree &tree = document.entityTree();
    NearestCandidate nearest(w);
    // The query only finds entities whose boxes come near. At factor 10 the box reaches 0.5 world
    // units each way, and its corners lie about 7 pixels from the cursor, so within() still has to
    // apply the round 5 pixel limit.
    for (auto it = tree.qbegin(bgi::intersects(pickBox(w, w, PickPixels / factor))); it != tree.qend(); ++it) {
        // Despite its name, isEntitySelectable is used here as the test for "currently selected";
        // clickSelect negates it to toggle the bit.
        if (!onlySelected || isEntitySelectable(*it->second))
            offer(*it->second, nearest);
    }
    // The extra point is offered whether or not it lies in the pick box, as within() rejects a
    // distant one. Coming last, it loses a tie against an entity's point.
    if (last)
        nearest.offer(*last);
    // On failure result is left untouched, and nearestPoint relies on that for its default.
    if (!nearest.within(factor, PickPixels))
        return false;
    result = view->worldToScreen(nearest.point());
    return true;
}

// Whether the sampled outline of a leaf enters the box.
bool leafTouches(const KEntity &leaf, const KTreeBox &box, double tolerance)
{
    const std::vector<QPointF> points = leaf.toPoints(tolerance);
    // Without samples there is nothing finer to test, so the index's box hit stands.
    if (points.empty())
        return true;
    // A single sample forms no segment; the loop below would not run and the leaf could never be
    // hit.
    if (points.size() == 1)
        return bg::covered_by(KTreePoint(points.front().x(), points.front().y()), box);
    // Segments are tested rather than vertices, so a line from (0, 0) to (10, 0) is found by a box
    // from (4, -1) to (6, 1) that holds neither end. A box lying wholly inside a closed outline
    // meets no segment and gives false.
    for (std::size_t i = 1; i < points.size(); ++i) {
        const bg::model::segment<KTreePoint> segment(KTreePoint(points[i - 1].x(), points[i - 1].y()),
                                                     KTreePoint(points[i].x(), points[i].y()));
        if (!bg::disjoint(segment, box))
            return true;
    }
    return false;
}

// Toggles the first hit within reach of w; custom entities lose their bit on the way.
bool clickSelect(const KDocument &document, const QPointF &w, const KTreeBox &box, double reach)
{
    const KEntityTree &tree = document.entityTree();
    // The walk follows index order, so where several entities overlap the first one within reach
    // is toggled, which need not be the closest.
    for (auto it = tree.qbegin(bgi::intersects(box)); it != tree.qend(); ++it) {
        KEntity &entity = *it->second;
        if (entity.type() == KEntity::Custom) {
            entity.setFlag(KEntity::Selected, false);
            continue;
        }
        // Both sides are world lengths here: reach is already divided by the view factor, unlike
        // in NearestCandidate::within.
        if (QVector2D(entity.nearestPoint(w) - w).length() < reach) {
            entity.setFlag(KEntity::Selected, !isEntitySelectable(entity));
            return true;
        }
    }
    return false;
}

// Selects what lies wholly inside the box.
void windowSelect(const KDocument &document, const KTreeBox &box)
{
    const KEntityTree &tree = document.entityTree();
    // Containment is judged on the boxes stored in the index, and entities outside keep the bit
    // they had, so successive frames add to the selection.
    for (auto it = tree.qbegin(bgi::covered_by(box)); it != tree.qend(); ++it) {
        KEntity &entity = *it->second;
        entity.setFlag(KEntity::Selected, entity.type() != KEntity::Custom);
    }
}

// Selects what the box crosses: the first leaf whose sampled outline enters it decides.
void crossingSelect(const KDocument &document, const KTreeBox &box, double tolerance)
{
    const KEntityTree &tree = document.entityTree();
    for (auto it = tree.qbegin(bgi::intersects(box)); it != tree.qend(); ++it) {
        KEntity &entity = *it->second;
        if (entity.type() == KEntity::Custom) {
            entity.setFlag(KEntity::Selected, false);
            continue;
        }
        // In select() this runs after windowSelect, so what was just selected is skipped before
        // the costly flattening and sampling.
        if (isEntitySelectable(entity))
            continue;
        // Testing leaf by leaf keeps a group unselected when the frame only covers empty space
        // between its members. The bit itself goes on the top-level entity, not on the leaf.
        for (const KEntityHandle &leaf : flattenEntity(it->second)) {
            if (leafTouches(*leaf, box, tolerance)) {
                entity.setFlag(KEntity::Selected, true);
                break;
            }
        }
    }
}

} // namespace

KDocumentManager::KDocumentManager()
    : m_cutPathTree(std::make_unique<KEntityTree>())
{
    // m_currentIndex is still -1 here, so newDocument switches to the new document and asks
    // KViewPort::current() to repaint. The view port must therefore be available before the first
    // call of instance().
    newDocument(QStringLiteral("untitled"), true);
    // Each suffix list below is split at single spaces, so a doubled space would add an empty
    // suffix.
    m_jobSuffixes = QStringList{QStringLiteral("vkc"), QStringLiteral("vks"), QStringLiteral("vkm")};
    // The names PCB programs give their photoplot layers and drill files.
    m_gerberSuffixes = QStringLiteral("gbr gbx grb ger gdo pho art top bot gtl gbl gto gbo gts gbs gtp gbp gko gm1 "
                                      "gm2 gm3 gm4 gd1 gg1 g1 g2 g3 g4 gp1 gp2 cmp sol stc sts plc pls crc crs")
                           .split(QLatin1Char(' '));
    m_drillSuffixes = QStringLiteral("drl exc ncd tap xln cnc drd").split(QLatin1Char(' '));
}

KDocumentManager::~KDocumentManager()
{
    // The list holds plain pointers and the manager is their owner; pointers from currentDocument
    // or documentAt end here.
    qDeleteAll(m_documents);
}

KDocumentManager *KDocumentManager::instance()
{
    static KDocumentManager manager;
    return &manager;
}

int KDocumentManager::layerIndexOfName(const QString &name)
{
    // Works on the manager's own two maps; those of the current document play no part.
    return layerNumberOfName(m_fixedLayerNames, m_autoLayerNames, name);
}

void KDocumentManager::newDocument(const QString &name, bool makeCurrent)
{
    auto *document = new KDocument;
    document->setName(name);
    m_documents.append(document);
    // Checked after the append. An index of -1 is invalid at any size, so the first document
    // becomes current even when makeCurrent is false.
    const bool currentValid = m_currentIndex >= 0 && m_currentIndex < m_documents.size();
    if (!makeCurrent && currentValid)
        return;
    const int last = m_documents.size() - 1;
    if (last != m_currentIndex) {
        m_currentIndex = last;
        KViewPort::current()->repaintView();
    }
}

KDocument *KDocumentManager::currentDocument() const
{
    return documentAt(m_currentIndex);
}

KDocument *KDocumentManager::documentAt(int index) const
{
    return index >= 0 && index < m_documents.size() ? m_documents.at(index) : nullptr;
}

bool KDocumentManager::openFile(const QString &path)
{
    KDocument *document = currentDocument();
    return document && document->openFile(path);
}

bool KDocumentManager::saveFile(const QString &path)
{
    KDocument *document = currentDocument();
    return document && document->saveFile(path);
}

void KDocumentManager::addEntity(const KEntityHandle &entity)
{
    // makeCurrent has to be true, because the next currentDocument() is dereferenced without a
    // check.
    if (!currentDocument())
        newDocument(QString(), true);
    currentDocument()->addEntity(entity);
}

void KDocumentManager::eraseEntity(const KEntityHandle &entity)
{
    if (KDocument *document = currentDocument())
        document->eraseEntity(entity);
}

void KDocumentManager::replaceEntities(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in)
{
    if (!currentDocument()) {
        // Without a document nothing is erased; what comes makes one.
        if (in.isEmpty())
            return;
        newDocument(QString(), true);
    }
    currentDocument()->replaceEntities(out, in);
}

void KDocumentManager::clearEntities()
{
    if (KDocument *document = currentDocument())
        document->clearEntities();
}

QList<KEntityHandle> KDocumentManager::allEntities() const
{
    const KDocument *document = currentDocument();
    return document ? document->allEntities() : QList<KEntityHandle>();
}

QList<KEntityHandle> KDocumentManager::selectedEntities() const
{
    const KDocument *document = currentDocument();
    return document ? document->selectedEntities() : QList<KEntityHandle>();
}

QList<KEntityHandle> KDocumentManager::sortedEntities()
{
    KDocument *document = currentDocument();
    return document ? document->sortedEntities() : QList<KEntityHandle>();
}

QList<KEntityHandle> KDocumentManager::sortedSelectedEntities()
{
    QList<KEntityHandle> selected;
    // The whole drawing is renumbered before the filter, so the selected entities keep gaps in
    // their numbers: with the second and fifth of five selected, the result carries 2 and 5.
    for (const KEntityHandle &e : sortedEntities()) {
        if (isEntitySelectable(*e))
            selected.append(e);
    }
    return selected;
}

QList<KEntityHandle> KDocumentManager::sortedMarkerEntities() const
{
    const KDocument *document = currentDocument();
    return document ? document->sortedMarkerEntities() : QList<KEntityHandle>();
}

int KDocumentManager::entitiesCount() const
{
    const KDocument *document = currentDocument();
    return document ? document->entitiesCount() : 0;
}

int KDocumentManager::selectedCount() const
{
    const KDocument *document = currentDocument();
    return document ? document->selectedCount() : 0;
}

int KDocumentManager::topLevelCount() const
{
    const KDocument *document = currentDocument();
    return document ? document->topLevelCount() : 0;
}

void KDocumentManager::select(const QPointF &p1, const QPointF &p2)
{
    KDocument *document = currentDocument();
    if (!document)
        return;
    const KViewPort *view = KViewPort::current();
    const double factor = view->factor();
    const double reach = PickPixels / factor;
    const QPointF w1 = view->screenToWorld(p1);
    const QPointF w2 = view->screenToWorld(p2);
    const KTreeBox box = pickBox(w1, w2, reach);

    if (p1 == p2) { // QPointF's fuzzy comparison
        // clickSelect must stand first in the condition, since its toggle is needed whatever the
        // setting says. Only a click that hit nothing clears, and then over the whole index rather
        // than the box.
        if (!clickSelect(*document, w1, box, reach) && KUserSetting::instance()->pressOutEntityUnChecked()) {
            for (const KTreeValue &v : document->entityTree()) {
                v.second->setFlag(KEntity::Selected, false);
                // Selected is cleared on the top-level entity, but CutDone on each leaf that
                // flattening yields.
                for (const KEntityHandle &leaf : flattenEntity(v.second))
                    leaf->setFlag(KEntity::CutDone, false);
            }
        }
    } else {
        // Runs for both drag directions. From x = 50 to x = 20 the crossing test follows and adds
        // to it; from 20 to 50 this is the whole selection.
        windowSelect(*document, box);
        // Dragged leftwards (or straight up or down): whatever the frame crosses.
        if (p2.x() <= p1.x())
            crossingSelect(*document, box, 1.0 / factor);
    }
    emit KNotifyChannel::instance()->notifyUpdate();
}

QPointF KDocumentManager::getNearestPoint(const QPointF &p) const
{
    return nearestPoint(p, false);
}

QPointF KDocumentManager::getNearestPointSelected(const QPointF &p) const
{
    return nearestPoint(p, true);
}

QPointF KDocumentManager::getSnapPoint(const QPointF &p) const
{
    return snapPoint(p, false);
}

QPointF KDocumentManager::getSnapPointSelected(const QPointF &p) const
{
    return snapPoint(p, true);
}

QPointF KDocumentManager::nearestPoint(const QPointF &p, bool onlySelected) const
{
    const KDocument *document = currentDocument();
    if (!document)
        return p;
    QPointF result = p;
    pickNearest(
        *document, p, onlySelected, nullptr,
        [](KEntity &entity, NearestCandidate &nearest) { nearest.offer(entity.nearestPoint(nearest.target())); },
        result);
    return result;
}

QPointF KDocumentManager::snapPoint(const QPointF &p, bool onlySelected) const
{
    const KDocument *document = currentDocument();
    if (!document)
        return p;
    const QPointF zero = KUserSetting::instance()->currentRelativeZero();
    // A closed entity offers no end point, as it coincides with the start.
    const auto snapCandidates = [](KEntity &entity, NearestCandidate &nearest) {
        nearest.offer(entity.startPoint());
        if (!entity.isClosed())
            nearest.offer(entity.endPoint());
        nearest.offer(entity.boundingRect().center());
        for (const QPointF &vertex : entity.innerVertices())
            nearest.offer(vertex);
    };
    QPointF result;
    if (pickNearest(*document, p, onlySelected, &zero, snapCandidates, result))
        return result;
    // Outlines are tried only when no snap point is within reach, so a vertex 4 pixels away beats
    // an outline point 1 pixel away.
    return nearestPoint(p, onlySelected);
}

std::vector<KTreeValue> KDocumentManager::entitiesInRect(const KTreeBox &box) const
{
    const KDocument *document = currentDocument();
    return document ? ::queryTree(document->entityTree(), box) : std::vector<KTreeValue>();
}

std::vector<KTreeValue> KDocumentManager::queryTree(const KEntityTree &tree, const KTreeBox &box) const
{
    // The leading :: selects the free function; without it the member would call itself without
    // end.
    return ::queryTree(tree, box);
}

void KDocumentManager::markerRects(QList<QRectF> &rects, QList<QList<QPointF>> &centres)
{
    markerRects(rects, centres, {});
}

void KDocumentManager::markerRects(QList<QRectF> &rects, QList<QList<QPointF>> &centres,
                                   const std::function<void(const KEntityHandle &)> &visit)
{
    rects.clear();
    centres.clear();
    // A negative setting counts as no groups. Both lists get their full length before the document
    // is looked at, so callers can index them by group even when there is no drawing.
    const int groups = std::max(0, KUserSetting::instance()->maxVisionGroup());
    for (int g = 0; g < groups; ++g) {
        rects.append(QRectF());
        centres.append(QList<QPointF>());
    }
    KDocument *document = currentDocument();
    if (!document)
        return;
    // Only marks and members of groups above 0 count; they are picked up on
    // the renumbering walk and put in processing order afterwards.
    std::vector<const KEntityHandle *> members;
    // Addresses of the handles are kept past the callback. They must refer to handles stored in
    // the index, and visit must not add or erase entities, or the loop below would follow dangling
    // pointers.
    document->renumber([&members, groups, &visit](const KEntityHandle &e) {
        if (visit)
            visit(e);
        const int g = e->module();
        if (g < groups && (g != 0 || (e->flags() & KEntity::Marker)))
            members.push_back(&e);
    });
    // Sorting has to wait until renumber has returned, because the walk still sees the old order
    // numbers.
    std::sort(members.begin(), members.end(),
              [](const KEntityHandle *a, const KEntityHandle *b) { return (*a)->order() < (*b)->order(); });
    for (const KEntityHandle *handle : members) {
        const KEntity &e = **handle;
        const int g = e.module();
        const QRectF r = e.boundingRect();
        if (e.flags() & KEntity::Marker)
            centres[g].append(r.center());
        // The union starts from a null rectangle, which united() ignores, so the world origin is
        // not drawn into the group's box.
        if (g != 0)
            rects[g] = rects[g].united(r);
    }
}

KEntityTree &KDocumentManager::compensateCutPathTree(KEntityTree &tree) const
{
    return ::compensateCutPathTree(tree, allEntities());
}

KEntityTree KDocumentManager::compensateCutPathTree() const
{
    KEntityTree tree;
    compensateCutPathTree(tree);
    return tree;
}

void KDocumentManager::buildCompensateCutPathTree()
{
    compensateTopLevelCutPathTree(*m_cutPathTree, allEntities());
}
