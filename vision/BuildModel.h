#pragma once

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLineFinder.h"
#include "vision/hexsight/HSLocator.h"

#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

class FreeRectangle;
class Marker;
class QCheckBox;
class QComboBox;
class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The window in which the operator teaches the pattern locator a model: one
// camera picture, a frame around the model area, the contours the build
// found (rows of a list the operator prunes), the model origin and optional
// reference points, and a line-search mode in which the frame is the line
// finder's area. GUI thread only.
class BuildModel : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int bh READ bh WRITE setBh NOTIFY bhChanged)
    Q_PROPERTY(int bw READ bw WRITE setBw NOTIFY bwChanged)
    Q_PROPERTY(int top READ top WRITE setTop NOTIFY topChanged)
    Q_PROPERTY(int base READ base WRITE setBase NOTIFY baseChanged)
    Q_PROPERTY(int rnum READ rnum WRITE setRnum NOTIFY rnumChanged)
    Q_PROPERTY(int refIndex READ refIndex WRITE setRefIndex NOTIFY refIndexChanged)
    Q_PROPERTY(bool fromOutside READ fromOutside WRITE setFromOutside NOTIFY fromOutsideChanged)
    Q_PROPERTY(bool hasContours READ hasContours WRITE setHasContours NOTIFY hasContoursChanged)
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(bool enableFindLine READ enableFindLine WRITE setEnableFindLine NOTIFY enableFindLineChanged)
    Q_PROPERTY(int retainContourNum READ retainContourNum WRITE setRetainContourNum NOTIFY retainContourNumChanged)

public:
    // Works on its own copy of image (converted to 8-bit grey when it is not).
    explicit BuildModel(const QImage &image);
    ~BuildModel() override;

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
    int refIndex() const { return m_refIndex; }
    void setRefIndex(int value);
    bool fromOutside() const { return m_fromOutside; }
    void setFromOutside(bool value);
    bool hasContours() const { return m_hasContours; }
    void setHasContours(bool value);
    QString modelName() const { return m_modelName; }
    void setModelName(const QString &value);
    bool enableFindLine() const { return m_enableFindLine; }
    void setEnableFindLine(bool value);
    int retainContourNum() const { return m_retainContourNum; }
    void setRetainContourNum(int value);

    // Enters a window mode: 0 contours cleared, 1 viewing, 2 framing,
    // 3 built, 4 placing the locating point, 5 placing reference points.
    void setMode(int mode);
    int mode() const { return m_mode; }

    // The contours of the current model, ascending by number of points, and
    // the kit's index of the edge path each came from.
    const QVector<QPolygonF> &contourPolygons() const { return m_contours; }
    const QVector<int> &contourPaths() const { return m_contourPaths; }
    const QList<int> &checkedRowList() const { return m_checkedRows; }
    QPointF originPoint() const { return m_originPoint; }
    QString visionDir() const { return m_visionDir; }
    QStringList standardShapes() const { return m_standardShapes; }
    // The locator in use (the file's for a model opened from a file).
    HSLocator *locator() { return m_fromOutside ? &m_fileLocator : &m_editLocator; }
    HSLocator *editLocator() { return &m_editLocator; }
    HSLineFinder *lineFinder() { return &m_lineFinder; }
    HSImage *greyImage() const { return m_greyImage; }
    QImage cameraImage() const { return m_cameraImage; }
    FreeRectangle *frame() const { return m_frame; }
    Marker *originMarker() const { return m_originMarker; }
    Marker *cursorMarker() const { return m_cursorMarker; }
    QGraphicsLineItem *referenceLine() const { return m_referenceLine; }
    QGraphicsSimpleTextItem *referenceLabel() const { return m_referenceLabel; }
    QGraphicsSimpleTextItem *coordLabel() const { return m_coordLabel; }
    QGraphicsPolygonItem *outline(int contour) const { return m_outlines.value(contour); }
    QListWidget *contourList() const { return m_contourList; }
    QComboBox *modelFileBox() const { return m_fileBox; }
    // The model files of the vision folder the window offers.
    const QStringList &modelFiles() const { return m_modelFiles; }
    // Point counts of the model's table: deleted contours, listed contours.
    const QList<int> &existingCounts() const { return m_existingCounts; }
    QImage modelImage() const { return m_modelImage; }
    QSqlDatabase modelDatabase() const { return m_modelDb; }

    // Lists the vision folder's model files, the standard shapes left out.
    void loadModelFileList();
    // Reads the point counts of the model named by fileName (less ".hdb").
    void loadModelTable(QString fileName);
    // The model's table in "ModelData.db": emptied or created, then filled
    // with the listed contours; rows of checkedRows marked deleted.
    void createTableAddData();
    void insertDataToTable();
    void updateTable();

    // 0.8 x the picture (800 x 600 without one), shrunk to fit the screen
    // and 1366 x 698 (a 1366 x 768 screen less a taskbar and the title bar).
    static QSize windowSize(const QSize &picture, const QSize &available);
    // Rows shown by the contour list for n contours.
    static int visibleRows(int n);

public slots:
    // Hands the contour to the contour view and writes the model file.
    void saveModel();
    // Opens a model file of the vision folder for editing.
    void openModelFile(const QString &fileName);
    void resetView();
    void startBuild();
    void setModelName();
    void detectSelectStat();
    void delContourByIndex();
    void startFinder(bool sf);
    void deleteOneItem(QListWidgetItem *lwi);

signals:
    void bhChanged();
    void bwChanged();
    void topChanged();
    void baseChanged();
    void rnumChanged();
    void refIndexChanged();
    void fromOutsideChanged();
    void hasContoursChanged();
    void modelNameChanged();
    void enableFindLineChanged();
    void retainContourNumChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initSetup();
    void openModelDatabase();
    // The model's table name as a quoted SQL identifier.
    QString tableName() const;
    void setupFinder();
    // Hands the picture to the kit's grey image with its row stride.
    void setKitImage(const QImage &image);
    void fillContourList();
    void markContour(int r, bool selected);
    void trackCheckedRow(QListWidgetItem *item);
    // Removes the contour of row r, its outline and its edge path.
    void removeContourAt(int r);
    void removeContour(int contour);
    void fitList();
    void setModelOrigin(const QPointF &point);
    // The area of the last build as the model's bounding area, its centre as the origin.
    void applyArea(HSModel *model) const;
    // The origin at the centre of contour's bounding rectangle.
    void placeOriginAt(int contour);
    void askReference();
    void enterLocating();
    void fitPicture();
    QPointF sceneAt(const QPointF &viewportPoint) const;

    int m_bh = 25;
    int m_bw = 80;
    int m_top = 0;
    int m_base = 80;
    int m_rnum = 0;
    int m_refIndex = 0;
    bool m_fromOutside = false;
    bool m_hasContours = false;
    QString m_modelName;
    bool m_enableFindLine = false;
    int m_retainContourNum = 5;

    QString m_visionDir;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsPixmapItem *m_imageItem = nullptr;
    FreeRectangle *m_frame = nullptr;
    Marker *m_originMarker = nullptr;
    Marker *m_cursorMarker = nullptr;
    QGraphicsLineItem *m_referenceLine = nullptr;
    QGraphicsSimpleTextItem *m_referenceLabel = nullptr;
    QGraphicsSimpleTextItem *m_coordLabel = nullptr;
    QListWidget *m_contourList = nullptr;
    QCheckBox *m_findLineBox = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_fileBox = nullptr;
    QStringList m_modelFiles;
    QSqlDatabase m_modelDb;
    QImage m_cameraImage;
    QImage m_modelImage;
    HSDatabase m_editDatabase;
    HSDatabase m_fileDatabase;
    HSView *m_editView = nullptr;
    HSImage *m_greyImage = nullptr;
    HSLocator m_editLocator;
    HSLocator m_fileLocator;
    HSLineFinder m_lineFinder;
    int m_mode = 2;
    QVector<QPolygonF> m_contours;
    QVector<int> m_contourPaths;
    QVector<QGraphicsPolygonItem *> m_outlines;
    QList<int> m_checkedRows;
    QList<int> m_existingCounts;
    QStringList m_standardShapes;
    QPointF m_originPoint;
    QPointF m_areaTopLeft;
    QPointF m_areaBottomRight;
    QPointF m_areaCentre;
};
