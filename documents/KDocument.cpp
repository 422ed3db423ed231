#include "documents/KDocument.h"

#include "common/KNotifyChannel.h"
#include "documents/DocumentFiles.h"
#include "documents/DxfExport.h"
#include "documents/LayerNames.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityTree.h"

#include "documents/KDocumentManager.h"
#include "documents/KLongReadProgress.h"
#include "documents/KReadMonitor.h"
#include "settings/KUserSetting.h"

#include <QCoreApplication>
#include <QHash>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include <atomic>

#include <algorithm>
#include <iterator>
#include <boost/iterator/function_output_iterator.hpp>

namespace {

void sortByOrder(QList<KEntityHandle> &entities)
{
    std::sort(entities.begin(), entities.end(),
              [](const KEntityHandle &a, const KEntityHandle &b) { return a->order() < b->order(); });
}

// Appends the translated pattern with the path in place of its "%s".
void appendFileMessage(QString *message, const char *pattern, const QString &path)
{
    if (!message)
        return;
    QString line = QCoreApplication::translate("QObject", pattern);
    line.replace(QLatin1String("%s"), path);
    message->append(line);
}

template <typename F>
void forEachValue(const KEntityTree &tree, F f)
{
    forEachTreeValue(tree, f);
}

// One background read at a time: the nested event loop would let another
// open start inside this one.
std::atomic<bool> s_reading{false};

// readDocumentFile and the preparation on a worker thread while this
// thread's events go on, with the progress bar showing each step; false when
// either failed or the open was cancelled.
bool readInBackground(KDocument *scratch, const QString &path, QString *skipped, KReadFollowUps *followUps,
                      const KDocument::OpenSteps &steps)
{
    bool expected = false;
    if (!s_reading.compare_exchange_strong(expected, true))
        return false;
    // Services the reader asks are made here, so they live on this thread.
    KUserSetting::instance();
    KDocumentManager::instance();
    KReadMonitor monitor;
    bool ok = false;
    std::unique_ptr<QThread> worker(QThread::create([&]() {
        KReadMonitor::setCurrent(&monitor);
        ok = readDocumentFile(scratch, path, skipped, followUps);
        if (ok && steps.prepare && !monitor.cancelled())
            ok = steps.prepare(*scratch, monitor);
        KReadMonitor::setCurrent(nullptr);
    }));
    KLongReadProgress *progress = KLongReadProgress::current();
    progress->begin(steps.readTitle.isEmpty() ? QCoreApplication::translate("QObject", "正在打开文件，请稍等 ")
                                              : steps.readTitle);
    const auto show = [&]() {
        for (const QString &title : monitor.takeSteps())
            progress->setTitle(title);
        progress->setRatio(monitor.ratio());
        if (progress->cancelled())
            monitor.cancel();
    };
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, show);
    tick.start();
    worker->start();
    loop.exec();
    worker->wait();
    // Steps begun and a bar closed after the last tick still count.
    show();
    progress->end();
    s_reading = false;
    return ok && !monitor.cancelled();
}

// A drawing taken out of a document is freed on a pool thread (100 000
// entities cost the GUI thread some 0.17 s), and the memory goes back to the
// system. Entities hold only implicitly shared values and atomic
// counts, so handles still held elsewhere just lose one reference there.
void releaseTree(std::unique_ptr<KEntityTree> tree)
{
    if (!tree || tree->empty())
        return;
    // An open's worker hands over the drawing it replaced the same way.
    if (!QCoreApplication::instance()) {
        tree.reset();
        return;
    }
    auto held = std::make_shared<std::unique_ptr<KEntityTree>>(std::move(tree));
    QThreadPool::globalInstance()->start([held]() {
        held->reset();
        malloc_trim(0);
    });
}

} // namespace

KDocument::KDocument()
    : m_tree(std::make_unique<KEntityTree>())
{
    KEntity::noteEdit();
}

// A later document may be built at the same address.
KDocument::~KDocument()
{
    KEntity::noteEdit();
}

void KDocument::setUnmodified()
{
    m_undoStack.setClean();
    m_changedBesideUndo = false;
}

int KDocument::topLevelCount() const
{
    return int(m_tree->size());
}

int KDocument::layerIndexOfName(const QString &name)
{
    return layerNumberOfName(m_fixedLayerNames, m_autoLayerNames, name);
}

void KDocument::addEntity(const KEntityHandle &entity)
{
    if (entity.isNull())
        return;
    m_tree->insert(KTreeValue(entityTreeBox(*entity), entity));
    KEntity::noteEdit();
    if (m_announces)
        emit MsgEmitter::instance()->notifyAddEntity();
}

void KDocument::addEntities(const QList<KEntityHandle> &entities)
{
    std::vector<KTreeValue> values;
    values.reserve(std::size_t(entities.size()));
    for (const KEntityHandle &entity : entities)
        if (!entity.isNull())
            values.emplace_back(entityTreeBox(*entity), entity);
    addValues(values);
}

void KDocument::addEntities(QList<KEntityHandle> &&entities)
{
    // Moved, not copied: a large drawing's counts are not touched twice over.
    QList<KEntityHandle> taken = std::move(entities);
    std::vector<KTreeValue> values;
    values.reserve(std::size_t(taken.size()));
    for (KEntityHandle &entity : taken)
        if (!entity.isNull())
            values.emplace_back(entityTreeBox(*entity), std::move(entity));
    addValues(values);
}

void KDocument::addValues(std::vector<KTreeValue> &values)
{
    if (values.empty())
        return;
    if (m_tree->empty()) {
        KEntityTree packed(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
        m_tree->swap(packed);
    } else {
        m_tree->insert(values.begin(), values.end());
    }
    KEntity::noteEdit();
    if (!m_announces)
        return;
    // One signal per entity, as one at a time gives.
    MsgEmitter *emitter = MsgEmitter::instance();
    for (std::size_t i = 0; i < values.size(); ++i)
        emit emitter->notifyAddEntity();
}

void KDocument::eraseEntity(const KEntityHandle &entity)
{
    if (!entity.isNull())
        m_tree->remove(KTreeValue(entityTreeBox(*entity), entity));
    KEntity::noteEdit();
    if (m_announces)
        emit MsgEmitter::instance()->notifyEraseEntity();
}

void KDocument::replaceEntities(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in)
{
    // A removal or insertion walks and splits nodes: some microseconds each,
    // where packing costs about one per value of the whole index.
    const qint64 changes = qint64(out.size()) + in.size();
    if (changes < 1024 || changes * 4 < qint64(m_tree->size())) {
        for (const KEntityHandle &entity : out)
            eraseEntity(entity);
        for (const KEntityHandle &entity : in)
            addEntity(entity);
        return;
    }
    repack(out, in);
    KEntity::noteEdit();
    if (!m_announces)
        return;
    MsgEmitter *emitter = MsgEmitter::instance();
    for (int i = out.size(); i > 0; --i)
        emit emitter->notifyEraseEntity();
    for (const KEntityHandle &entity : in) {
        if (!entity.isNull())
            emit emitter->notifyAddEntity();
    }
}

void KDocument::repack(const QList<KEntityHandle> &out, const QList<KEntityHandle> &in)
{
    // One value per handle of out goes, as one eraseEntity each would take.
    QHash<const KEntity *, int> leaving;
    leaving.reserve(out.size());
    for (const KEntityHandle &entity : out) {
        if (!entity.isNull())
            ++leaving[entity.data()];
    }
    std::vector<KTreeValue> values;
    values.reserve(m_tree->size() + std::size_t(in.size()));
    forEachValue(*m_tree, [&](const KTreeValue &v) {
        const auto it = leaving.find(v.second.data());
        if (it != leaving.end() && it.value() > 0)
            --it.value();
        else
            values.push_back(v);
    });
    for (const KEntityHandle &entity : in) {
        if (!entity.isNull())
            values.emplace_back(entityTreeBox(*entity), entity);
    }
    auto packed = std::make_unique<KEntityTree>(values.begin(), values.end());
    values.clear();
    m_tree.swap(packed);
    // What left with no other holder is freed off this thread.
    releaseTree(std::move(packed));
}

void KDocument::clearEntities()
{
    std::unique_ptr<KEntityTree> old = std::make_unique<KEntityTree>();
    m_tree.swap(old);
    releaseTree(std::move(old));
    KEntity::noteEdit();
}

QList<KEntityHandle> KDocument::allEntities() const
{
    QList<KEntityHandle> entities;
    entities.reserve(int(m_tree->size()));
    for (const KTreeValue &v : *m_tree)
        entities.append(v.second);
    return entities;
}

QList<KEntityHandle> KDocument::selectedEntities() const
{
    QList<KEntityHandle> entities;
    for (const KTreeValue &v : *m_tree) {
        if (isEntitySelectable(*v.second))
            entities.append(v.second);
    }
    return entities;
}

QList<KEntityHandle> KDocument::sortedEntities()
{
    QList<KEntityHandle> entities;
    entities.reserve(int(m_tree->size()));
    visitSorted([&entities](const KEntityHandle &e) { entities.append(e); });
    return entities;
}

void KDocument::visitSorted(const std::function<void(const KEntityHandle &)> &visit)
{
    std::vector<const KEntityHandle *> order;
    if (isNumbered({})) {
        order.assign(m_tree->size(), nullptr);
        forEachValue(*m_tree, [&order](const KTreeValue &v) { order[std::size_t(v.second->order()) - 1] = &v.second; });
    } else {
        order = sortByNumber();
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The entities lie scattered through memory: ask for one a few ahead.
        if (i + 8 < order.size())
            __builtin_prefetch(order[i + 8]->data());
        visit(*order[i]);
    }
}

void KDocument::renumber(const std::function<void(const KEntityHandle &)> &visit)
{
    if (!isNumbered(visit))
        sortByNumber();
}

bool KDocument::isNumbered(const std::function<void(const KEntityHandle &)> &visit) const
{
    // Numbers that already run 1..n need no sort, and renumbering would write
    // what is there: the usual case, since every listing leaves them so. The
    // canvas asks at each paint, so the check is one walk and a bit per entity.
    const std::size_t n = m_tree->size();
    std::vector<bool> seen(n, false);
    bool numbered = true;
    forEachValue(*m_tree, [&](const KTreeValue &v) {
        if (visit)
            visit(v.second);
        if (!numbered)
            return;
        const int order = v.second->order();
        if (order < 1 || std::size_t(order) > n || seen[std::size_t(order) - 1])
            numbered = false;
        else
            seen[std::size_t(order) - 1] = true;
    });
    return numbered;
}

std::vector<const KEntityHandle *> KDocument::sortByNumber()
{
    std::vector<std::pair<int, const KEntityHandle *>> keyed;
    keyed.reserve(m_tree->size());
    forEachValue(*m_tree, [&keyed](const KTreeValue &v) { keyed.emplace_back(v.second->order(), &v.second); });
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<int, const KEntityHandle *> &a, const std::pair<int, const KEntityHandle *> &b) {
                  return a.first < b.first;
              });
    std::vector<const KEntityHandle *> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        (*keyed[i].second)->setOrder(int(i + 1));
        order[i] = keyed[i].second;
    }
    return order;
}

QList<KEntityHandle> KDocument::sortedMarkerEntities() const
{
    QList<KEntityHandle> entities;
    for (const KTreeValue &v : *m_tree) {
        if (v.second->flags() & KEntity::Marker)
            entities.append(v.second);
    }
    sortByOrder(entities);
    return entities;
}

int KDocument::entitiesCount() const
{
    int count = 0;
    for (const KTreeValue &v : *m_tree)
        count += leafCount(*v.second);
    return count;
}

int KDocument::selectedCount() const
{
    int count = 0;
    for (const KTreeValue &v : *m_tree) {
        if (isEntitySelectable(*v.second))
            ++count;
    }
    return count;
}

bool KDocument::exportDxf(const QString &path, KDocument *document)
{
    if (path.isEmpty() || !document)
        return false;
    return writeDxfFile(path, document->sortedEntities());
}

bool KDocument::openFile(const QString &path, QString *message)
{
    return openFile(path, message, OpenSteps());
}

bool KDocument::openFile(const QString &path, QString *message, const OpenSteps &steps)
{
    KDocument scratch;
    scratch.m_fixedLayerNames = m_fixedLayerNames;
    scratch.m_announces = false;
    QString skipped;
    KReadFollowUps followUps;
    bool ok = false;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        ok = readInBackground(&scratch, path, &skipped, &followUps, steps);
    } else {
        KReadMonitor monitor;
        ok = readDocumentFile(&scratch, path, &skipped, &followUps);
        if (ok && steps.prepare)
            ok = steps.prepare(scratch, monitor);
    }
    if (ok) {
        for (const auto &f : followUps)
            f();
        // The old entities leave without an erase signal.
        m_name = path;
        m_tree.swap(scratch.m_tree);
        releaseTree(std::move(scratch.m_tree));
        scratch.m_tree = std::make_unique<KEntityTree>();
        m_autoLayerNames.swap(scratch.m_autoLayerNames);
        KEntity::noteEdit();
        // One signal per entity read, here on the thread that opened.
        if (m_announces) {
            MsgEmitter *emitter = MsgEmitter::instance();
            for (int i = topLevelCount(); i > 0; --i)
                emit emitter->notifyAddEntity();
        }
    }
    appendFileMessage(message, ok ? QT_TRANSLATE_NOOP("QObject", "打开文件%s成功")
                                  : QT_TRANSLATE_NOOP("QObject", "打开文件%s失败"), path);
    // A drawing read in part is said so once, wherever the open came from.
    if (ok && !skipped.isEmpty()) {
        if (message)
            message->append(QLatin1Char('\n') + skipped);
        emit KNotifyChannel::instance()->notifyWarning(skipped, 0);
    }
    return ok;
}

bool KDocument::saveFile(const QString &path, QString *message)
{
    const bool ok = writeDocumentFile(this, path);
    appendFileMessage(message, ok ? QT_TRANSLATE_NOOP("QObject", "保存文件%s成功")
                                  : QT_TRANSLATE_NOOP("QObject", "保存文件%s失败"), path);
    return ok;
}

int KDocument::leafCount(const KEntity &e)
{
    if (e.layer() == 0)
        return 0;
    if (e.type() != KEntity::Group)
        return 1;
    const auto *group = dynamic_cast<const KEntityGroup *>(&e);
    return group ? group->members().size() : 0;
}
