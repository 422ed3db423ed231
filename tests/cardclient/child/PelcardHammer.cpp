// Exchanges "ver" on slot 1 with the card at 127.0.0.1:<port>, <count> times.
// Exit code: the number of failed exchanges (2 for bad arguments or open).
//
// "--hold <lock file> <ms>" instead takes an flock on the file as another
// process of the program would, prints "held" and keeps it that long.

#include "cardclient/Pelcard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int hold(const char *path, int ms)
{
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    ::usleep(useconds_t(ms) * 1000);
    ::close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--hold") == 0)
        return hold(argv[2], std::atoi(argv[3]));
    if (argc != 3)
        return 2;
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    if (mcc_config(1, MCC_MODE_TCP, port, "127.0.0.1") != 0 || mcc_open(1) != 0)
        return 2;
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        char reply[64];
        if (mcc_get_response(1, "ver", reply, sizeof reply) != 0 || std::strncmp(reply, "VSIM", 4) != 0)
            ++failures;
    }
    mcc_close(1);
    std::printf("done %d\n", failures);
    return failures > 100 ? 100 : failures;
}
