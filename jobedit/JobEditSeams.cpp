/*
 * Connects the layers' seams first, then those of the data model.
 */
#include "jobedit/JobEditSeams.h"

#include "jobedit/CDataModelManger.h"
#include "layers/LayersSeams.h"

void JobEditSeams::connect()
{
    LayersSeams::connect();
    CDataModelManger::connectSeams();
}
