#include "app/AppSeams.h"

#include "app/AutoLocationModel.h"
#include "app/CFileLog.h"
#include "app/CapFileTableModel.h"
#include "app/SQLiteList.h"
#include "automation/AutomationSeams.h"
#include "flycut/FlyCutSeams.h"

void AppSeams::connect()
{
    // Bottom up: the flying cut stands on vision, which comes before automation.
    FlyCutSeams::connect();
    AutomationSeams::connect();
    AutoLocationModel::connectSeams();
    CapFileTableModel::connectSeams();
    CFileLog::connectSeams();
    SQLiteList::connectSeams();
}
