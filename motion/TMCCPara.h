#pragma once

#include <QString>

// The connection and axis record of a card object. A plain value: copied,
// never shared. The defaults are those of every record the program builds.
class TMCCPara
{
public:
    TMCCPara();
    virtual ~TMCCPara();

    int nType = 2;       // SetPara accepts only 2
    int nReserved1 = 0;
    int nPlatMode = 0;   // platform mode, a copy of axisCtrlMode
    int nReserved2 = 3;
    unsigned char cReserved = 0;
    int nCardNo = 1;     // card slot of the card client
    int nMotorNo[8];     // motor number of axes 1..8
    double fAxisScale[8]; // counts per unit of axes 1..8
    // Soft limits in user units: X positive, X negative, Y positive, Y negative,
    // Z positive, Z negative, W positive, W negative; each with its enable.
    int nSoftLimit[8];
    unsigned char bSoftLimit[8];
    int nLinkParam = 15; // must lie in 1..255
    int nReserved3 = 1;
    int nPort = 5000;    // TCP port of the card
    char szAddr[20];     // card address, NUL-terminated, at most 19 characters

    // Stores an address of at most 19 bytes; false (and nothing stored) otherwise.
    bool setAddress(const QString &address);
    QString address() const;

    // Takes the card link from the program's settings ("card/address",
    // "card/port"); a value that does not fit the record keeps the default.
    void readCardLink();

    // The program's settings of the card link, with their defaults.
    static QString cardAddressSetting();
    static int cardPortSetting();
    static void setCardLinkSettings(const QString &address, int port);
};
