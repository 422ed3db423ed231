/*
 * Checks which path a COM name or port number gives, first inside the folder set by an environment
 * variable, then without it.
 */
#include "common/SerialPortPath.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <string>

TEST(SerialPortPath, ComNamesResolveInTheSerialFolder)
{
    const std::string dir = qgetenv("VARNOK_SERIAL_DIR").toStdString();
    ASSERT_FALSE(dir.empty());
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"COM3", dir + "/COM3"},       {"\\\\.\\COM12", dir + "/COM12"}, {"com7", dir + "/COM7"},
        {"COM", ""},                   {"COM0", ""},                     {"COM3x", ""},
        {"COM-1", ""},                 {"/dev/ttyS0", ""},               {"COM99999999999", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serialPortPath(std::string(c.name)), c.path) << c.name;
    EXPECT_EQ(serialPortPath(5), dir + "/COM5");

    // With the variable unset, COM numbers count from one and ttyS devices from zero: COM4 gives
    // /dev/ttyS3. The old value goes back afterwards because the environment is process-wide.
    const QByteArray saved = qgetenv("VARNOK_SERIAL_DIR");
    qunsetenv("VARNOK_SERIAL_DIR");
    EXPECT_EQ(serialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(serialPortPath(std::string("COM4")), "/dev/ttyS3");
    qputenv("VARNOK_SERIAL_DIR", saved);
}
