#pragma once

#include <string>

namespace NS_ORV_OFS2 {

// name in the folder of the running program (not of the library): the debug
// dumps go there. $VARNOK_APP_DIR, when set, stands for that folder.
std::string GetModulePath(const char *name);

} // namespace NS_ORV_OFS2
