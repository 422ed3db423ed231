// Runs <count> exchanges of the test laser model <model> on COM<port>, each
// "QC-<i>\r\n" with a wait of <wait> ms, under the model's exchange lock.
// Prints "ready" once the port is open and waits for a line on stdin before
// it starts; prints "answered QC-<i>" for each exchange that got a reply.
// Exit code: 0, or 2 for bad arguments or a port that does not open.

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
    const int waitMs = std::atoi(argv[4]);
    TestLaser laser(model);
    if (!laser.configure(TestLaserPara(), port, QStringLiteral("9600,N,8,1")) || !laser.openPort()
        || !laser.connect())
        return 2;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    for (int i = 0; i < count; ++i) {
        const QByteArray request = "QC-" + QByteArray::number(i);
        if (laser.exchange(request + "\r\n", quint8(waitMs)) > 0)
            std::printf("answered %s\n", request.constData());
    }
    laser.closePort();
    return 0;
}
