#pragma once

#include "entities/KEntity.h"

#include <QtGlobal>

// Counts the entities that block insertion makes while one drawing is read.
// Nested array inserts can ask for billions of copies from a few bytes; past
// the limit no further copy is made, the warning "insert expansion over N
// entities" is logged once, and the read counts as failed.
class KInsertExpansionLimit
{
public:
    static constexpr qint64 DefaultLimit = 1000000;

    explicit KInsertExpansionLimit(qint64 limit = DefaultLimit);

    // Books count more entities; false, with nothing booked, when that would
    // pass the limit or the limit was already reached.
    bool take(qint64 count = 1);
    // True once a take was refused.
    bool exceeded() const { return m_exceeded; }
    qint64 used() const { return m_used; }
    qint64 limit() const { return m_limit; }

    // The entities one copy stands for: a group counts with all its members.
    static qint64 weight(const KEntityHandle &entity);

private:
    qint64 m_limit;
    qint64 m_used = 0;
    bool m_exceeded = false;
};
