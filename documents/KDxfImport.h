#pragma once

#include "documents/DrawingText.h"
#include "documents/KInsertExpansionLimit.h"
#include "documents/KSkippedRecords.h"
#include "entities/KEntity.h"
#include "entities/KPolylineVertex.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QVector>

#include <dl_creationadapter.h>

#include <map>
#include <memory>
#include <string>

class KDocument;
class KPainterPath;
class KTextBaseData;
class QTextCodec;
class QTextDecoder;

// The receiver of dxflib's reader: it turns one DXF file into entities of a
// document. Points, lines, arcs, circles, ellipses, polylines, splines given by
// control points or fit points, block inserts (expanded when the INSERT is
// read) and texts (one group of outline splines each) are converted; every
// other record is passed over. Entities are collected per layer name while the file is read
// and handed to the document by commitEntities, layer names in byte order.
class KDxfImport : public DL_CreationAdapter
{
public:
    // document may be null: the document manager's current document then.
    explicit KDxfImport(KDocument *document);
    ~KDxfImport() override;
    KDxfImport(const KDxfImport &) = delete;
    KDxfImport &operator=(const KDxfImport &) = delete;

    // The codec of the file's texts; an empty or unknown name means UTF-8.
    void setTextCodec(const QByteArray &name);
    QByteArray textCodecName() const;

    // Reads the file (or its content) through dxflib into this receiver.
    // dxflib's result; false when the file cannot be opened.
    bool read(const QString &path);
    bool readContent(const QByteArray &content);

    // Adds everything collected to the document, once.
    void commitEntities();

    // The model-space records read so far that nothing draws.
    const KSkippedRecords &skipped() const { return m_skipped; }

    // True when insert expansion reached its limit: the drawing was not read whole.
    bool failed() const { return m_expansion.exceeded(); }
    // Lowers the expansion limit (tests).
    void setExpansionLimit(qint64 limit) { m_expansion = KInsertExpansionLimit(limit); }

    // --- dxflib callbacks that act ---
    void addBlock(const DL_BlockData &data) override;
    void endBlock() override;
    void addTextStyle(const DL_StyleData &data) override;
    void addPoint(const DL_PointData &data) override;
    void addLine(const DL_LineData &data) override;
    void addArc(const DL_ArcData &data) override;
    void addCircle(const DL_CircleData &data) override;
    void addEllipse(const DL_EllipseData &data) override;
    void addPolyline(const DL_PolylineData &data) override;
    void addVertex(const DL_VertexData &data) override;
    void addSpline(const DL_SplineData &data) override;
    void addControlPoint(const DL_ControlPointData &data) override;
    void addKnot(const DL_KnotData &data) override;
    void addFitPoint(const DL_FitPointData &data) override;
    void addInsert(const DL_InsertData &data) override;
    void addMText(const DL_MTextData &data) override;
    void addMTextChunk(const std::string &text) override;
    void addText(const DL_TextData &data) override;
    void endEntity() override;

    // The text item of a TEXT record, placed and aligned.
    KTextBaseData buildTextData(const DL_TextData &data);

private:
    struct Block
    {
        double baseX = 0;
        double baseY = 0;
        QVector<KEntityHandle> members;
    };

    void takeEntity(KEntity *entity);
    void placeEntity(const KEntityHandle &entity);
    // Stores one copy made by an insert: in the block being defined, else in
    // the bucket of the INSERT's layer.
    void storeInsertCopy(const KEntityHandle &entity, const std::string &layer, bool mirror);
    void finishPolyline();
    void finishSpline();
    void takeText(KTextBaseData &item);

    int layerNumber(const std::string &name);
    bool inPaperSpace();
    void extrusion(double n[3]);
    QString decode(const std::string &bytes) const;

    KDocument *m_document;
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextDecoder> m_decoder;
    std::string m_currentBlock;
    std::map<std::string, Block> m_blocks;
    std::map<std::string, QVector<KEntityHandle>> m_buckets;
    DrawingTextStyles m_styles;
    std::map<std::string, int> m_layerNumbers; // in front of the document's numbering

    bool m_closed = false;
    bool m_ocsPolyline = false; // a 2-D polyline or LWPOLYLINE seen from below
    double m_polylineNormal[3] = {0, 0, 1};
    QList<KPolylineVertex> m_vertices;

    qint64 m_splineDegree = 0;
    QVector<double> m_controlPoints; // x, y pairs
    QVector<double> m_knots;
    QVector<double> m_fitPoints; // x, y pairs

    QByteArray m_mtext; // UTF-8

    KInsertExpansionLimit m_expansion;
    KSkippedRecords m_skipped;
    bool m_committed = false;
};
