/*
 * Supplies the table that answers, with empty cells, as long as no real one is plugged in.
 */
#include "vision/KLocatingTable.h"

namespace {

class NoLocatingTable : public KLocatingTable
{
public:
    QString cell(int, int) const override { return {}; }
};

} // namespace

KLocatingTable::~KLocatingTable() = default;

KLocatingTable &KLocatingTable::safeAnswer()
{
    static NoLocatingTable none;
    return none;
}
