/*
 * Loads the card client library at run time and fills the function pointers through which the
 * program calls it. bindMccLibrary loads the file and looks up each name in turn; unbindMccLibrary
 * empties the pointers and unloads it again. One mutex covers binding, unbinding and isLoaded, but
 * a call through a pointer does not take it, so unbinding must wait until no other thread is
 * inside the library.
 */
#include "motion/MccBinding.h"

#include "common/KInteraction.h"
#include "common/ProgramLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace MccBinding {

// decltype only reads the type from the declaration, so naming the function here creates no link
// dependency. The leading :: is needed because the pointer of the same name hides the function
// inside this namespace.
decltype(&::mcc_config) mcc_config = nullptr;
decltype(&::mcc_open) mcc_open = nullptr;
decltype(&::mcc_close) mcc_close = nullptr;
decltype(&::mcc_get_response) mcc_get_response = nullptr;
decltype(&::mcc_send_line) mcc_send_line = nullptr;
decltype(&::mcc_data_download) mcc_data_download = nullptr;
decltype(&::mcc_data_upload) mcc_data_upload = nullptr;
decltype(&::mcc_get_version) mcc_get_version = nullptr;
decltype(&::mcc_buffer_open) mcc_buffer_open = nullptr;
decltype(&::mcc_buffer_close) mcc_buffer_close = nullptr;
decltype(&::mcc_buffer_getcmdcnt) mcc_buffer_getcmdcnt = nullptr;
decltype(&::mcc_gpin_read) mcc_gpin_read = nullptr;
decltype(&::mcc_gpout_read) mcc_gpout_read = nullptr;
decltype(&::mcc_gpout_write) mcc_gpout_write = nullptr;
decltype(&::mcc_l32exin_read) mcc_l32exin_read = nullptr;
decltype(&::mcc_l32exout_read) mcc_l32exout_read = nullptr;
decltype(&::mcc_l32exout_write) mcc_l32exout_write = nullptr;
decltype(&::mcc_h24exin_read) mcc_h24exin_read = nullptr;
decltype(&::mcc_h24exout_read) mcc_h24exout_read = nullptr;
decltype(&::mcc_h24exout_write) mcc_h24exout_write = nullptr;
decltype(&::mcc_file_download) mcc_file_download = nullptr;
decltype(&::mcc_file_upload) mcc_file_upload = nullptr;
decltype(&::mcc_do_cpwm) mcc_do_cpwm = nullptr;
decltype(&::mcc_gm_load_corfile) mcc_gm_load_corfile = nullptr;

namespace {

// Guards library and the filling and emptying of the pointers. It is not recursive, so nothing
// called while it is held may bind, unbind or ask isLoaded.
QMutex bindingMutex;
// Null means not loaded, and both bind and unbind decide by it. The object is owned here and
// deleted in unbindMccLibrary.
QLibrary *library = nullptr;

// Resolves one name into its pointer; false when the library lacks it.
template<typename Fn>
bool resolve(QLibrary &lib, const char *name, Fn &pointer)
{
    // The cast checks nothing: a library whose function has another signature still resolves. A
    // missing name writes null over the pointer.
    pointer = reinterpret_cast<Fn>(lib.resolve(name));
    return pointer != nullptr;
}

// The names in the order they are resolved; the first missing one stops.
bool resolveAll(QLibrary &lib)
{
    // && stops at the first failure: if mcc_close were missing, mcc_config and mcc_open would be
    // set and the later pointers would not be looked up.
    return resolve(lib, "mcc_config", mcc_config) && resolve(lib, "mcc_open", mcc_open)
        && resolve(lib, "mcc_close", mcc_close) && resolve(lib, "mcc_get_response", mcc_get_response)
        && resolve(lib, "mcc_send_line", mcc_send_line) && resolve(lib, "mcc_data_download", mcc_data_download)
        && resolve(lib, "mcc_data_upload", mcc_data_upload) && resolve(lib, "mcc_get_version", mcc_get_version)
        && resolve(lib, "mcc_buffer_open", mcc_buffer_open) && resolve(lib, "mcc_buffer_close", mcc_buffer_close)
        && resolve(lib, "mcc_buffer_getcmdcnt", mcc_buffer_getcmdcnt)
        && resolve(lib, "mcc_gpin_read", mcc_gpin_read) && resolve(lib, "mcc_gpout_read", mcc_gpout_read)
        && resolve(lib, "mcc_gpout_write", mcc_gpout_write) && resolve(lib, "mcc_l32exin_read", mcc_l32exin_read)
        && resolve(lib, "mcc_l32exout_read", mcc_l32exout_read)
        && resolve(lib, "mcc_l32exout_write", mcc_l32exout_write)
        && resolve(lib, "mcc_h24exin_read", mcc_h24exin_read) && resolve(lib, "mcc_h24exout_read", mcc_h24exout_read)
        && resolve(lib, "mcc_h24exout_write", mcc_h24exout_write)
        && resolve(lib, "mcc_file_download", mcc_file_download) && resolve(lib, "mcc_file_upload", mcc_file_upload)
        && resolve(lib, "mcc_do_cpwm", mcc_do_cpwm) && resolve(lib, "mcc_gm_load_corfile", mcc_gm_load_corfile);
}

// Must name the same pointers as resolveAll; one left out would keep an address inside the library
// after it is unloaded.
void clearAll()
{
    mcc_config = nullptr;
    mcc_open = nullptr;
    mcc_close = nullptr;
    mcc_get_response = nullptr;
    mcc_send_line = nullptr;
    mcc_data_download = nullptr;
    mcc_data_upload = nullptr;
    mcc_get_version = nullptr;
    mcc_buffer_open = nullptr;
    mcc_buffer_close = nullptr;
    mcc_buffer_getcmdcnt = nullptr;
    mcc_gpin_read = nullptr;
    mcc_gpout_read = nullptr;
    mcc_gpout_write = nullptr;
    mcc_l32exin_read = nullptr;
    mcc_l32exout_read = nullptr;
    mcc_l32exout_write = nullptr;
    mcc_h24exin_read = nullptr;
    mcc_h24exout_read = nullptr;
    mcc_h24exout_write = nullptr;
    mcc_file_download = nullptr;
    mcc_file_upload = nullptr;
    mcc_do_cpwm = nullptr;
    mcc_gm_load_corfile = nullptr;
}

// As the system loader finds a library by file name: the program's folder
// first, then the library search path.
QLibrary *loadLibrary()
{
    return loadProgramLibrary(QStringLiteral("Pelcard"), "VARNOK_PELCARD_LIBRARY");
}

} // namespace

bool isLoaded()
{
    // Waits while another thread is still loading and resolving.
    QMutexLocker lock(&bindingMutex);
    return library != nullptr;
}

} // namespace MccBinding

int bindMccLibrary()
{
    using namespace MccBinding;
    {
        QMutexLocker lock(&bindingMutex);
        // This also refuses a retry after a missing name, since the library stayed loaded then;
        // unbind first.
        if (library)
            return -2;
        library = loadLibrary();
        if (library)
            return resolveAll(*library) ? 0 : -1;
    }
    // Outside the lock: the box waits for the GUI thread, which may bind too.
    KInteraction::warning(QString(), QCoreApplication::translate("MccBinding", "Pelcard.dll加载失败 "), QMessageBox::Ok);
    return -1;
}

void unbindMccLibrary()
{
    using namespace MccBinding;
    QMutexLocker lock(&bindingMutex);
    if (!library)
        return;
    // Emptied before the unload, so that no pointer outlives the code it points to.
    clearAll();
    // Deleting a QLibrary does not unload it, hence the explicit call.
    library->unload();
    delete library;
    // Lets a later bindMccLibrary load afresh.
    library = nullptr;
}
