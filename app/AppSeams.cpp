#include "app/AppSeams.h"

#include "app/CFileLog.h"
#include "app/SQLiteList.h"
#include "automation/AutomationSeams.h"
#include "flycut/FlyCutSeams.h"

void AppSeams::connect()
{
    // Bottom up: the flying cut stands on vision, which comes before automation.
    FlyCutSeams::connect();
    AutomationSeams::connect();
    CFileLog::connectSeams();
    SQLiteList::connectSeams();
}
