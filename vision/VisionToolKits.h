/*
 * Couples a graphics view with its own vision database, locator and line finder. The mouse
 * handlers turn viewport positions into picture pixels and store the region and the origin;
 * buildModel makes model 0 from the region, and clicks and export use that model only while
 * m_buildSuc is true. The properties announce changes by signals, while m_interactionMode, which
 * steers the mouse handlers, has a getter but no signal.
 */
#pragma once

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLineFinder.h"
#include "vision/hexsight/HSLocator.h"

#include <QGraphicsView>
#include <QImage>
#include <QPointF>
#include <QRectF>

class FreeRectangle;
class Marker;
class QComboBox;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsTextItem;

// The window in which the operator tries a locator model with a line finder
// on one still picture: draw the model region, place the origin and reference
// points and the line tool, run both once and read the result, export the
// model. Its kit objects are its own. GUI thread only.
class VisionToolKits : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int bh READ bh WRITE setBh NOTIFY bhChanged)
    Q_PROPERTY(int bw READ bw WRITE setBw NOTIFY bwChanged)
    Q_PROPERTY(int top READ top WRITE setTop NOTIFY topChanged)
    Q_PROPERTY(int base READ base WRITE setBase NOTIFY baseChanged)
    Q_PROPERTY(int rnum READ rnum WRITE setRnum NOTIFY rnumChanged)
    Q_PROPERTY(bool isDrag READ isDrag WRITE setIsDrag NOTIFY isDragChanged)
    Q_PROPERTY(bool isFree READ isFree WRITE setIsFree NOTIFY isFreeChanged)
    Q_PROPERTY(bool hasRecP READ hasRecP WRITE setHasRecP NOTIFY hasRecPChanged)
    Q_PROPERTY(bool isPress READ isPress WRITE setIsPress NOTIFY isPressChanged)
    Q_PROPERTY(bool buildSuc READ buildSuc WRITE setBuildSuc NOTIFY buildSucChanged)
    Q_PROPERTY(int conThresIndex READ conThresIndex WRITE setConThresIndex NOTIFY conThresIndexChanged)

public:
    // Works on its own copy of image (8-bit grey).
    explicit VisionToolKits(const QImage &image);
    ~VisionToolKits() override;

    int bh() const { return m_bh; }
    void setBh(int value);
    int bw() const { return m_bw; }
    void setBw(int value);
    int top() const { return m_top; }
    void setTop(int value);
    int base() const { return m_base; }
    void setBase(int value);
    int rnum() const { return m_rnum; }
    void setRnum(int value);
    bool isDrag() const { return m_isDrag; }
    void setIsDrag(bool value);
    bool isFree() const { return m_isFree; }
    void setIsFree(bool value);
    bool hasRecP() const { return m_hasRecP; }
    void setHasRecP(bool value);
    bool isPress() const { return m_isPress; }
    void setIsPress(bool value);
    bool buildSuc() const { return m_buildSuc; }
    void setBuildSuc(bool value);
    int conThresIndex() const { return m_conThresIndex; }
    void setConThresIndex(int value);

    // Shares the pixels with m_picture; a caller that writes to its image gets its own copy, and
    // the buffer the kit points to stays in place.
    QImage picture() const { return m_picture; }
    QRectF modelRegion() const { return m_modelRegion; }
    QPointF originPoint() const { return m_originPoint; }
    int interactionMode() const { return m_interactionMode; }
    Marker *originMarker() const { return m_originMarker; }
    Marker *cursorMarker() const { return m_cursorMarker; }
    QGraphicsTextItem *resultText() const { return m_resultText; }
    FreeRectangle *lineTool() const { return m_lineTool; }
    QGraphicsLineItem *foundLine() const { return m_foundLine; }
    QGraphicsPixmapItem *pictureItem() const { return m_pictureItem; }
    QComboBox *contrastBox() const { return m_contrastBox; }
    // Points to a member, so it must not be kept beyond the life of the window.
    HSLocator *locator() { return &m_locator; }
    HSLineFinder *lineFinder() { return &m_lineFinder; }

public slots:
    void resetView();
    // Uses the region as stored. A null picture returns silently; otherwise a message box reports
    // the outcome.
    void buildModel();
    void executeOnce();
    void exportDatabase();

signals:
    // Emitted by the setters on a real change; a direct write to a member, as with m_rnum, is
    // silent.
    void bhChanged();
    void bwChanged();
    void topChanged();
    void baseChanged();
    void rnumChanged();
    void isDragChanged();
    void isFreeChanged();
    void hasRecPChanged();
    void isPressChanged();
    void buildSucChanged();
    void conThresIndexChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The result text, moved into the shown part of the picture when the
    // zoom or the pan has left its place out of sight.
    void showResult(const QString &text);
    // Must run before buildModel, which needs the m_greyImage created here.
    void setupKit();
    void placeOrigin();
    void fitPicture();
    QPointF sceneAt(const QPointF &viewportPoint) const;

    // Button height, width, top and column step in pixels. They are read for the layout in the
    // constructor, so a later change moves no button; m_bh also sets the upper margin in
    // showResult.
    int m_bh = 25;
    int m_bw = 80;
    int m_top = 0;
    int m_base = 80;
    // Numbers the labels P1, P2 and so on, and counts a click in mode 5 even when there is no
    // model to take the point.
    int m_rnum = 0;
    bool m_isDrag = false;
    bool m_isFree = false;
    bool m_hasRecP = false;
    // True while the region is being drawn, so that mouse moves without a press leave the region
    // alone.
    bool m_isPress = false;
    bool m_buildSuc = false;
    int m_conThresIndex = 0;

    // Declared before the kit objects and so destroyed after them, as the kit reads these pixels
    // in place.
    QImage m_picture;
    QRectF m_modelRegion;
    // In picture pixels; set by a click in mode 4 and subtracted from each reference click.
    QPointF m_originPoint;
    // 3 draws the region, 4 sets the origin, 5 adds reference points; 0 follows a region drag, 1 a
    // successful build called directly, 2 a right click.
    int m_interactionMode = 3;
    HSDatabase m_database;
    // Comes from the view added to m_database and is not deleted here.
    HSImage *m_greyImage = nullptr;
    HSLocator m_locator;
    HSLineFinder m_lineFinder;
    QGraphicsScene *m_scene = nullptr;
    Marker *m_originMarker = nullptr;
    Marker *m_cursorMarker = nullptr;
    QGraphicsTextItem *m_resultText = nullptr;
    FreeRectangle *m_lineTool = nullptr;
    QGraphicsPixmapItem *m_pictureItem = nullptr;
    QGraphicsLineItem *m_foundLine = nullptr;
    QComboBox *m_contrastBox = nullptr;
};
