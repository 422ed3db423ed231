/*
 * Joins a file name to the folder given by the environment or, failing that, the executable's own
 * folder.
 */
#include "flyscan/GetModulePath.h"

#include <cstdlib>
#include <unistd.h>

namespace NS_ORV_OFS2 {

std::string GetModulePath(const char *name)
{
    std::string folder;
    const char *overridden = std::getenv("VARNOK_APP_DIR");
    if (overridden && *overridden) {
        folder = overridden;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Root becomes empty, since the slash added on return would otherwise give "//name".
        if (folder == "/")
            folder.clear();
    } else {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0) {
            // readlink writes no terminating NUL, so n sets the string's length.
            const std::string path(exe, size_t(n));
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                folder = path.substr(0, slash);
        }
    }
    return folder + "/" + (name ? name : "");
}

} // namespace NS_ORV_OFS2
