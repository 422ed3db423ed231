#pragma once

#include "documents/drw/drw_entities.h"

#include <memory>
#include <vector>

// A block definition as the DXF/DWG receiver keeps it: the block's own
// fields and its entities, owned, in the order they were read.
class drw_ifaceBlock : public DRW_Block
{
public:
    drw_ifaceBlock() = default;
    explicit drw_ifaceBlock(const DRW_Block &block) : DRW_Block(block) {}

    std::vector<std::unique_ptr<DRW_Entity>> ent;
};
