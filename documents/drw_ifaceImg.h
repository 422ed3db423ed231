#pragma once

#include "documents/drw/drw_entities.h"

#include <string>

// An image entity with the path of its file, set when its definition is read.
class drw_ifaceImg : public DRW_Image
{
public:
    drw_ifaceImg() = default;
    explicit drw_ifaceImg(const DRW_Image &image) : DRW_Image(image) {}
    DRW_Entity *clone() const override { return new drw_ifaceImg(*this); }

    std::string path;
};
