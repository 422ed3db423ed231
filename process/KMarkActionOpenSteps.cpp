/*
 * Carries a freshly read drawing through vertex thinning, the zero move and the clean-ups on a
 * worker thread, and records what each did for the GUI thread to pick up. current() copies the
 * settings into a plain struct first, so run() and its helpers read those choices from m_settings.
 * run() drives the order: thinning works on the document itself, then the entities pass into
 * m_work, which the later helpers edit, and takeWork puts them back once at the end. Selection
 * flags and the operation name in m_settings are shared state: selectAll() sets the flags,
 * selection() filters by them, and reset() clears them or changes the name.
 */
#include "process/KMarkActionOpenSteps.h"

#include "common/ParallelParts.h"
#include "documents/DocumentFiles.h"
#include "documents/KDocument.h"
#include "documents/KReadMonitor.h"
#include "editor/KActionDispatch.h"
#include "editor/KCleanupStep.h"
#include "entities/KEntityTree.h"

#include <QHash>
#include "entities/OutlineEditing.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "process/KMarkAction.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString &selectOperation()
{
    static const QString select = QStringLiteral("select");
    return select;
}

} // namespace

KMarkActionOpenSteps::Settings KMarkActionOpenSteps::current(const QString &fileName)
{
    const CUserParaConfig *config = CUserParaConfig::instance();
    const KUserSetting *user = KUserSetting::instance();
    Settings s;
    s.jobFile = KMarkAction::isJobFileName(fileName);
    // A ".vks" file is never thinned, even with the vertex option switched on.
    s.thinVertices = config->optimizeVerts() && !hasFileSuffix(fileName, ".vks");
    s.pointEqualTol = config->pointEqualTol();
    s.dataZero = config->dataZero();
    s.relativeZero = user->currentRelativeZero();
    s.autoSplitBlock = config->autoSplitBlock();
    s.splineToPolyline = user->autoSplineToPolyline();
    s.splineToPolylineTol = user->splineToPolylineTol();
    s.dropOverlap = user->autoDropOverlap();
    s.overlapTol = user->overlapTol();
    s.join = user->autoJoin();
    s.joinTol = user->joinTol();
    s.acrossLayers = user->optimIgnoreLayer();
    s.blockLayer = CGlobalParameter::instance()->blockLayer;
    s.frozen = layerFrozenFlags;
    s.operation = KActionDispatch::instance()->currentOperation();
    return s;
}

KMarkActionOpenSteps::KMarkActionOpenSteps(const Settings &settings)
    : m_settings(settings)
{
}

// A layer number past the end of the frozen list counts as not frozen, so a short or empty list
// freezes nothing there.
bool KMarkActionOpenSteps::selectable(const KEntity &entity) const
{
    const int layer = entity.layer();
    return entity.isSelected() && !(layer < m_settings.frozen.size() && m_settings.frozen.at(layer));
}

QList<KEntityHandle> KMarkActionOpenSteps::selection() const
{
    // All of it, as after the select-all the steps run on: no copy.
    if (std::all_of(m_work.cbegin(), m_work.cend(), [this](const KEntityHandle &e) { return selectable(*e); }))
        return m_work;
    // The filtered list keeps the order of m_work, which lets replaceWork() finish in its single
    // parallel walk when a step takes entities in that order.
    QList<KEntityHandle> selected;
    selected.reserve(m_work.size());
    for (const KEntityHandle &e : qAsConst(m_work)) {
        if (selectable(*e))
            selected.append(e);
    }
    return selected;
}

void KMarkActionOpenSteps::selectAll()
{
    for (const KEntityHandle &e : qAsConst(m_work))
        e->setFlag(KEntity::Selected, true);
}

// A polyline being drawn makes this a no-op. Any operation other than "select" is only renamed on
// the first call and no flag is touched; the next call then finds "select" and clears. With
// "select" from the start, the first call already clears.
void KMarkActionOpenSteps::reset()
{
    QString &operation = m_settings.operation;
    if (operation == QLatin1String("drawPolyline"))
        return;
    if (operation == selectOperation()) {
        // Nothing the steps make is marked cut: after one whole walk only
        // the selection is left to clear.
        for (const KEntityHandle &e : qAsConst(m_work)) {
            if (m_doneCleared)
                e->setFlag(KEntity::Selected, false);
            else
                KActionDispatch::clearSelectedAndDone(e);
        }
        // Later calls may now take the cheaper branch, until moveToZero() fills m_work with new
        // copies and drops this flag.
        m_doneCleared = true;
        return;
    }
    operation = selectOperation();
}

void KMarkActionOpenSteps::markLayerZero()
{
    for (const KEntityHandle &e : qAsConst(m_work)) {
        if (e->layer() != 0)
            continue;
        // The map is read, extended and written back whole, so the entity's other user keys
        // survive.
        QVariantMap keys = e->usrExt();
        keys.insert(QStringLiteral("MarkAdd"), 0);
        e->setUsrExt(keys);
    }
}

// For work A, B, C, D with B, D taken and X made, the walk keeps A, C and the result is A, C, X.
// With D, B taken the walk matches only D, ends with next at 1 instead of 2, and the counting pass
// below redoes the job.
void KMarkActionOpenSteps::replaceWork(const QList<KEntityHandle> &taken, const QList<KEntityHandle> &made)
{
    // The steps take in the work's own order, so one walk beside it finds
    // what goes; any other list is counted out, as one erase each would take.
    QList<KEntityHandle> kept;
    kept.reserve(m_work.size() - taken.size() + made.size());
    int next = 0;
    for (const KEntityHandle &e : qAsConst(m_work)) {
        if (next < taken.size() && taken.at(next).data() == e.data())
            ++next;
        else
            kept.append(e);
    }
    // Stopping short means the order differs or a taken handle is not in the work list, so the
    // partial result in kept is thrown away.
    if (next != taken.size()) {
        QHash<const KEntity *, int> leaving;
        leaving.reserve(taken.size());
        // Counting, not just marking, removes as many occurrences of an entity as taken lists, and
        // no more.
        for (const KEntityHandle &e : taken)
            ++leaving[e.data()];
        kept.clear();
        for (const KEntityHandle &e : qAsConst(m_work)) {
            const auto it = leaving.find(e.data());
            if (it != leaving.end() && it.value() > 0)
                --it.value();
            else
                kept.append(e);
        }
    }
    // The made ones follow what stays.
    if (kept.isEmpty() && !made.contains(KEntityHandle())) {
        // The list can be adopted as it is only when it has no empty handle; otherwise the loop
        // below filters those out.
        m_work = made;
        return;
    }
    for (const KEntityHandle &e : made) {
        if (e)
            kept.append(e);
    }
    m_work.swap(kept);
}

bool KMarkActionOpenSteps::run(KDocument &scratch, KReadMonitor &monitor)
{
    const Settings &s = m_settings;
    if (s.thinVertices) {
        monitor.beginStep(KMarkAction::tr("优化"));
        m_thinning.text = QStringLiteral("optPlinesVertsCount");
        m_thinning.taken = scratch.sortedEntities();
        m_thinning.made.reserve(m_thinning.taken.size());
        // taken and made stay paired by index: an entity that is not a polyline, or that could not
        // be simplified, appears in both lists as itself.
        for (const KEntityHandle &e : m_thinning.taken) {
            const KEntityHandle simpler =
                e->type() == KEntity::Polyline ? simplifyPolyline(e, s.pointEqualTol, s.pointEqualTol) : KEntityHandle();
            m_thinning.made.append(simpler ? simpler : e);
        }
        scratch.replaceEntities(m_thinning.taken, m_thinning.made);
        m_thinned = true;
        if (monitor.cancelled())
            return false;
    }

    for (const KTreeValue &value : scratch.entityTree()) {
        if (value.second->layer() == s.blockLayer) {
            m_blockMode = true;
            break;
        }
    }
    // From here the steps change a list of the drawing's entities; the index
    // is packed once, when they are done.
    bool changed = false;
    // In block mode the zero move is skipped, and the document is rebuilt only if a clean-up runs.
    if (m_blockMode) {
        m_work = scratch.allEntities();
    } else {
        if (!moveToZero(scratch, monitor))
            return false;
        changed = true;
    }
    const auto takeWork = [&]() {
        if (!changed)
            return;
        scratch.clearEntities();
        scratch.addEntities(std::move(m_work));
    };
    // An automatic split comes next, on the GUI thread; the rest follows it there.
    if (!m_blockMode && s.autoSplitBlock) {
        // Leaving here keeps m_cleaned false, which tells the GUI thread that the clean-ups are
        // still to be done.
        takeWork();
        return !monitor.cancelled();
    }
    // The open's own reset after the job's settings.
    reset();

    if (!s.jobFile)
        changed = cleanUp(monitor) || changed;
    // On a cancel the work list is not put back, and m_cleaned stays false.
    if (monitor.cancelled())
        return false;
    m_cleaned = true;
    markLayerZero();
    reset();
    takeWork();
    // takeWork may have returned without touching the list, so it is emptied here to release the
    // handles either way.
    m_work.clear();
    return !monitor.cancelled();
}

bool KMarkActionOpenSteps::moveToZero(const KDocument &scratch, KReadMonitor &monitor)
{
    monitor.beginStep(KMarkAction::tr("设置零点"));
    // The drawing as read; the work list becomes its moved copies.
    std::vector<KEntity *> source;
    source.reserve(scratch.entityTree().size());
    for (const KTreeValue &value : scratch.entityTree())
        source.push_back(value.second.data());
    // The open selects all, and setZero once more, before it takes the box.
    QRectF box;
    // Entities on frozen layers are left out of the box but are still moved with the rest.
    for (KEntity *e : source) {
        e->setFlag(KEntity::Selected, true);
        if (selectable(*e))
            uniteEntityBox(box, *e);
    }
    if (box.isNull())
        box = QRectF(0, 0, 0, 0);
    const char *text = nullptr;
    // With the reference point at (50, 30) and a relative zero of (0, 0), the offset is (-50,
    // -30), which brings that point to the origin.
    m_offset = m_settings.relativeZero - CDataModelManger::zeroReference(m_settings.dataZero, box, &text);
    const int n = int(source.size());
    QList<KEntityHandle> &moved = m_work;
    moved.clear();
    // Filling the list with empty handles first lets each part assign its own indexes; appending
    // from several threads would race.
    moved.reserve(n);
    for (int i = 0; i < n; ++i)
        moved.append(KEntityHandle());
    // The moved copies are built side by side: each is its own, and only
    // this open holds the drawing.
    std::atomic<int> done{0};
    const auto move = [&](int from, int to) {
        KEntity::holdEditNotes(true);
        for (int i = from; i < to; ++i) {
            moved[i] = source[size_t(i)]->translated(m_offset.x(), m_offset.y());
            // Progress is reported once per 4096 indexes to keep the shared counter cheap: with
            // 10000 entities the ratio goes to 0.4096 and then 0.8192. The cancel check leaves by
            // break, not return, so holdEditNotes(false) still runs.
            if (i % 4096 == 4095) {
                monitor.setRatio(double(done += 4096) / n);
                if (monitor.cancelled())
                    break;
            }
        }
        KEntity::holdEditNotes(false);
    };
    // Detached once, so the threads below never copy the list.
    moved.detach();
    runInParts(n, 8192, 8, move);
    // A cancelled part leaves empty handles in m_work, so nothing may walk the list after this;
    // reset() would dereference them.
    if (monitor.cancelled())
        return false;
    m_moved = true;
    m_doneCleared = false;
    // The reset that ends the move.
    reset();
    monitor.setRatio(1);
    return !monitor.cancelled();
}

bool KMarkActionOpenSteps::cleanUp(KReadMonitor &monitor)
{
    const Settings &s = m_settings;
    struct Step
    {
        bool on;
        const char *text;
    };
    // The order matters because each step works on the result of the one before: polylines made
    // from splines can then be dropped as overlaps or joined.
    const Step steps[] = {{s.splineToPolyline, "splineToPolyline"},
                          {s.dropOverlap, "dropOverlap"},
                          {s.join, "mergePolyline"}};
    int total = 0;
    for (const Step &step : steps)
        total += step.on ? 1 : 0;
    if (total == 0)
        return false;
    monitor.beginStep(KMarkAction::tr("整理"));
    int done = 0;
    for (const Step &step : steps) {
        if (!step.on)
            continue;
        // True even on a cancel, since it only says that steps were switched on; run() checks the
        // monitor itself.
        if (monitor.cancelled())
            return true;
        // Entities made by the previous step need not carry the flag, so it is set again before
        // each step. selection() still leaves out frozen layers.
        selectAll();
        const QList<KEntityHandle> selected = selection();
        KCleanupStep made;
        const QLatin1String text(step.text);
        if (text == QLatin1String("splineToPolyline"))
            made = KCleanupStep::splinesToPolylines(selected, s.splineToPolylineTol);
        else if (text == QLatin1String("dropOverlap"))
            made = KCleanupStep::overlapsDropped(selected, s.overlapTol, s.acrossLayers);
        else
            made = KCleanupStep::polylinesJoined(selected, s.joinTol, s.acrossLayers);
        // This must come before the edit is stored, because the next line moves both lists out of
        // made.
        replaceWork(made.taken, made.made);
        m_cleanUps.append(Edit{QString::fromLatin1(step.text), std::move(made.taken), std::move(made.made), made.count});
        monitor.setRatio(double(++done) / total);
    }
    return true;
}
