#ifndef PELCARD_H
#define PELCARD_H

/* Card client library Pelcard: the motion-control card's command port over
 * TCP or a serial line. Every function takes the card slot (0 to 32) first;
 * a negative result is a failure. All exchanges on all slots and in all
 * processes are serialised by the system-wide lock "MCC_PIPE".
 *
 * Results: 0 success, -1 send failure, -2 invalid request or rejected line,
 * -3 reply did not fit or program buffer full, -4 receive failure. Bulk
 * transfers return -1 for any failure, mcc_do_cpwm -2 when the card is busy.
 *
 * Environment: VARNOK_LOCK_DIR (folder of the lock file, default /tmp),
 * VARNOK_SERIAL_DIR (COM<n> links, else /dev/ttyS<n-1>), and
 * VARNOK_MCC_RECV_TIMEOUT_MS (bound of a receive with no byte, default 5000). */

#ifdef __cplusplus
extern "C" {
#endif

/* Transport modes of mcc_config. */
#define MCC_MODE_SERIAL 0
#define MCC_MODE_TCP 1

/* Bulk-transfer callbacks; both optional. They run on the caller's thread
 * while the lock is held: they must not wait for another thread that calls
 * this library. Message level 0 is a report, 2 an error. */
typedef void (*MccProgressCallback)(int percent);
typedef void (*MccMessageCallback)(const char *text, int level);

int mcc_config(int slot, int mode, int value, const char *address);
int mcc_open(int slot);
void mcc_close(int slot);

int mcc_get_response(int slot, const char *command, char *reply, int replySize);
int mcc_send_line(int slot, const char *line);
int mcc_get_version(int slot, char *reply, int replySize);

int mcc_buffer_open(int slot);
int mcc_buffer_close(int slot);
int mcc_buffer_getcmdcnt(int slot);

int mcc_gpin_read(int slot, int index, unsigned short *value);
int mcc_gpout_read(int slot, int index, unsigned short *value);
int mcc_gpout_write(int slot, int index, unsigned short value);
int mcc_l32exin_read(int slot, int index, int *value);
int mcc_l32exout_read(int slot, int index, int *value);
int mcc_l32exout_write(int slot, int index, int value);
int mcc_h24exin_read(int slot, int index, int *value);
int mcc_h24exout_read(int slot, int index, int *value);
int mcc_h24exout_write(int slot, int index, int value);

/* Bulk transfers. The upload block (mcc_data_upload) is allocated with malloc
 * and belongs to the caller once the call returns 0. */
int mcc_data_download(int slot, const void *data, int size, MccProgressCallback progress,
                      MccMessageCallback message);
int mcc_data_upload(int slot, void **block, int *blockSize, int mask, MccProgressCallback progress,
                    MccMessageCallback message);
int mcc_file_download(int slot, const char *path, MccProgressCallback progress, MccMessageCallback message);
int mcc_file_upload(int slot, const char *path, int mask, MccProgressCallback progress,
                    MccMessageCallback message);
int mcc_gm_load_corfile(int slot, const char *path, int table, MccProgressCallback progress,
                        MccMessageCallback message);
int mcc_do_cpwm(int slot, double value, int count, const double *first, const double *second,
                MccMessageCallback message);

#ifdef __cplusplus
}
#endif

#endif /* PELCARD_H */
