#pragma once

// Scan parameter records handed to HIScanner::SetScanPara: the polymorphic
// base and the one record the drivers accept (nType 2). The record holds the
// card object without owning it.

#include <QString>
#include <QtGlobal>

class HIMCCBase;

class TScannerPara
{
public:
    virtual ~TScannerPara();
};

class TOrvScanPara : public TScannerPara
{
public:
    int nType = 2;
    HIMCCBase *pMcc = nullptr;
    bool bPackLines = false;
    int nLaserCtrlMode = 0; // 0 M43, 1 M40, 2 fiber-laser commands, else no switching command
    int nValue0 = 1;
    int nValueA = 1;
    int nValueB = 1;
    qint16 nLaserOnDelay = 0;
    qint16 nLaserOffDelay = 0;
    qint16 nMarkDelay = 0;
    qint16 nJumpDelay = 0;
    qint16 nJumpLengthLimit = 0; // counts; 0 switches the variable jump delay off
    qint16 nMinJumpDelay = 0;
    qint16 nPolygonDelay = 0;
    bool bCornerDelay = false;
    bool b20BitCoord = false;
    int nCornerLimit = 65500;
    double fJumpSpeed = 0; // counts per millisecond
    double fLinearTransM11 = 1;
    double fLinearTransM12 = 0;
    double fLinearTransM21 = 0;
    double fLinearTransM22 = 1;
    double fLinearTransXO = 0;
    double fLinearTransYO = 0;
    double f2LinearTransM11 = 1;
    double f2LinearTransM12 = 0;
    double f2LinearTransM21 = 0;
    double f2LinearTransM22 = 1;
    double f2LinearTransXO = 0;
    double f2LinearTransYO = 0;
    int nCaliFactor = 0; // counts per millimetre
    int nCaliFactor2 = 0;
    QString szCorFile;
    QString szCorFile2;
    bool bDualLaser = false;
    int nCardNo = 1;
};
