/*
 * Holds the program's one scanner driver and gives the optional operations neutral bodies, so a
 * driver overrides just what it supports. instance() creates the driver on first use and then
 * publishes its holder, which existing() reads without creating anything. connectSeams() hands the
 * settings code functions that reach the driver through instance().
 */
#include "motion/HIScanner.h"

#include "machineparams/ScannerLink.h"
#include "motion/CGalvoCorTable.h"
#include "motion/ScannerLifecycle.h"

#include <QCoreApplication>

#include <atomic>

HIScanner::~HIScanner() = default;

QString HIScanner::unansweredBufferText()
{
    return QCoreApplication::translate("HIScanner", "打开振镜缓冲区失败！");
}

namespace {
std::atomic<HIScanner **> madeHolder{nullptr};
}

HIScanner **HIScanner::instance()
{
    // The creation runs once, even with several threads calling; a null result is not tried again
    // here.
    static HIScanner *scanner = [] {
        HIScanner *created = nullptr;
        createScanner(&created);
        return created;
    }();
    // Published after creation has finished; the release pairs with the acquire in existing(), so
    // a reader finds the pointer filled in.
    madeHolder.store(&scanner, std::memory_order_release);
    return &scanner;
}

HIScanner *HIScanner::existing()
{
    HIScanner **holder = madeHolder.load(std::memory_order_acquire);
    return holder ? *holder : nullptr;
}

void HIScanner::LaserOff()
{
}

double HIScanner::SetCurPos(double, double)
{
    return 0.0;
}

bool HIScanner::SetValuePair(int, int)
{
    return false;
}

void HIScanner::SetStreamMode(bool, bool)
{
}

void HIScanner::SelectHead(int)
{
}

bool HIScanner::SendLine(const char *)
{
    return false;
}

bool HIScanner::NewFile(QString)
{
    return false;
}

bool HIScanner::StreamFailed()
{
    return false;
}

bool HIScanner::SetCorrection2(double, double, double, double)
{
    return false;
}

bool HIScanner::SetCorrectionOffset2(double, double)
{
    return false;
}

void HIScanner::connectSeams()
{
    static const bool connected = [] {
        ScannerLink::Functions link;
        // The driver is looked up when a function is called, so plugging alone does not create it.
        link.applySettings = [] { setScannerPara(instance()); };
        link.openLaser = [] {
            if (HIScanner *scanner = *instance())
                scanner->OpenLaser();
        };
        link.closeLaser = [] {
            if (HIScanner *scanner = *instance())
                scanner->CloseLaser();
        };
        link.loadCorTable = [](int head) { return CGalvoCorTable::loadCorTableToCard(head); };
        link.setSoftLimits = sendGalvoSoftLimits;
        ScannerLink::plug(std::move(link));
        return true;
    }();
    Q_UNUSED(connected);
}
