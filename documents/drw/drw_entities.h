/*
 * Holds the plain data objects that carry a drawing's contents from a reader to a receiver.
 * DRW_Entity has the common fields; DRW_Point adds one point, DRW_Line a second, and further
 * classes build on these to reuse the fields, not because an ellipse is a line. The meaning of an
 * inherited point thus depends on the class. Each constructor sets eType, by which code holding a
 * base pointer finds the real kind, and clone() copies an object without knowing it.
 */
#pragma once

// The drawing entities the reading layer reports. Copies share their vertex
// and point lists (shared pointers), as the receiver's copies are meant to.

#include "documents/drw/drw_base.h"

#include <memory>
#include <string>
#include <vector>

// Abstract base. Copying is protected, so an object cannot be cut down to its common part by
// assigning through a base reference; clone() is the way to copy from here.
class DRW_Entity
{
public:
    // clone() returns a new object that its caller owns, and deleting it through a base pointer
    // needs this destructor to be virtual.
    virtual ~DRW_Entity() = default;
    // A copy of the same class, all fields copied.
    virtual DRW_Entity *clone() const = 0;

    DRW::ETYPE eType = DRW::UNKNOWN;
    unsigned int handle = 0;
    unsigned int parentHandle = 0;
    DRW::Space space = DRW::ModelSpace;
    std::string layer = "0";
    std::string lineType = "BYLAYER";
    // 256 by layer, 0 by block, 1..255 the colour index.
    int color = 256;
    // -1 lies outside the 24-bit range and so can mean that no true colour is set; 0 would be
    // black.
    int color24 = -1;
    double ltypeScale = 1;
    bool visible = true;
    // The extrusion direction as stored; the geometry below is already in
    // world coordinates when the reader applied it.
    DRW_Coord extPoint{0, 0, 1};

protected:
    // For derived classes, which pass on their own type. The same pattern repeats below: a public
    // constructor fixes the type, a protected one leaves it to the subclass.
    explicit DRW_Entity(DRW::ETYPE type) : eType(type) {}
    DRW_Entity(const DRW_Entity &) = default;
    DRW_Entity &operator=(const DRW_Entity &) = default;
};

// --- points and lines ---

class DRW_Point : public DRW_Entity
{
public:
    DRW_Point() : DRW_Entity(DRW::POINT) {}
    DRW_Entity *clone() const override { return new DRW_Point(*this); }

    // The centre of a circle, arc or ellipse, the insertion point of a text or insert, the start
    // of a line.
    DRW_Coord basePoint;
    double thickness = 0;

protected:
    explicit DRW_Point(DRW::ETYPE type) : DRW_Entity(type) {}
};

class DRW_Line : public DRW_Point
{
public:
    DRW_Line() : DRW_Point(DRW::LINE) {}
    DRW_Entity *clone() const override { return new DRW_Line(*this); }

    // The end point of a line, but a direction for rays and construction lines and the second
    // corner of a trace.
    DRW_Coord secPoint;

protected:
    explicit DRW_Line(DRW::ETYPE type) : DRW_Point(type) {}
};

class DRW_Ray : public DRW_Line
{
public:
    DRW_Ray() : DRW_Line(DRW::RAY) {}
    DRW_Entity *clone() const override { return new DRW_Ray(*this); }

protected:
    explicit DRW_Ray(DRW::ETYPE type) : DRW_Line(type) {}
};

// Derives from DRW_Ray, so a cast to DRW_Ray succeeds for it too; compare eType to tell them
// apart.
class DRW_Xline : public DRW_Ray
{
public:
    DRW_Xline() : DRW_Ray(DRW::XLINE) {}
    DRW_Entity *clone() const override { return new DRW_Xline(*this); }
};

// --- curves ---

class DRW_Circle : public DRW_Point
{
public:
    DRW_Circle() : DRW_Point(DRW::CIRCLE) {}
    DRW_Entity *clone() const override { return new DRW_Circle(*this); }

    double radious = 0;

protected:
    explicit DRW_Circle(DRW::ETYPE type) : DRW_Point(type) {}
};

class DRW_Arc : public DRW_Circle
{
public:
    DRW_Arc() : DRW_Circle(DRW::ARC) {}
    DRW_Entity *clone() const override { return new DRW_Arc(*this); }

    // Radians.
    double staangle = 0;
    // May be smaller than staangle when the arc passes the zero direction, and may be negative
    // after mirroring. Add a full turn before taking a difference.
    double endangle = 0;
    bool isccw = true;
};

class DRW_Ellipse : public DRW_Line
{
public:
    DRW_Ellipse() : DRW_Line(DRW::ELLIPSE) {}
    DRW_Entity *clone() const override { return new DRW_Ellipse(*this); }

    // secPoint: the end of the major axis relative to the centre.
    double ratio = 1;
    // Parameters, not angles: the point at t is the centre plus cos t times the major and sin t
    // times the minor axis. With major axis (10, 0) and ratio 0.5, t = π/4 gives (7.07, 3.54),
    // which lies at about 26.6 degrees.
    double staparam = 0;
    double endparam = 0;
    bool isccw = true;
};

// --- filled and planar outlines (read, never converted) ---

class DRW_Trace : public DRW_Line
{
public:
    DRW_Trace() : DRW_Line(DRW::TRACE) {}
    DRW_Entity *clone() const override { return new DRW_Trace(*this); }

    DRW_Coord thirdPoint;
    DRW_Coord fourPoint;

protected:
    explicit DRW_Trace(DRW::ETYPE type) : DRW_Line(type) {}
};

class DRW_Solid : public DRW_Trace
{
public:
    DRW_Solid() : DRW_Trace(DRW::SOLID) {}
    DRW_Entity *clone() const override { return new DRW_Solid(*this); }
};

class DRW_3Dface : public DRW_Trace
{
public:
    DRW_3Dface() : DRW_Trace(DRW::E3DFACE) {}
    DRW_Entity *clone() const override { return new DRW_3Dface(*this); }

    int invisibleflag = 0;
};

// --- blocks ---

class DRW_Block : public DRW_Point
{
public:
    DRW_Block() : DRW_Point(DRW::BLOCK) {}
    DRW_Entity *clone() const override { return new DRW_Block(*this); }

    // basePoint: the block's base point.
    std::string name = "*U0";
    int flags = 0;
};

class DRW_Insert : public DRW_Point
{
public:
    DRW_Insert() : DRW_Point(DRW::INSERT) {}
    DRW_Entity *clone() const override { return new DRW_Insert(*this); }

    // basePoint: the insertion point.
    std::string name;
    // A negative factor mirrors the block; DrwDxfReader uses that for downward inserts.
    double xscale = 1;
    double yscale = 1;
    double zscale = 1;
    // Radians.
    double angle = 0;
    // Columns and rows form a grid of copies. With colspace 10 and rowspace 5, the copy in the
    // third column and second row sits at (20, 5) from the first, before the turn by angle.
    int colcount = 1;
    int rowcount = 1;
    double colspace = 0;
    double rowspace = 0;
};

// --- polylines ---

class DRW_Vertex2D
{
public:
    DRW_Vertex2D() = default;
    DRW_Vertex2D(double sx, double sy, double b) : x(sx), y(sy), bulge(b) {}

    double x = 0;
    double y = 0;
    double stawidth = 0;
    double endwidth = 0;
    // Tangent of a quarter of the arc's angle, for the segment that starts at this vertex: 0 is
    // straight, 1 a half circle, about 0.414 a quarter circle. Negative values run clockwise.
    double bulge = 0;
};

class DRW_LWPolyline : public DRW_Entity
{
public:
    DRW_LWPolyline() : DRW_Entity(DRW::LWPOLYLINE) {}
    DRW_Entity *clone() const override { return new DRW_LWPolyline(*this); }

    int vertexnum = 0;
    // Bit 1: closed.
    int flags = 0;
    double width = 0;
    // The stored height along the extrusion direction. It stays as stored even when the vertices
    // were mapped to world coordinates.
    double elevation = 0;
    double thickness = 0;
    // clone() copies the pointers only, so moving a vertex in the copy moves it in the source too.
    // To change one copy alone, put a new vertex in its list.
    std::vector<std::shared_ptr<DRW_Vertex2D>> vertlist;
};

class DRW_Vertex : public DRW_Point
{
public:
    DRW_Vertex() : DRW_Point(DRW::VERTEX) {}
    DRW_Vertex(double sx, double sy, double sz, double b) : DRW_Point(DRW::VERTEX), bulge(b)
    {
        // basePoint belongs to a base class, so it cannot stand in the initialiser list above.
        basePoint = DRW_Coord(sx, sy, sz);
    }
    DRW_Entity *clone() const override { return new DRW_Vertex(*this); }

    double stawidth = 0;
    double endwidth = 0;
    double bulge = 0;
    int flags = 0;
};

class DRW_Polyline : public DRW_Point
{
public:
    DRW_Polyline() : DRW_Point(DRW::POLYLINE) {}
    DRW_Entity *clone() const override { return new DRW_Polyline(*this); }

    // Bit 1: closed; 8: 3-D polyline; 16: mesh; 64: polyface mesh.
    int flags = 0;
    double defstawidth = 0;
    double defendwidth = 0;
    int vertexcount = 0;
    int facecount = 0;
    std::vector<std::shared_ptr<DRW_Vertex>> vertlist;
};

// --- splines ---

class DRW_Spline : public DRW_Entity
{
public:
    DRW_Spline() : DRW_Entity(DRW::SPLINE) {}
    DRW_Entity *clone() const override { return new DRW_Spline(*this); }

    DRW_Coord normalVec;
    DRW_Coord tgStart;
    DRW_Coord tgEnd;
    int flags = 0;
    int degree = 0;
    // The counts repeat the list sizes and nothing here keeps them in step, so code that edits a
    // list must update them. A complete cubic spline with 4 control points has 4 + 3 + 1 = 8
    // knots.
    int nknots = 0;
    int ncontrol = 0;
    int nfit = 0;
    double tolknot = 0.0000001;
    double tolcontrol = 0.0000001;
    double tolfit = 0.0000001;
    std::vector<double> knotslist;
    // Runs parallel to controllist: the weight at an index belongs to the control point at the
    // same index.
    std::vector<double> weightlist;
    std::vector<std::shared_ptr<DRW_Coord>> controllist;
    std::vector<std::shared_ptr<DRW_Coord>> fitlist;
};

// --- texts ---

class DRW_Text : public DRW_Line
{
public:
    DRW_Text() : DRW_Line(DRW::TEXT) {}
    DRW_Entity *clone() const override { return new DRW_Text(*this); }

    double height = 0;
    std::string text;
    // Degrees.
    double angle = 0;
    double widthscale = 1;
    double oblique = 0;
    std::string style = "STANDARD";
    int textgen = 0;
    // When either alignment is nonzero, DXF places a TEXT by secPoint instead of basePoint.
    int alignH = 0;
    int alignV = 0;

protected:
    explicit DRW_Text(DRW::ETYPE type) : DRW_Line(type) {}
};

// Since some inherited fields change their meaning here, code that takes a DRW_Text must check
// eType before it reads them.
class DRW_MText : public DRW_Text
{
public:
    DRW_MText() : DRW_Text(DRW::MTEXT) {}
    DRW_Entity *clone() const override { return new DRW_MText(*this); }

    // Line-spacing factor. Of the fields of a TEXT: widthscale is the
    // reference width, textgen the attachment point, alignH the drawing
    // direction and alignV the line-spacing style.
    double interlin = 1;
};

// --- hatches, images, viewports ---

class DRW_Hatch : public DRW_Point
{
public:
    DRW_Hatch() : DRW_Point(DRW::HATCH) {}
    DRW_Entity *clone() const override { return new DRW_Hatch(*this); }

    std::string name;
    // Used as a yes/no value: 1 for a solid fill, 0 for a pattern.
    int solid = 1;
    int associative = 0;
    int hstyle = 0;
    int hpattern = 1;
    double angle = 0;
    double scale = 0;
    int loopsnum = 0;
};

class DRW_Image : public DRW_Line
{
public:
    DRW_Image() : DRW_Line(DRW::IMAGE) {}
    DRW_Entity *clone() const override { return new DRW_Image(*this); }

    // Handle of the image definition.
    unsigned int ref = 0;
    // Together with secPoint this spans one pixel, and the sizes count pixels: a width of 640 with
    // secPoint (0.1, 0, 0) covers 64 drawing units.
    DRW_Coord vVector;
    double sizeu = 0;
    double sizev = 0;
    double dz = 0;
    int clip = 0;
    int brightness = 50;
    int contrast = 50;
    int fade = 0;
};

class DRW_Viewport : public DRW_Point
{
public:
    DRW_Viewport() : DRW_Point(DRW::VIEWPORT) {}
    DRW_Entity *clone() const override { return new DRW_Viewport(*this); }

    double pswidth = 205;
    double psheight = 156;
    int vpstatus = 0;
    int vpID = 0;
    DRW_Coord centerPoint;
};

// --- dimensions and leaders ---

class DRW_Dimension : public DRW_Entity
{
public:
    DRW_Dimension() : DRW_Entity(DRW::DIMENSION) {}
    DRW_Entity *clone() const override { return new DRW_Dimension(*this); }

    std::string name;
    std::string style = "STANDARD";
    int type = 0;
    DRW_Coord defPoint;
    DRW_Coord textPoint;
    std::string text;

protected:
    // Used by the kinds defined below; the public constructor leaves the general DIMENSION type.
    explicit DRW_Dimension(DRW::ETYPE type) : DRW_Entity(type) {}
};

// The kinds differ only in name and type. Each still needs its own clone(), since the inherited
// one would return a plain DRW_Dimension.
#define VARNOK_DRW_DIMENSION(Name, Type)                                                 \
    class Name : public DRW_Dimension                                                    \
    {                                                                                    \
    public:                                                                              \
        Name() : DRW_Dimension(DRW::Type) {}                                             \
        DRW_Entity *clone() const override { return new Name(*this); }                   \
    };

VARNOK_DRW_DIMENSION(DRW_DimAligned, DIMALIGNED)
VARNOK_DRW_DIMENSION(DRW_DimLinear, DIMLINEAR)
VARNOK_DRW_DIMENSION(DRW_DimRadial, DIMRADIAL)
VARNOK_DRW_DIMENSION(DRW_DimDiametric, DIMDIAMETRIC)
VARNOK_DRW_DIMENSION(DRW_DimAngular, DIMANGULAR)
VARNOK_DRW_DIMENSION(DRW_DimAngular3p, DIMANGULAR3P)
VARNOK_DRW_DIMENSION(DRW_DimOrdinate, DIMORDINATE)

#undef VARNOK_DRW_DIMENSION

class DRW_Leader : public DRW_Entity
{
public:
    DRW_Leader() : DRW_Entity(DRW::LEADER) {}
    DRW_Entity *clone() const override { return new DRW_Leader(*this); }

    std::string style;
    int arrow = 1;
    int leadertype = 0;
    // Equals the size of vertexlist as DrwDxfReader fills it; the list is shared between copies,
    // this number is not.
    int vertnum = 0;
    std::vector<std::shared_ptr<DRW_Coord>> vertexlist;
};
