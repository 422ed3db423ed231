#pragma once

#include "documents/DrawingText.h"
#include "documents/KInsertExpansionLimit.h"
#include "documents/KSkippedRecords.h"
#include "documents/drw/drw_interface.h"
#include "entities/KEntity.h"

#include <QList>
#include <QMap>
#include <QString>

#include <set>
#include <string>

class dxDataContainer;
class drw_ifaceBlock;

// The receiver of the DXF/DWG readers: it keeps copies of what the reader
// reports in a dxDataContainer and afterwards turns the model-space entities
// into entities. Arcs, circles, ellipses, inserts, lines, light-weight and
// other polylines, points, splines, texts and MTEXT are converted (texts
// through the same code as the dxflib route); every other kind is kept,
// gives nothing and is counted in skipped(). An entity whose colour is by layer lands on the
// layer its layer name was numbered with (1..16 by first use, then 0); any
// other colour on the layer of the nearest layer colour.
class KDrwInterface : public DRW_Interface
{
public:
    KDrwInterface();
    ~KDrwInterface() override;

    // Reads the file (a local 8-bit path) with the reader its extension names.
    bool fileImport(const char *fileName, dxDataContainer *container);
    QList<KEntityHandle> toEntities();
    KEntityHandle convertEntity(const DRW_Entity *entity);
    int layerIndexOf(const QString &layerName);

    // The model-space records of the last file that nothing draws.
    const KSkippedRecords &skipped() const { return m_skipped; }

    // True when insert expansion reached its limit in the last toEntities.
    bool expansionExceeded() const { return m_expansion.exceeded(); }
    void setExpansionLimit(qint64 limit) { m_expansion = KInsertExpansionLimit(limit); }

    // --- reading ---
    void addHeader(const DRW_Header *data) override;
    void addLType(const DRW_LType &data) override;
    void addLayer(const DRW_Layer &data) override;
    void addDimStyle(const DRW_Dimstyle &data) override;
    void addVport(const DRW_Vport &data) override;
    void addTextStyle(const DRW_Textstyle &data) override;
    void addAppId(const DRW_AppId &data) override;
    void addBlock(const DRW_Block &data) override;
    void setBlock(const int handle) override;
    void endBlock() override;
    void addPoint(const DRW_Point &data) override;
    void addLine(const DRW_Line &data) override;
    void addRay(const DRW_Ray &data) override;
    void addXline(const DRW_Xline &data) override;
    void addArc(const DRW_Arc &data) override;
    void addCircle(const DRW_Circle &data) override;
    void addEllipse(const DRW_Ellipse &data) override;
    void addLWPolyline(const DRW_LWPolyline &data) override;
    void addPolyline(const DRW_Polyline &data) override;
    void addSpline(const DRW_Spline *data) override;
    void addKnot(const DRW_Entity &data) override;
    void addInsert(const DRW_Insert &data) override;
    void addTrace(const DRW_Trace &data) override;
    void add3dFace(const DRW_3Dface &data) override;
    void addSolid(const DRW_Solid &data) override;
    void addMText(const DRW_MText &data) override;
    void addText(const DRW_Text &data) override;
    void addDimAlign(const DRW_DimAligned *data) override;
    void addDimLinear(const DRW_DimLinear *data) override;
    void addDimRadial(const DRW_DimRadial *data) override;
    void addDimDiametric(const DRW_DimDiametric *data) override;
    void addDimAngular(const DRW_DimAngular *data) override;
    void addDimAngular3P(const DRW_DimAngular3p *data) override;
    void addDimOrdinate(const DRW_DimOrdinate *data) override;
    void addLeader(const DRW_Leader *data) override;
    void addHatch(const DRW_Hatch *data) override;
    void addViewport(const DRW_Viewport &data) override;
    void addImage(const DRW_Image *data) override;
    void linkImage(const DRW_ImageDef *data) override;
    void addComment(const char *comment) override;
    void addPlotSettings(const DRW_PlotSettings *data) override;

private:
    void keep(const DRW_Entity &entity);
    KEntityHandle convertInsert(const DRW_Insert &insert);
    void setLayerOf(KEntity &entity, const DRW_Entity &source);
    KEntityHandle convertText(const DRW_Text &text);
    KEntityHandle convertMText(const DRW_MText &text);

    dxDataContainer *m_container = nullptr;
    drw_ifaceBlock *m_currentBlock = nullptr;
    QMap<QString, int> m_layerNumbers;
    KInsertExpansionLimit m_expansion;
    KSkippedRecords m_skipped;
    DrawingTextStyles m_styles;
    // Blocks being expanded, innermost last.
    std::vector<std::string> m_expanding;
};

// The two spline conversions (no layer set).
KEntityHandle splineFromControlPoints(const DRW_Spline &spline);
KEntityHandle splineFromFitPoints(const DRW_Spline &spline);
