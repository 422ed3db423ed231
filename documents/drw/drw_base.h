#pragma once

// Basic types of the DXF/DWG reading layer. The names follow libdxfrw's, so
// the receiver code stays the same whichever reader stands behind it.

#include <cmath>
#include <string>

namespace DRW {

// Drawing format versions, numbered as libdxfrw numbers them.
enum Version {
    UNKNOWNV = 0,
    MC00,
    AC12,
    AC14,
    AC150,
    AC210,
    AC1002,
    AC1003,
    AC1004,
    AC1006,
    AC1009,
    AC1012,
    AC1014,
    AC1015,
    AC1018,
    AC1021,
    AC1024,
    AC1027,
    AC1032
};

// Reader errors, numbered as libdxfrw numbers them.
enum error {
    BAD_NONE = 0,
    BAD_UNKNOWN,
    BAD_OPEN,
    BAD_VERSION,
    BAD_READ_METADATA,
    BAD_READ_FILE_HEADER,
    BAD_READ_HEADER,
    BAD_READ_HANDLES,
    BAD_READ_CLASSES,
    BAD_READ_TABLES,
    BAD_READ_BLOCKS,
    BAD_READ_ENTITIES,
    BAD_READ_OBJECTS,
    BAD_READ_SECTIONS,
    BAD_CODE_PARSED
};

enum DebugLevel { None = 0, Debug };

enum ETYPE {
    E3DFACE,
    ARC,
    BLOCK,
    CIRCLE,
    DIMENSION,
    DIMALIGNED,
    DIMLINEAR,
    DIMRADIAL,
    DIMDIAMETRIC,
    DIMANGULAR,
    DIMANGULAR3P,
    DIMORDINATE,
    ELLIPSE,
    HATCH,
    IMAGE,
    INSERT,
    LEADER,
    LINE,
    LWPOLYLINE,
    MTEXT,
    POINT,
    POLYLINE,
    RAY,
    SOLID,
    SPLINE,
    TEXT,
    TRACE,
    UNDERLAY,
    VERTEX,
    VIEWPORT,
    XLINE,
    UNKNOWN
};

enum Space { ModelSpace = 0, PaperSpace = 1 };

} // namespace DRW

class DRW_Coord
{
public:
    DRW_Coord() = default;
    DRW_Coord(double ix, double iy, double iz) : x(ix), y(iy), z(iz) {}

    double x = 0;
    double y = 0;
    double z = 0;
};
