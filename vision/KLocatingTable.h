#pragma once

#include "common/KSeam.h"

#include <QString>

// The locating table as the mark locator reads it back: the text of one cell
// (roles 257 No, 258 theory, 259 actual, 260 moduleNo, 261 formwork). The
// table's model plugs itself in at start-up. While nothing is plugged in
// there is no table: every cell is empty.
class KLocatingTable : public KSeam<KLocatingTable>
{
public:
    virtual ~KLocatingTable();

    // The cell's text, or an empty string outside the rows and roles.
    virtual QString cell(int row, int role) const = 0;

    // What serves while nothing is plugged in (see above).
    static KLocatingTable &safeAnswer();
};
