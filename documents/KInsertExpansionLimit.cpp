/*
 * Keeps a running entity budget in which the first refusal is final.
 */
#include "documents/KInsertExpansionLimit.h"

#include "entities/KEntityGroup.h"

#include <QDebug>

KInsertExpansionLimit::KInsertExpansionLimit(qint64 limit) : m_limit(limit) {}

bool KInsertExpansionLimit::take(qint64 count)
{
    // Subtracting avoids overflow from a huge count; with 10 of 12 used, 3 is refused, then even
    // 1.
    if (!m_exceeded && count >= 0 && count <= m_limit - m_used) {
        m_used += count;
        return true;
    }
    if (!m_exceeded) {
        m_exceeded = true;
        qWarning().noquote() << QStringLiteral("insert expansion over %1 entities").arg(m_limit);
    }
    return false;
}

qint64 KInsertExpansionLimit::weight(const KEntityHandle &entity)
{
    // The group itself counts too, so one holding two lines weighs 3.
    qint64 total = 1;
    if (entity->type() == KEntity::Group)
        for (const KEntityHandle &member : static_cast<const KEntityGroup &>(*entity).members())
            total += weight(member);
    return total;
}
