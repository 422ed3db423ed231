// Runs <count> exchanges of the test laser model <model> on COM<port>, each
// "Q<tag><i>\r\n", under the model's exchange lock. Prints "ready" once the
// port is open and waits for a line on stdin before it starts.
// Exit code: the number of exchanges without a reply (2 for bad arguments or
// a port that does not open).

#include "TestLaser.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const std::string model = argv[1];
    const int port = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const QByteArray tag = argv[4];
    TestLaser laser(model);
    if (!laser.configure(TestLaserPara(), port, QStringLiteral("9600,N,8,1")) || !laser.openPort()
        || !laser.connect())
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    int failures = 0;
    for (int i = 0; i < count; ++i)
        if (laser.exchange("Q" + tag + QByteArray::number(i) + "\r\n") <= 0)
            ++failures;
    laser.closePort();
    return failures > 100 ? 100 : failures;
}
