#include "process/KMarkActionOpenSteps.h"

#include "documents/KDocument.h"
#include "documents/KReadMonitor.h"
#include "editor/KActionDispatch.h"
#include "editor/KCleanupStep.h"
#include "entities/KEntityTree.h"
#include "entities/OutlineEditing.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "process/KMarkAction.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

bool endsWithSuffix(const QString &fileName, const char *suffix)
{
    return fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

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
    s.thinVertices = config->optimizeVerts() && !endsWithSuffix(fileName, ".jqs");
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

bool KMarkActionOpenSteps::selectable(const KEntity &entity) const
{
    const int layer = entity.layer();
    return entity.isSelected() && !(layer < m_settings.frozen.size() && m_settings.frozen.at(layer));
}

QList<KEntityHandle> KMarkActionOpenSteps::selection(const KDocument &document) const
{
    QList<KEntityHandle> selected;
    selected.reserve(document.topLevelCount());
    for (const KTreeValue &value : document.entityTree()) {
        if (selectable(*value.second))
            selected.append(value.second);
    }
    return selected;
}

void KMarkActionOpenSteps::selectAll(KDocument &document)
{
    forEachTreeValue(document.entityTree(), [](const KTreeValue &v) { v.second->setFlag(KEntity::Selected, true); });
}

void KMarkActionOpenSteps::reset(KDocument &document)
{
    QString &operation = m_settings.operation;
    if (operation == QLatin1String("drawPolyline"))
        return;
    if (operation == selectOperation()) {
        KActionDispatch::clearSelectedAndDone(document.entityTree());
        return;
    }
    operation = selectOperation();
}

void KMarkActionOpenSteps::markLayerZero(const KDocument &document)
{
    forEachTreeValue(document.entityTree(), [](const KTreeValue &v) {
        KEntity &entity = *v.second;
        if (entity.layer() != 0)
            return;
        QVariantMap keys = entity.usrExt();
        keys.insert(QStringLiteral("MarkAdd"), 0);
        entity.setUsrExt(keys);
    });
}

bool KMarkActionOpenSteps::run(KDocument &scratch, KReadMonitor &monitor)
{
    const Settings &s = m_settings;
    if (s.thinVertices) {
        monitor.beginStep(KMarkAction::tr("优化"));
        m_thinning.text = QStringLiteral("optPlinesVertsCount");
        m_thinning.taken = scratch.sortedEntities();
        m_thinning.made.reserve(m_thinning.taken.size());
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
    if (!m_blockMode && !moveToZero(scratch, monitor))
        return false;
    // An automatic split comes next, on the GUI thread; the rest follows it there.
    if (!m_blockMode && s.autoSplitBlock)
        return !monitor.cancelled();
    // The open's own reset after the job's settings.
    reset(scratch);

    if (!s.jobFile)
        cleanUp(scratch, monitor);
    if (monitor.cancelled())
        return false;
    m_cleaned = true;
    markLayerZero(scratch);
    reset(scratch);
    return !monitor.cancelled();
}

bool KMarkActionOpenSteps::moveToZero(KDocument &scratch, KReadMonitor &monitor)
{
    monitor.beginStep(KMarkAction::tr("设置零点"));
    // The open selects all, and setZero once more, before it takes the box.
    selectAll(scratch);
    const QRectF box =
        treeBoundingRect(scratch.entityTree(), [this](const KEntity &e) { return selectable(e); });
    const char *text = nullptr;
    m_offset = m_settings.relativeZero - CDataModelManger::zeroReference(m_settings.dataZero, box, &text);
    QList<KEntityHandle> moved = scratch.allEntities();
    const int n = moved.size();
    // The moved copies are built side by side: each is its own, and only
    // this open holds the drawing.
    const int parts = n < 8192 ? 1 : int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    std::atomic<int> done{0};
    const auto move = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            moved[i] = moved.at(i)->translated(m_offset.x(), m_offset.y());
            if (i % 4096 == 4095) {
                monitor.setRatio(double(done += 4096) / n);
                if (monitor.cancelled())
                    return;
            }
        }
    };
    // Detached once, so the threads below never copy the list.
    moved.detach();
    std::vector<std::thread> threads;
    for (int k = 1; k < parts; ++k)
        threads.emplace_back(move, k * n / parts, (k + 1) * n / parts);
    move(0, n / parts);
    for (std::thread &t : threads)
        t.join();
    if (monitor.cancelled())
        return false;
    // One packing of the index for the moved drawing.
    scratch.clearEntities();
    scratch.addEntities(moved);
    m_moved = true;
    // The reset that ends the move.
    reset(scratch);
    monitor.setRatio(1);
    return !monitor.cancelled();
}

void KMarkActionOpenSteps::cleanUp(KDocument &scratch, KReadMonitor &monitor)
{
    const Settings &s = m_settings;
    struct Step
    {
        bool on;
        const char *text;
    };
    const Step steps[] = {{s.splineToPolyline, "splineToPolyline"},
                          {s.dropOverlap, "dropOverlap"},
                          {s.join, "mergePolyline"}};
    int total = 0;
    for (const Step &step : steps)
        total += step.on ? 1 : 0;
    if (total == 0)
        return;
    monitor.beginStep(KMarkAction::tr("整理"));
    int done = 0;
    for (const Step &step : steps) {
        if (!step.on)
            continue;
        if (monitor.cancelled())
            return;
        selectAll(scratch);
        const QList<KEntityHandle> selected = selection(scratch);
        KCleanupStep made;
        const QLatin1String text(step.text);
        if (text == QLatin1String("splineToPolyline"))
            made = KCleanupStep::splinesToPolylines(selected, s.splineToPolylineTol);
        else if (text == QLatin1String("dropOverlap"))
            made = KCleanupStep::overlapsDropped(selected, s.overlapTol, s.acrossLayers);
        else
            made = KCleanupStep::polylinesJoined(selected, s.joinTol, s.acrossLayers);
        scratch.replaceEntities(made.taken, made.made);
        m_cleanUps.append(Edit{QString::fromLatin1(step.text), std::move(made.taken), std::move(made.made), made.count});
        monitor.setRatio(double(++done) / total);
    }
}
