#pragma once

// The card client library, loaded at run time. "Pelcard.dll" is libPelcard.so
// found as QLibrary("Pelcard") finds it, after the program's own folder;
// VARNOK_PELCARD_LIBRARY names another file (tests load the built library by
// its path). The program calls the library only through these pointers,
// empty until bindMccLibrary resolved them.

#include "cardclient/Pelcard.h" // function types only: the program does not link the library

namespace MccBinding {

extern decltype(&::mcc_config) mcc_config;
extern decltype(&::mcc_open) mcc_open;
extern decltype(&::mcc_close) mcc_close;
extern decltype(&::mcc_get_response) mcc_get_response;
extern decltype(&::mcc_send_line) mcc_send_line;
extern decltype(&::mcc_data_download) mcc_data_download;
extern decltype(&::mcc_data_upload) mcc_data_upload;
extern decltype(&::mcc_get_version) mcc_get_version;
extern decltype(&::mcc_buffer_open) mcc_buffer_open;
extern decltype(&::mcc_buffer_close) mcc_buffer_close;
extern decltype(&::mcc_buffer_getcmdcnt) mcc_buffer_getcmdcnt;
extern decltype(&::mcc_gpin_read) mcc_gpin_read;
extern decltype(&::mcc_gpout_read) mcc_gpout_read;
extern decltype(&::mcc_gpout_write) mcc_gpout_write;
extern decltype(&::mcc_l32exin_read) mcc_l32exin_read;
extern decltype(&::mcc_l32exout_read) mcc_l32exout_read;
extern decltype(&::mcc_l32exout_write) mcc_l32exout_write;
extern decltype(&::mcc_h24exin_read) mcc_h24exin_read;
extern decltype(&::mcc_h24exout_read) mcc_h24exout_read;
extern decltype(&::mcc_h24exout_write) mcc_h24exout_write;
extern decltype(&::mcc_file_download) mcc_file_download;
extern decltype(&::mcc_file_upload) mcc_file_upload;
extern decltype(&::mcc_do_cpwm) mcc_do_cpwm;
extern decltype(&::mcc_gm_load_corfile) mcc_gm_load_corfile;

// True while the library is loaded (even when a name was missing).
bool isLoaded();

} // namespace MccBinding

// 0 when the library was loaded and all 24 names resolved; -1 when it did not
// load ("Pelcard.dll加载失败 " is shown) or a name is missing (the library stays
// loaded and the names before it resolved); -2 when it is loaded already.
int bindMccLibrary();
// Frees the library when it is loaded and empties every pointer.
void unbindMccLibrary();
