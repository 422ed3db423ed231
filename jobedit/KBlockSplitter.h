#pragma once

#include "entities/KEntity.h"
#include "entities/PolylineClipping.h"
#include "jobedit/KBlockGrid.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <vector>

class KBlockLocator;

// Turns an entity list into scanner-field blocks: a regular grid, a grid
// along given lines, or one block per entity. Entities that fit a block are
// copied into it whole; the rest are sampled into straight polylines, cut at
// the block borders (prolonged by the overlap past each border) and the
// pieces of one layer joined again. The input is never changed: blocks hold
// copies and new polylines. Pure computation; one splitter per split.
class KBlockSplitter
{
public:
    // More blocks than this are refused: a typo in the block size would
    // otherwise ask for billions of blocks.
    static constexpr double maxBlocks = 1000000;

    KBlockSplitter(double blockWidth, double blockHeight, double blockOverlap);

    double blockWidth() const { return m_blockWidth; }
    double blockHeight() const { return m_blockHeight; }
    double blockOverlap() const { return m_blockOverlap; }

    // Added around the job's box before the grid is laid; below 0 counts as 0.
    double marginTop() const { return m_marginTop; }
    double marginBottom() const { return m_marginBottom; }
    double marginLeft() const { return m_marginLeft; }
    double marginRight() const { return m_marginRight; }
    void setMarginTop(double margin) { m_marginTop = margin; }
    void setMarginBottom(double margin) { m_marginBottom = margin; }
    void setMarginLeft(double margin) { m_marginLeft = margin; }
    void setMarginRight(double margin) { m_marginRight = margin; }
    void setMargins(double top, double bottom, double left, double right);

    // Lay the grid centred on the widened box instead of from its bottom-left corner.
    bool centred() const { return m_centred; }
    void setCentred(bool centred) { m_centred = centred; }

    // How far an entity or piece may stick out of a block sideways (bandX) or
    // up and down (bandY) and still be kept whole in it.
    double bandX() const { return m_bandX; }
    double bandY() const { return m_bandY; }
    void setBandX(double band) { m_bandX = band; }
    void setBandY(double band) { m_bandY = band; }

    // --- entry points ---
    // A regular grid over the entities. False, with result untouched, when the
    // block size is not a finite number above 0, a margin, band or the overlap
    // is not finite, or the grid would hold more than maxBlocks blocks. An
    // empty list gives a grid without blocks.
    bool splitIntoBlocks(KBlockGrid &result, const QList<KEntityHandle> &entities, double sampleTol,
                         double joinTol) const;
    // A grid along ascending split lines xs (vertical) and ys (horizontal).
    // False, with result untouched, for fewer than 2 or non-finite or
    // descending values, an entity box reaching outside the outer lines, more
    // than maxBlocks cells, or the refusals of splitIntoBlocks. Margins and
    // centring play no part.
    bool splitAlongLines(KBlockGrid &result, const QList<KEntityHandle> &entities, const QList<double> &xs,
                         const QList<double> &ys, double sampleTol, double joinTol) const;
    // One block of the splitter's size centred on each entity's box, holding a
    // copy of it: one row, a column per entity.
    bool splitPerEntity(KBlockGrid &result, const QList<KEntityHandle> &entities) const;

    // --- the steps ---
    // Closed frame of five straight vertices counter-clockwise from the
    // bottom-left corner, on the layer a new polyline gets.
    static KEntityHandle makeBlockFrame(double centreX, double centreY, double width, double height);
    // Whether the block rectangle takes an entity with this box whole.
    bool takesWholeEntity(const QRectF &block, const QRectF &box) const;
    // The plain walk: every remaining entity the block takes whole is copied
    // into it and removed from the list, in list order.
    void takeWholeEntities(KBlockRecord &block, QList<KEntityHandle> &remaining) const;
    // The same for all blocks of the grid at once (each entity to the first
    // block in grid order that takes it), finding each entity's candidate
    // blocks from its centre instead of offering it to every block.
    void distributeWholeEntities(KBlockGrid &grid, QList<KEntityHandle> &remaining) const;
    // Every leaf of every entity as a straight polyline through its sampled
    // points, on the leaf's layer, without user data.
    static QList<KEntityHandle> toSampledPolylines(const QList<KEntityHandle> &remaining, double sampleTol);
    // Cuts the pieces at the block borders, block after block; pieces cut off
    // are offered to the following blocks. What no block took (a stretch
    // along a border that a band rule gave up) is cut again at the plain
    // block rectangles; what even that leaves, just outside the grid, goes
    // whole to the first block its box meets.
    void cutAcrossBlocks(KBlockGrid &result, const QList<KEntityHandle> &pieces, double joinTol) const;
    // The runs of the piece inside the block (prolonged past the borders by
    // the overlap) and those outside it. Both stay empty when the piece does
    // not reach into the block. Without bands the piece is cut where it
    // crosses the block's border, a piece that only touches the block included.
    void clipToBlock(const KEntityHandle &piece, const QRectF &block, double tol, QList<KEntityHandle> &inside,
                     QList<KEntityHandle> &outside, bool bands = true) const;
    static KEntityHandle pointsToPolyline(const std::vector<QPointF> &points, int layer);
    // Re-flags small stretches at a block's right and top border as outside,
    // and stretches outside that stay within the bands as inside.
    static void adjustBandCrossings(std::vector<KClipPoint> &vertices, const QRectF &block, double bandX,
                                    double bandY);
    // The point blockOverlap from the crossing towards the vertex (the vertex
    // itself when it is nearer); coordinates below 0.001 in size become 0.
    QPointF prolongPoint(const QPointF &crossing, const QPointF &towards) const;
    // Rebuilds every block's list: other entities first, then the polylines
    // layer by layer (ascending), each layer's pieces joined.
    static void joinByLayer(KBlockGrid &result, double joinTol);
    // The closed polylines in their order, then the chains of the open ones.
    static QList<KEntityHandle> joinOpenPieces(const QList<KEntityHandle> &list, double joinTol);
    // Chains open polylines whose ends lie closer than joinTol, reversing
    // pieces as needed; every chain becomes a new polyline (no leads).
    static QList<KEntityHandle> chainOpenPieces(const QList<KEntityHandle> &open, double joinTol);

    // Relative comparison at 1e-12 (absolute when either value is 0).
    static bool nearlyEqual(double a, double b);

private:
    bool parametersValid() const;
    // A block with its frame at the end of the grid's list.
    static void appendBlock(KBlockGrid &grid, double width, double height, double centreX, double centreY, int row,
                            int col);
    // Steps 6 to 8 of a grid split on blocks already laid.
    void fillGrid(KBlockGrid &grid, const QList<KEntityHandle> &entities, double sampleTol, double joinTol) const;
    // One walk of cutAcrossBlocks over the blocks, clipping with the bands or
    // at the plain borders; gives the pieces no block took.
    std::vector<KEntityHandle> cutPass(KBlockGrid &result, const KBlockLocator &locator,
                                       std::vector<KEntityHandle> pieces, double joinTol, bool bands) const;
    // Splits the classified outline into runs and adds them to the lists.
    void cutRuns(std::vector<KClipPoint> &vertices, int layer, QList<KEntityHandle> &inside,
                 QList<KEntityHandle> &outside) const;
    // The piece's box, widened as clipping widens thin boxes.
    QRectF clipBox(const KEntity &piece, double tol) const;

    double m_blockWidth;
    double m_blockHeight;
    double m_blockOverlap;
    double m_marginTop = 0;
    double m_marginBottom = 0;
    double m_marginLeft = 0;
    double m_marginRight = 0;
    bool m_centred = false;
    double m_bandX = 0;
    double m_bandY = 0;
};
