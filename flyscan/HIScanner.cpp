/*
 * Defines the interface's destructor out of line, anchoring its vtable here.
 */
#include "flyscan/HIScanner.h"

namespace NS_ORV_OFS2 {

HIScanner::~HIScanner() = default;

} // namespace NS_ORV_OFS2
