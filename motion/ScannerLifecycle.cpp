/*
 * Carries the one scanner object from creation to shutdown and sends the galvo settings to the
 * card. Start-up hands the scan record to the driver, calls its Init, writes the standard table
 * and ends with the soft limits; shutdown clears those limits before it closes the driver. The
 * settings are read afresh from their singletons at each call, nothing is cached here. Without a
 * scanner in the holder only the driver calls are skipped: corrections, tables and limits still go
 * out.
 */
#include "motion/ScannerLifecycle.h"

#include "common/CLocaleFormat.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "motion/CGalvoCorTable.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"

#include <QDebug>
#include <QFile>
#include <QCoreApplication>

#include <climits>
#include <cmath>

namespace {

const QString stdCorName = QStringLiteral("StdCor.txt");

// A delay for the card's 16-bit fields: saturated rather than wrapped (40000
// µs would wrap to a negative wait), with a warning naming the setting.
qint16 delay16(const char *setting, int value)
{
    // Values in range pass unchanged and without a warning; 40000 becomes 32767 and -40000 becomes
    // -32768.
    const int limited = qBound(-32768, value, 32767);
    if (limited != value)
        qWarning().noquote() << QCoreApplication::translate("ScannerLifecycle", "振镜参数%1的值%2超出范围，按%3下发")
                                    .arg(QString::fromLatin1(setting))
                                    .arg(value)
                                    .arg(limited);
    return qint16(limited);
}

bool axisCtrlTwoHeads()
{
    // Modes 2 and 4 make setScannerPara send the table and correction parameters of head 2 as
    // well.
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    return mode == 2 || mode == 4;
}

} // namespace

void createScanner(HIScanner **holder)
{
    // A pointer already in the holder is overwritten without a delete, so the holder must be empty
    // or its object owned elsewhere.
    if (!holder)
        return;
    // Every configuration, two heads (axisCtrlMode 2) or one, gets this driver.
    *holder = new MCC_ORV_SCANSDG;
}

void setScannerPara(HIScanner **holder)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();

    TOrvScanPara para;
    // Converts to the record's counts per millisecond: 2000 mm/s at 500 counts per mm gives 2000 *
    // 500 / 1000 = 1000.
    para.fJumpSpeed = galvo->jumpSpeed() * galvo->calibFactor() / 1000;
    para.nJumpDelay = delay16("jumpDelay", galvo->jumpDelay());
    // This is a length in counts, not a time, but its field has 16 bits too: a limit of 50000
    // arrives as 32767.
    para.nJumpLengthLimit = delay16("jumpLengthLimit", galvo->jumpLengthLimit());
    para.nMinJumpDelay = delay16("minJumpDelay", galvo->minJumpDelay());
    para.nLaserOffDelay = delay16("laserOffDelay", galvo->laserOffDelay());
    para.nLaserOnDelay = delay16("laserOnDelay", galvo->laserOnDelay());
    para.nMarkDelay = delay16("markDelay", galvo->markDelay());
    para.nPolygonDelay = delay16("polygonDelay", galvo->polygonDelay());
    para.nValue0 = 0;
    para.bCornerDelay = false;
    para.b20BitCoord = hardware->galvoType() != 0;
    para.nCornerLimit = 0;
    para.fLinearTransM11 = galvo->linearTransM11();
    para.fLinearTransM12 = galvo->linearTransM12();
    para.fLinearTransM21 = galvo->linearTransM21();
    para.fLinearTransM22 = galvo->linearTransM22();
    para.fLinearTransXO = galvo->linearTransXO();
    para.fLinearTransYO = galvo->linearTransYO();
    para.nCaliFactor = saturatedInt(galvo->calibFactor());
    para.nCaliFactor2 = 0;
    para.szCorFile = galvo->corFile();
    para.szCorFile2 = galvo->corFile2();
    para.pMcc = CMotionControlManager::instance()->card();
    para.bPackLines = true;
    para.bDualLaser = hardware->useDoubleLaser();
    para.nCardNo = 1;

    galvo->sendCorrectionParameters(1, true);
    CGalvoCorTable::loadCorTableToCard(1);
    if (axisCtrlTwoHeads()) {
        CGalvoCorTable::loadCorTableToCard(2);
        galvo->sendCorrectionParameters(2, true);
    }
    // The record is a local of this function, so a driver that needs it later must have copied it
    // when SetScanPara returns.
    if (holder && *holder)
        (*holder)->SetScanPara(para);
}

void initScanner(HIScanner **holder)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // A fresh install has no standard table yet: lay it before the tables in
    // force are downloaded, so the first start reports no failure.
    if (!QFile::exists(programFolder() + QLatin1Char('/') + stdCorName))
        CGalvoCorTable::initStdCorFile(GalvoSettingParameter::calibratedFieldSize(), galvo->calibFactor());

    // The record goes in before Init, so Init runs on a driver that already holds the current
    // settings.
    setScannerPara(holder);
    if (holder && *holder)
        (*holder)->Init();

    // Unlike the first-install step above, this runs at each start, so the saved table follows the
    // calibration factor in force.
    CGalvoCorTable *table = CGalvoCorTable::instance();
    table->initGrid(GalvoSettingParameter::calibratedFieldSize(), galvo->calibFactor(), 3, 3);
    table->save(programFolder() + QLatin1Char('/') + stdCorName);
    resolveStdCorPaths();
    // Half of the larger block side serves both directions: a 110 by 80 mm block gives limits of
    // ±55 mm.
    sendGalvoSoftLimits(qMax(galvo->maxBlockWidth(), galvo->maxBlockHeight()) / 2);
}

// Only an exact match with the bare name is replaced. Full paths and other tables stay as they
// are, so a repeated call changes nothing.
void resolveStdCorPaths()
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    const QString full = programFolder() + QLatin1Char('/') + stdCorName;
    if (galvo->ownFile() == stdCorName)
        galvo->setOwnFile(full);
    if (galvo->ownFile2() == stdCorName)
        galvo->setOwnFile2(full);
}

void closeScanner(HIScanner **holder)
{
    // Stands before the holder check, so the limits are cleared even when no scanner was created.
    sendGalvoSoftLimits(0);
    if (!holder || !*holder)
        return;
    HIScanner *scanner = *holder;
    scanner->CloseLaser();
    scanner->Close();
    // The object stays, but its sender must not outlive the program's exit.
    if (auto *driver = dynamic_cast<MCC_ORV_SCANSDG *>(scanner))
        driver->stopSender();
}

void sendGalvoSoftLimits(double halfField)
{
    // Truncates toward zero, so the limit never exceeds the field: 55 mm at 500.3 counts per mm is
    // 27516.5 and becomes 27516. Motor 9 then gets I913=-27516 and I914=27516.
    const int n = saturatedInt(std::trunc(halfField * GalvoSettingParameter::instance()->calibFactor()));
    HIMCCBase *card = CMotionControlManager::instance()->card();
    for (int motor = 9; motor <= 12; ++motor) {
        // INT_MIN has no positive counterpart in an int, so negating a limit saturated there would
        // overflow; INT_MAX is sent instead.
        card->SendCommand(QString::fromStdString(formatC("I%d13=%d", motor, n == INT_MIN ? INT_MAX : -n)));
        card->SendCommand(QString::fromStdString(formatC("I%d14=%d", motor, n)));
    }
}
