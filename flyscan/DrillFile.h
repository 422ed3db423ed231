#pragma once

// The drill file: one G00 to G03 command a line. G00 starts a drill, G01
// adds a line, G02 and G03 add a clockwise or counter-clockwise arc whose
// centre is I, J from the point before it.

namespace NS_ORV_OFS2 {

class CDrillStore;

// Adds the drills of the file to the store; false when the file cannot be
// opened (the store is then unchanged) or a read fails (the drills read
// before stay).
bool ReadDrillFile(CDrillStore &store, const char *path);

// Writes every drill of more than one vertex with three decimals; false when
// the file cannot be opened or a line cannot be written.
bool WriteDrillFile(const CDrillStore &store, const char *path);

} // namespace NS_ORV_OFS2
