#include "documents/KDocument.h"

#include "documents/DxfExport.h"
#include "documents/LayerNames.h"
#include "documents/MsgEmitter.h"
#include "entities/KEntityGroup.h"

#include <algorithm>

namespace {

void sortByOrder(QList<KEntityHandle> &entities)
{
    std::sort(entities.begin(), entities.end(),
              [](const KEntityHandle &a, const KEntityHandle &b) { return a->order() < b->order(); });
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
