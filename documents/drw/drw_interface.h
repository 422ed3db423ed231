/*
 * Defines the contract between a drawing reader and whatever collects its contents: the reader
 * pushes records through the read callbacks, and a subclass stores or converts them. The read
 * callbacks are pure virtual, so a subclass must implement them all before it can be created, even
 * those it has no use for. Since the calls depend on one another's order, a receiver has to hold
 * state between them.
 */
#pragma once

// The receiver of the DXF/DWG readers: every table entry, block and entity of
// a drawing is handed to one of the read callbacks, in file order. The write
// callbacks serve writers and do nothing by default.

#include "documents/drw/drw_entities.h"
#include "documents/drw/drw_header.h"
#include "documents/drw/drw_objects.h"

class DRW_Interface
{
public:
    // Spelled out because declaring the deleted copy constructor suppresses the implicit default
    // one, which subclasses need.
    DRW_Interface() = default;
    virtual ~DRW_Interface() = default;
    // This also stops subclasses from being copied by default or moved, as no move operations are
    // declared.
    DRW_Interface(const DRW_Interface &) = delete;
    DRW_Interface &operator=(const DRW_Interface &) = delete;

    // --- reading ---
    virtual void addHeader(const DRW_Header *data) = 0;
    virtual void addLType(const DRW_LType &data) = 0;
    virtual void addLayer(const DRW_Layer &data) = 0;
    virtual void addDimStyle(const DRW_Dimstyle &data) = 0;
    virtual void addVport(const DRW_Vport &data) = 0;
    virtual void addTextStyle(const DRW_Textstyle &data) = 0;
    virtual void addAppId(const DRW_AppId &data) = 0;

    // The entity callbacks name no owner, so a receiver must remember the block opened here until
    // endBlock to know where an entity belongs.
    virtual void addBlock(const DRW_Block &data) = 0;
    virtual void setBlock(const int handle) = 0;
    virtual void endBlock() = 0;

    virtual void addPoint(const DRW_Point &data) = 0;
    virtual void addLine(const DRW_Line &data) = 0;
    virtual void addRay(const DRW_Ray &data) = 0;
    virtual void addXline(const DRW_Xline &data) = 0;
    virtual void addArc(const DRW_Arc &data) = 0;
    virtual void addCircle(const DRW_Circle &data) = 0;
    virtual void addEllipse(const DRW_Ellipse &data) = 0;
    virtual void addLWPolyline(const DRW_LWPolyline &data) = 0;
    virtual void addPolyline(const DRW_Polyline &data) = 0;
    virtual void addSpline(const DRW_Spline *data) = 0;
    // Takes the base type, so only DRW_Entity's own members can be reached without a cast.
    virtual void addKnot(const DRW_Entity &data) = 0;
    virtual void addInsert(const DRW_Insert &data) = 0;
    virtual void addTrace(const DRW_Trace &data) = 0;
    virtual void add3dFace(const DRW_3Dface &data) = 0;
    virtual void addSolid(const DRW_Solid &data) = 0;
    virtual void addMText(const DRW_MText &data) = 0;
    virtual void addText(const DRW_Text &data) = 0;
    virtual void addDimAlign(const DRW_DimAligned *data) = 0;
    virtual void addDimLinear(const DRW_DimLinear *data) = 0;
    virtual void addDimRadial(const DRW_DimRadial *data) = 0;
    virtual void addDimDiametric(const DRW_DimDiametric *data) = 0;
    virtual void addDimAngular(const DRW_DimAngular *data) = 0;
    virtual void addDimAngular3P(const DRW_DimAngular3p *data) = 0;
    virtual void addDimOrdinate(const DRW_DimOrdinate *data) = 0;
    virtual void addLeader(const DRW_Leader *data) = 0;
    virtual void addHatch(const DRW_Hatch *data) = 0;
    virtual void addViewport(const DRW_Viewport &data) = 0;
    virtual void addImage(const DRW_Image *data) = 0;
    // The definition's name is the file path that drw_ifaceImg::path waits for, so images must be
    // kept until their definition arrives.
    virtual void linkImage(const DRW_ImageDef *data) = 0;
    virtual void addComment(const char *comment) = 0;
    virtual void addPlotSettings(const DRW_PlotSettings *data) = 0;

    // --- writing ---
    virtual void writeHeader(DRW_Header &) {}
    virtual void writeBlocks() {}
    virtual void writeBlockRecords() {}
    virtual void writeEntities() {}
    virtual void writeLTypes() {}
    virtual void writeLayers() {}
    virtual void writeTextstyles() {}
    virtual void writeVports() {}
    virtual void writeDimstyles() {}
    virtual void writeObjects() {}
    virtual void writeAppId() {}
};
