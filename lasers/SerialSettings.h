#pragma once

// The serial settings text of a laser port, "baud,parity,data bits,stop
// bits" ("9600,N,8,1"), and its termios form. Shared by every transport that
// opens a serial line.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>
#include <termios.h>

class SerialSettings
{
public:
    // Numbers as the settings texts write them.
    enum Parity { NoParity = 0, EvenParity = 2, OddParity = 3, SpaceParity = 4, MarkParity = 5 };

    qint32 baudRate = 9600;
    Parity parity = NoParity;
    int dataBits = 8; // 5 to 8
    int stopBits = 1; // 1 or 2

    // Reads the four fields by position. Parity is a letter N, E, O, S, M
    // (either case) or its number 0, 2, 3, 4, 5. A field that is missing or
    // not valid keeps its value and is named in problems; false then.
    bool read(const QString &text, QStringList *problems = nullptr);
    // The settings of a text, read over the defaults "9600,N,8,1".
    static SerialSettings fromText(const QString &text, QStringList *problems = nullptr);

    // Raw line, no flow control, reads that never block (VMIN = VTIME = 0),
    // written over tio. False when the baud rate has no termios speed.
    bool toTermios(termios &tio) const;
    // The same on a descriptor; false when it refuses the settings.
    bool applyTo(int fd) const;
    // Opens the device for this process alone (a COM port has one owner at a
    // time) with these settings, input and output flushed. The descriptor
    // (non-blocking, close-on-exec), or -1 with the reason in problem.
    int openLine(const std::string &path, QString *problem) const;

    // The termios speed code of a baud rate, 0 when there is none.
    static unsigned speedCode(qint32 baud);

    bool operator==(const SerialSettings &o) const
    {
        return baudRate == o.baudRate && parity == o.parity && dataBits == o.dataBits && stopBits == o.stopBits;
    }
};
