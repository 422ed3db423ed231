#include "documents/KDocument.h"

#include "documents/DocumentFiles.h"
#include "documents/DxfExport.h"
#include "documents/LayerNames.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityGroup.h"

#include <QCoreApplication>

#include <algorithm>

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

} // namespace

KDocument::KDocument() = default;

KDocument::~KDocument() = default;

int KDocument::layerIndexOfName(const QString &name)
{
    return layerNumberOfName(m_fixedLayerNames, m_autoLayerNames, name);
}

void KDocument::addEntity(const KEntityHandle &entity)
{
    if (entity.isNull())
        return;
    m_tree.insert(KTreeValue(entityTreeBox(*entity), entity));
    emit MsgEmitter::instance()->notifyAddEntity();
}

void KDocument::eraseEntity(const KEntityHandle &entity)
{
    if (!entity.isNull())
        m_tree.remove(KTreeValue(entityTreeBox(*entity), entity));
    emit MsgEmitter::instance()->notifyEraseEntity();
}

void KDocument::clearEntities()
{
    m_tree.clear();
}

QList<KEntityHandle> KDocument::allEntities() const
{
    QList<KEntityHandle> entities;
    entities.reserve(int(m_tree.size()));
    for (const KTreeValue &v : m_tree)
        entities.append(v.second);
    return entities;
}

QList<KEntityHandle> KDocument::selectedEntities() const
{
    QList<KEntityHandle> entities;
    for (const KTreeValue &v : m_tree) {
        if (isEntitySelectable(*v.second))
            entities.append(v.second);
    }
    return entities;
}

QList<KEntityHandle> KDocument::sortedEntities()
{
    QList<KEntityHandle> entities = allEntities();
    sortByOrder(entities);
    int order = 0;
    for (const KEntityHandle &e : entities)
        e->setOrder(++order);
    return entities;
}

QList<KEntityHandle> KDocument::sortedMarkerEntities() const
{
    QList<KEntityHandle> entities;
    for (const KTreeValue &v : m_tree) {
        if (v.second->flags() & KEntity::Marker)
            entities.append(v.second);
    }
    sortByOrder(entities);
    return entities;
}

int KDocument::entitiesCount() const
{
    int count = 0;
    for (const KTreeValue &v : m_tree) {
        const KEntity &e = *v.second;
        if (e.layer() == 0)
            continue;
        if (e.type() == KEntity::Group) {
            if (const auto *group = dynamic_cast<const KEntityGroup *>(&e))
                count += group->members().size();
        } else {
            ++count;
        }
    }
    return count;
}

int KDocument::selectedCount() const
{
    int count = 0;
    for (const KTreeValue &v : m_tree) {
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
    const bool ok = readDocumentFile(&scratch, path);
    if (ok) {
        // The old entities leave with the scratch, without an erase signal.
        m_name = path;
        m_tree.swap(scratch.m_tree);
        m_autoLayerNames.swap(scratch.m_autoLayerNames);
    }
    appendFileMessage(message, ok ? QT_TRANSLATE_NOOP("QObject", "打开文件%s成功")
                                  : QT_TRANSLATE_NOOP("QObject", "打开文件%s失败"), path);
    return ok;
}

bool KDocument::saveFile(const QString &path, QString *message)
{
    const bool ok = writeDocumentFile(this, path);
    appendFileMessage(message, ok ? QT_TRANSLATE_NOOP("QObject", "保存文件%s成功")
                                  : QT_TRANSLATE_NOOP("QObject", "保存文件%s失败"), path);
    return ok;
}
