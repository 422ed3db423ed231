#pragma once

// Reads a DXF drawing through dxflib and hands it to a DRW_Interface as
// libdxfrw's DXF reader would: table entries, blocks and entities in file
// order; arc angles in radians; vertices, knots, control and fit points
// gathered until the end of their entity; entities dxflib reads but nothing
// converts (texts, hatches, dimensions ...) delivered as plain objects.

#include "documents/KSkippedRecords.h"
#include "documents/drw/drw_interface.h"

#include <QByteArray>

#include <dl_creationadapter.h>

#include <memory>
#include <string>

class QTextCodec;

class DrwDxfReader : public DL_CreationAdapter
{
public:
    // With applyExtrusion, planar entities stored in their object coordinate
    // system are delivered in world coordinates.
    DrwDxfReader(DRW_Interface *receiver, bool applyExtrusion);
    ~DrwDxfReader() override;

    // False, with error() set, when the content is not a DXF drawing.
    bool read(const QByteArray &content);
    // The same for a file; opened tells whether it could be opened.
    bool readFile(const QString &path, bool *opened);
    DRW::Version version() const { return m_header.version; }
    DRW::error error() const { return m_error; }
    // The model-space records that nothing draws.
    const KSkippedRecords &skipped() const { return m_skipped; }

    void processCodeValuePair(unsigned int groupCode, const std::string &groupValue) override;
    void setVariableVector(const std::string &key, double v1, double v2, double v3, int code) override;
    void setVariableString(const std::string &key, const std::string &value, int code) override;
    void setVariableInt(const std::string &key, int value, int code) override;
    void setVariableDouble(const std::string &key, double value, int code) override;
    void addComment(const std::string &comment) override;

    void addLayer(const DL_LayerData &data) override;
    void addLinetype(const DL_LinetypeData &data) override;
    void addLinetypeDash(double length) override;
    void addTextStyle(const DL_StyleData &data) override;
    void addBlock(const DL_BlockData &data) override;
    void endBlock() override;

    void addPoint(const DL_PointData &data) override;
    void addLine(const DL_LineData &data) override;
    void addXLine(const DL_XLineData &data) override;
    void addRay(const DL_RayData &data) override;
    void addArc(const DL_ArcData &data) override;
    void addCircle(const DL_CircleData &data) override;
    void addEllipse(const DL_EllipseData &data) override;
    void addPolyline(const DL_PolylineData &data) override;
    void addVertex(const DL_VertexData &data) override;
    void addSpline(const DL_SplineData &data) override;
    void addControlPoint(const DL_ControlPointData &data) override;
    void addFitPoint(const DL_FitPointData &data) override;
    void addKnot(const DL_KnotData &data) override;
    void addInsert(const DL_InsertData &data) override;
    void addTrace(const DL_TraceData &data) override;
    void add3dFace(const DL_3dFaceData &data) override;
    void addSolid(const DL_SolidData &data) override;
    void addMText(const DL_MTextData &data) override;
    void addMTextChunk(const std::string &text) override;
    void addText(const DL_TextData &data) override;
    void addDimAlign(const DL_DimensionData &data, const DL_DimAlignedData &edata) override;
    void addDimLinear(const DL_DimensionData &data, const DL_DimLinearData &edata) override;
    void addDimRadial(const DL_DimensionData &data, const DL_DimRadialData &edata) override;
    void addDimDiametric(const DL_DimensionData &data, const DL_DimDiametricData &edata) override;
    void addDimAngular(const DL_DimensionData &data, const DL_DimAngular2LData &edata) override;
    void addDimAngular3P(const DL_DimensionData &data, const DL_DimAngular3PData &edata) override;
    void addDimOrdinate(const DL_DimensionData &data, const DL_DimOrdinateData &edata) override;
    void addLeader(const DL_LeaderData &data) override;
    void addLeaderVertex(const DL_LeaderVertexData &data) override;
    void addHatch(const DL_HatchData &data) override;
    void addImage(const DL_ImageData &data) override;
    void linkImage(const DL_ImageDefData &data) override;
    void endEntity() override;

private:
    bool finishRead(bool ok);
    void deliverHeader();
    void finishEntity();
    // Layer, colour, line type, handle and space from the entity's attributes.
    void setCommon(DRW_Entity &entity);
    // The extrusion direction of the entity being read; (0, 0, 1) when it is
    // of zero length or not finite.
    DRW_Coord extrusion();
    std::string text(const std::string &bytes) const;
    template<class Dimension>
    void deliverDimension(const DL_DimensionData &data, void (DRW_Interface::*callback)(const Dimension *));

    DRW_Interface *m_receiver;
    bool m_applyExtrusion;
    DRW::error m_error = DRW::BAD_NONE;
    DRW_Header m_header;
    KSkippedRecords m_skipped;
    bool m_headerDelivered = false;
    bool m_sectionSeen = false;
    QTextCodec *m_codec = nullptr; // null: texts are UTF-8 already

    // The record whose groups are being read, and the one dxflib reports now.
    std::string m_record;
    std::string m_finishing;

    // Entities gathered over several callbacks.
    std::unique_ptr<DRW_LWPolyline> m_lwPolyline;
    std::unique_ptr<DRW_Polyline> m_polyline;
    std::unique_ptr<DRW_Spline> m_spline;
    std::unique_ptr<DRW_Leader> m_leader;
    std::unique_ptr<DRW_LType> m_lineType;
    DRW_Coord m_polylineNormal;
    bool m_polylineInOcs = false;
    bool m_polylineDownward = false;
    std::string m_mtext;
};
