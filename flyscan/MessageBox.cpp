#include "flyscan/MessageBox.h"

#include <cstdio>
#include <dlfcn.h>

namespace NS_ORV_OFS2 {

namespace {

extern "C" {
typedef int (*MessageBoxFunction)(const char *text, const char *title, int icon);
}

} // namespace

int MessageBox(const char *text, const char *title, int icon)
{
    text = text ? text : "";
    title = title ? title : "";
    // Looked up on every call: boxes are rare, and the process may define the
    // function in a library it loads after this one.
    const auto show = reinterpret_cast<MessageBoxFunction>(dlsym(RTLD_DEFAULT, "OrvFlyScan2DMessageBox"));
    if (show)
        return show(text, title, icon);
    std::fprintf(stderr, "[%s] %s\n", title, text);
    std::fflush(stderr);
    return 0;
}

} // namespace NS_ORV_OFS2
