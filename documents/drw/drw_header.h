#pragma once

// The drawing's header variables as the reader reports them.

#include "documents/drw/drw_base.h"

#include <map>
#include <string>

class DRW_Header
{
public:
    // One header variable: a text, a number or a point, by its first group code.
    struct Variable
    {
        int code = 0;
        std::string text;
        double number = 0;
        DRW_Coord point;
    };

    std::map<std::string, Variable> vars;
    std::string comments;
    DRW::Version version = DRW::UNKNOWNV;

    // The text of a variable, empty when it is not set or not a text.
    std::string text(const std::string &name) const
    {
        const auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second.text;
    }
};
