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
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include <atomic>

#include <algorithm>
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

// Calls f for every value of the tree. The query visitor walks the nodes
// faster than the tree's iterator, which the canvas feels on every paint of
// a large drawing.
template <typename F>
void forEachValue(const KEntityTree &tree, F f)
{
    tree.query(boost::geometry::index::satisfies([](const KTreeValue &) { return true; }),
               boost::make_function_output_iterator(f));
}

// One background read at a time: the nested event loop would let another
// open start inside this one.
std::atomic<bool> s_reading{false};

// readDocumentFile on a worker thread while this thread's events go on, with
// the progress bar; false when it failed or was cancelled.
bool readInBackground(KDocument *scratch, const QString &path, QString *skipped, KReadFollowUps *followUps)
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
        KReadMonitor::setCurrent(nullptr);
    }));
    KLongReadProgress *progress = KLongReadProgress::current();
    progress->begin(QCoreApplication::translate("QObject", "正在打开文件，请稍等 "));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        progress->setRatio(monitor.ratio());
        if (progress->cancelled())
            monitor.cancel();
    });
    tick.start();
    worker->start();
    loop.exec();
    worker->wait();
    // A bar closed after the last tick still means no drawing.
    progress->setRatio(monitor.ratio());
    if (progress->cancelled())
        monitor.cancel();
    progress->end();
    s_reading = false;
    return ok && !monitor.cancelled();
}

// A drawing taken out of a document on the GUI thread is freed on a pool
// thread (100 000 entities cost that thread some 0.17 s), and the memory goes
// back to the system. Entities hold only implicitly shared values and atomic
// counts, so handles still held elsewhere just lose one reference there.
void releaseTree(std::unique_ptr<KEntityTree> tree)
{
    if (!tree || tree->empty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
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
    if (values.empty())
        return;
    if (m_tree->empty()) {
        KEntityTree packed(values.begin(), values.end());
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
    emit MsgEmitter::instance()->notifyEraseEntity();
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
    std::vector<const KEntityHandle *> order;
    if (isNumbered({})) {
        order.assign(m_tree->size(), nullptr);
        forEachValue(*m_tree, [&order](const KTreeValue &v) { order[std::size_t(v.second->order()) - 1] = &v.second; });
    } else {
        order = sortByNumber();
    }
    QList<KEntityHandle> entities;
    entities.reserve(int(order.size()));
    for (const KEntityHandle *e : order)
        entities.append(*e);
    return entities;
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
    KDocument scratch;
    scratch.m_fixedLayerNames = m_fixedLayerNames;
    scratch.m_announces = false;
    QString skipped;
    KReadFollowUps followUps;
    bool ok = false;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        ok = readInBackground(&scratch, path, &skipped, &followUps);
    else
        ok = readDocumentFile(&scratch, path, &skipped, &followUps);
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
