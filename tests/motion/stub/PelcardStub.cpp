// A card client with every export but mcc_do_cpwm; nothing answers.

#include "cardclient/Pelcard.h"

extern "C" {

// Each function that has a result returns -1 whatever its arguments are, so a caller's failure
// path is taken from the very first call.
int mcc_config(int, int, int, const char *) { return -1; }
int mcc_open(int) { return -1; }
void mcc_close(int) {}
// The buffer is left exactly as passed in, without even a terminator, so a caller must check the
// result before reading it. The same goes for the value pointers of the read functions below.
int mcc_get_response(int, const char *, char *, int) { return -1; }
int mcc_send_line(int, const char *) { return -1; }
int mcc_get_version(int, char *, int) { return -1; }
int mcc_buffer_open(int) { return -1; }
int mcc_buffer_close(int) { return -1; }
// Returning -1 rather than 0 keeps the failure distinct from a count of zero.
int mcc_buffer_getcmdcnt(int) { return -1; }
int mcc_gpin_read(int, int, unsigned short *) { return -1; }
int mcc_gpout_read(int, int, unsigned short *) { return -1; }
int mcc_gpout_write(int, int, unsigned short) { return -1; }
int mcc_l32exin_read(int, int, int *) { return -1; }
int mcc_l32exout_read(int, int, int *) { return -1; }
int mcc_l32exout_write(int, int, int) { return -1; }
int mcc_h24exin_read(int, int, int *) { return -1; }
int mcc_h24exout_read(int, int, int *) { return -1; }
int mcc_h24exout_write(int, int, int) { return -1; }
int mcc_data_download(int, const void *, int, MccProgressCallback, MccMessageCallback) { return -1; }
// Neither output pointer is written and no callback is called, so nothing is handed over for the
// caller to use or release.
int mcc_data_upload(int, void **, int *, int, MccProgressCallback, MccMessageCallback) { return -1; }
int mcc_file_download(int, const char *, MccProgressCallback, MccMessageCallback) { return -1; }
int mcc_file_upload(int, const char *, int, MccProgressCallback, MccMessageCallback) { return -1; }
int mcc_gm_load_corfile(int, const char *, int, MccProgressCallback, MccMessageCallback) { return -1; }

} // extern "C"
