#pragma once

// Device paths of Windows serial port names: "COM<n>" (and "\\.\COM<n>") is
// $VARNOK_SERIAL_DIR/COM<n> when that is set (a link to a pty in tests),
// else /dev/ttyS<n-1>. Qt-free, so the card client library uses it too.

#include <string>

// The device of port number n.
std::string serialPortPath(int port);

// The device of a port name "COM<n>" or "\\.\COM<n>" (letters in either
// case), or an empty string when the text names no port.
std::string serialPortPath(const std::string &name);
