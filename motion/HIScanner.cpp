#include "motion/HIScanner.h"

#include "motion/ScannerLifecycle.h"

HIScanner::~HIScanner() = default;

HIScanner **HIScanner::instance()
{
    static HIScanner *scanner = [] {
        HIScanner *created = nullptr;
        createScanner(&created);
        return created;
    }();
    return &scanner;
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

bool HIScanner::SetCorrection2(double, double, double, double)
{
    return false;
}

bool HIScanner::SetCorrectionOffset2(double, double)
{
    return false;
}
