/*
 * Runs the base sender's loop unchanged, under a thread name of its own.
 */
#include "motion/CSendlineScanThreadCallback.h"

#include "motion/MCC_ORV_SCAN.h"

CSendlineScanThreadCallback::CSendlineScanThreadCallback(MCC_ORV_SCAN *driver) : CSendlineSDGThreadCallback(driver)
{
    setObjectName(QStringLiteral("CSendlineScanThreadCallback"));
}
