/*
 * Holds plain records that carry table data from the reader to DRW_Interface's callbacks. The
 * initializers are the values a field keeps when nothing sets it, so changing one changes how
 * incomplete drawings come out.
 */
#pragma once

// Table entries and objects the reading layer reports.

#include "documents/drw/drw_base.h"

#include <string>
#include <vector>

class DRW_TableEntry
{
public:
    // Declaring the destructor suppresses this class's implicit moves, so moving a derived entry
    // still copies the name.
    virtual ~DRW_TableEntry() = default;

    unsigned int handle = 0;
    unsigned int parentHandle = 0;
    std::string name;
    int flags = 0;
};

class DRW_LType : public DRW_TableEntry
{
public:
    std::string desc;
    int size = 0;
    double length = 0;
    std::vector<double> path;
};

class DRW_Layer : public DRW_TableEntry
{
public:
    std::string lineType = "CONTINUOUS";
    // Negative when the layer is off.
    int color = 7;
    // The default lies outside the 24-bit range of 0 to 16777215, so it cannot be mistaken for
    // black, which is 0.
    int color24 = -1;
    bool plotF = true;
};

class DRW_Dimstyle : public DRW_TableEntry
{
public:
    double dimscale = 1;
    double dimtxt = 2.5;
    double dimasz = 2.5;
};

class DRW_Vport : public DRW_TableEntry
{
public:
    DRW_Coord lowerLeft{0, 0, 0};
    DRW_Coord UpperRight{1, 1, 0};
    DRW_Coord center{0, 0, 0};
    double height = 1;
    double ratio = 1;
};

class DRW_Textstyle : public DRW_TableEntry
{
public:
    // In DXF a style height of 0 means that the height is not fixed.
    double height = 0;
    double width = 1;
    double oblique = 0;
    int genFlag = 0;
    double lastHeight = 1;
    std::string font = "txt";
    std::string bigFont;
    int fontFamily = 0;
    bool bold = false;
    bool italic = false;
};

class DRW_AppId : public DRW_TableEntry
{
};

class DRW_ImageDef : public DRW_TableEntry
{
public:
    // name: the image file's path.
    double u = 0;
    double v = 0;
    double up = 0;
    double vp = 0;
    int loaded = 0;
    int resolution = 0;
};

class DRW_PlotSettings : public DRW_TableEntry
{
public:
    double marginLeft = 0;
    double marginBottom = 0;
    double marginRight = 0;
    double marginTop = 0;
};
