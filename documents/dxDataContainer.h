#pragma once

#include "documents/drw/drw_header.h"
#include "documents/drw/drw_objects.h"
#include "documents/drw_ifaceBlock.h"
#include "documents/drw_ifaceImg.h"

#include <list>
#include <memory>
#include <vector>

// Everything one DXF/DWG read reports, kept until the drawing is converted.
class dxDataContainer
{
public:
    DRW_Header headerC;
    std::list<DRW_LType> lineTypes;
    std::list<DRW_Layer> layers;
    std::list<DRW_Dimstyle> dimStyles;
    std::list<DRW_Vport> VPorts;
    std::list<DRW_Textstyle> textStyles;
    std::list<DRW_AppId> appIds;
    std::vector<std::unique_ptr<drw_ifaceBlock>> blocks;
    std::vector<std::unique_ptr<drw_ifaceImg>> images;
    // Receives every entity read outside a block definition.
    drw_ifaceBlock mBlock;
};
