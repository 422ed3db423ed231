#pragma once

#include "documents/KDocumentStamp.h"
#include "entities/KEntity.h"
#include "entities/KBarcodeParams.h"
#include "entities/KHatchParam.h"
#include "jobedit/KShapeFactory.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUndoStack>

// Back-end of the marking screens (QML "markAction"): opens, creates and saves
// job files and drawings, and keeps the job's data zero. Edits go through the
// editor dispatcher's stack; this object's own undo stack stays unused.
class KMarkActionOpenSteps;

class KMarkAction : public QUndoStack, public KShapeFactory
{
    Q_OBJECT
    Q_PROPERTY(double dataZeroX READ dataZeroX WRITE setDataZeroX NOTIFY dataZeroXChanged)
    Q_PROPERTY(double dataZeroY READ dataZeroY WRITE setDataZeroY NOTIFY dataZeroYChanged)
    // The text dialog's fields.
    Q_PROPERTY(QString fontStr READ fontStr WRITE setFontStr NOTIFY fontStrChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY fontFamilyChanged)
    Q_PROPERTY(double fontSpacing READ fontSpacing WRITE setFontSpacing NOTIFY fontSpacingChanged)
    Q_PROPERTY(double fontHeight READ fontHeight WRITE setFontHeight NOTIFY fontHeightChanged)
    Q_PROPERTY(double fontWidth READ fontWidth WRITE setFontWidth NOTIFY fontWidthChanged)
    Q_PROPERTY(double fontX READ fontX WRITE setFontX NOTIFY fontXChanged)
    Q_PROPERTY(double fontY READ fontY WRITE setFontY NOTIFY fontYChanged)
    Q_PROPERTY(int fontAlign READ fontAlign WRITE setFontAlign NOTIFY fontAlignChanged)
    // The code dialog's fields: format 0 is QR Code, any other Data Matrix.
    Q_PROPERTY(int codeFormat READ codeFormat WRITE setCodeFormat NOTIFY codeFormatChanged)
    Q_PROPERTY(int codeMode READ codeMode WRITE setCodeMode NOTIFY codeModeChanged)
    Q_PROPERTY(QString codeStr READ codeStr WRITE setCodeStr NOTIFY codeStrChanged)
    Q_PROPERTY(double codeWidth READ codeWidth WRITE setCodeWidth NOTIFY codeWidthChanged)
    Q_PROPERTY(double codeCenterX READ codeCenterX WRITE setCodeCenterX NOTIFY codeCenterXChanged)
    Q_PROPERTY(double codeCenterY READ codeCenterY WRITE setCodeCenterY NOTIFY codeCenterYChanged)

public:
    explicit KMarkAction(QObject *parent = nullptr);
    static KMarkAction *instance();
    // Plugs it in as the drawing dialogs' shape factory. Idempotent.
    static void connectSeams();

    double dataZeroX() const;
    void setDataZeroX(double value);
    double dataZeroY() const;
    void setDataZeroY(double value);

    // The job's "dataZero" and "overallOffset" members. Reading skips a file
    // that does not decode; writing goes only into job files and answers
    // whether the member was written (a file that does not decode stays as it was).
    void loadDataZero(const QString &fileName);
    bool saveDataZero(const QString &fileName);
    void loadOverallOffset(const QString &fileName);
    bool saveOverallOffset(const QString &fileName);
    // Takes "dataZeroX"/"dataZeroY" present in the object and sets the card's
    // relative zero to them.
    void applyDataZero(const QJsonObject &object);
    // The card's relative zero (variables P110, P210) as a "dataZero" object.
    QJsonObject dataZeroFromCard();

    QString fontStr() const;
    void setFontStr(const QString &value);
    QString fontFamily() const;
    void setFontFamily(const QString &value);
    double fontSpacing() const { return m_fontSpacing; }
    void setFontSpacing(double value);
    double fontHeight() const { return m_fontHeight; }
    void setFontHeight(double value);
    double fontWidth() const { return m_fontWidth; }
    void setFontWidth(double value);
    double fontX() const { return m_fontX; }
    void setFontX(double value);
    double fontY() const { return m_fontY; }
    void setFontY(double value);
    int fontAlign() const { return m_fontAlign; }
    void setFontAlign(int value);
    int codeFormat() const { return m_codeFormat; }
    void setCodeFormat(int value);
    int codeMode() const { return m_codeMode; }
    void setCodeMode(int value);
    QString codeStr() const;
    void setCodeStr(const QString &value);
    double codeWidth() const { return m_codeWidth; }
    void setCodeWidth(double value);
    double codeCenterX() const { return m_codeCenterX; }
    void setCodeCenterX(double value);
    double codeCenterY() const { return m_codeCenterY; }
    void setCodeCenterY(double value);

    // Shapes for the other back-ends: a new entity on the layer, numbered
    // after the current document's entities and not added to any document.
    // Angles are in degrees.
    KEntityHandle createArc(double cx, double cy, double startAngle, double endAngle, double radius,
                            int layer) override;
    KEntityHandle createCircle(double cx, double cy, double radius, double angle, bool clockwise, int layer) override;
    // Null (and a warning) for an xWidth of 0 or a size that is not finite.
    KEntityHandle createEllipse(double cx, double cy, double xWidth, double yHeight, int layer) override;
    KEntityHandle createLine(double startX, double startY, double endX, double endY, int layer) override;
    KEntityHandle createRectangle(double cx, double cy, double width, double height, double cornerRadius,
                                  double rotAngle, bool direction, int layer, int startCornerIndex) override;
    // num + 1 points, the last on the first; produceType true puts the vertices
    // on radius, false the edges' midpoints; direction true runs clockwise.
    // num below 1 gives a polyline without points; more than a million sides,
    // or two sides with produceType false, a null handle.
    KEntityHandle createRegularPolygon(int num, QPointF centre, double radius, double angle, bool produceType,
                                       bool direction, int layer) override;

    // ".vkc" or ".vks", in any case.
    static bool isJobFileName(const QString &fileName);
    // The settings key holding the last file opened or saved here.
    static QString historyKey();
    static QString lastHistoryEntry();

    // Before the drawing on screen gives way to another file: one changed
    // since it was read or saved gets the new-file question. False when the
    // operator cancels or "是" did not save it: the drawing stays.
    bool mayReplaceDrawing();

public slots:
    bool openFile(QString fileName);
    bool openFile() { return openFile(QString()); }
    bool saveFile(bool saveAs);
    void newFile();
    void saveJsonFile(QString fileNames);
    void autoOptim();
    void loadSetup() {}
    void saveSetup() {}

    // One undo step each on the current document.
    void drawText();
    void editText();
    // A code that cannot be encoded is refused with a warning, never placed.
    void drawQrcode();
    void editQrcode();
    // Each subpath of the path becomes a spline; all of them one group.
    void composeGroupEntity(const QPainterPath &path);
    void vertexReversed();
    // Logs the vertex count of the selected polylines.
    void getVerts();

signals:
    void dataZeroXChanged();
    void dataZeroYChanged();
    void fontStrChanged();
    void fontFamilyChanged();
    void fontSpacingChanged();
    void fontHeightChanged();
    void fontWidthChanged();
    void fontXChanged();
    void fontYChanged();
    void fontAlignChanged();
    void codeFormatChanged();
    void codeModeChanged();
    void codeStrChanged();
    void codeWidthChanged();
    void codeCenterXChanged();
    void codeCenterYChanged();
    void updateList();
    void updateDrills();

private:
    bool openFileSteps(const QString &fileName);
    // The open's steps on the GUI thread once the drawing read and prepared
    // on the worker is in the document.
    void takeOpenedDrawing(const QString &fileName, const KMarkActionOpenSteps &steps);
    static void setHistory(const QString &fileName);
    static void clearUseSwitches();
    // "要保存当前文档吗？" with 是, 否, 取消操作: true when the drawing may go
    // (否, or 是 and saved).
    bool savedOrDropped();

    // Selected, on the first shown layer from 1 on, numbered after the
    // current document's entities; pushed as one new entity with "完成".
    void placeNewEntity(const KEntityHandle &entity);
    template <typename T>
    void assign(T &member, T value, void (KMarkAction::*changed)());
    void assignText(QMutex &mutex, QString &member, const QString &value, void (KMarkAction::*changed)());

    double m_dataZeroX = 0;
    double m_dataZeroY = 0;

    mutable QMutex m_fontStrMutex;
    QString m_fontStr = QStringLiteral("TEXT");
    mutable QMutex m_fontFamilyMutex;
    QString m_fontFamily;
    double m_fontSpacing = 0;
    double m_fontHeight = 0;
    double m_fontWidth = 0;
    double m_fontX = 0;
    double m_fontY = 0;
    int m_fontAlign = 0;
    int m_codeFormat = 0;
    int m_codeMode = 0;
    mutable QMutex m_codeStrMutex;
    QString m_codeStr = QStringLiteral("TEXT");
    double m_codeWidth = 5;
    double m_codeCenterX = 0;
    double m_codeCenterY = 0;

    // ---- the object list, the property panel and the selection-box handles ----
    Q_PROPERTY(QList<int> orderLayerIndex READ orderLayerIndex WRITE setOrderLayerIndex NOTIFY orderLayerIndexChanged)
    Q_PROPERTY(QStringList orderType READ orderType WRITE setOrderType NOTIFY orderTypeChanged)
    Q_PROPERTY(QList<QColor> orderColor READ orderColor WRITE setOrderColor NOTIFY orderColorChanged)
    Q_PROPERTY(QList<bool> orderSelect READ orderSelect WRITE setOrderSelect NOTIFY orderSelectChanged)
    Q_PROPERTY(int sortedEntities READ sortedEntities WRITE setSortedEntities NOTIFY sortedEntitiesChanged)
    Q_PROPERTY(int sortedSelected READ sortedSelected WRITE setSortedSelected NOTIFY sortedSelectedChanged)
    Q_PROPERTY(int modelEntities READ modelEntities WRITE setModelEntities NOTIFY modelEntitiesChanged)
    Q_PROPERTY(int selectModel READ selectModel WRITE setSelectModel NOTIFY selectModelChanged)
    Q_PROPERTY(QString curSelectContains READ curSelectContains WRITE setCurSelectContains NOTIFY curSelectContainsChanged)
    Q_PROPERTY(bool isRatio READ isRatio WRITE setIsRatio NOTIFY isRatioChanged)
    Q_PROPERTY(int datum READ datum WRITE setDatum NOTIFY datumChanged)
    Q_PROPERTY(QString arcClockwise READ arcClockwise WRITE setArcClockwise NOTIFY arcClockwiseChanged)
    Q_PROPERTY(QString circleClockwise READ circleClockwise WRITE setCircleClockwise NOTIFY circleClockwiseChanged)
    Q_PROPERTY(QString ellipseClockwise READ ellipseClockwise WRITE setEllipseClockwise NOTIFY ellipseClockwiseChanged)
    Q_PROPERTY(QString rectClockwise READ rectClockwise WRITE setRectClockwise NOTIFY rectClockwiseChanged)
    Q_PROPERTY(double arcRadiusDisplay READ arcRadiusDisplay WRITE setArcRadiusDisplay NOTIFY arcRadiusDisplayChanged)
    Q_PROPERTY(double arcStartAngleDisplay READ arcStartAngleDisplay WRITE setArcStartAngleDisplay NOTIFY arcStartAngleDisplayChanged)
    Q_PROPERTY(double arcEndAngleDisplay READ arcEndAngleDisplay WRITE setArcEndAngleDisplay NOTIFY arcEndAngleDisplayChanged)
    Q_PROPERTY(double arcRadius READ arcRadius WRITE setArcRadius NOTIFY arcRadiusChanged)
    Q_PROPERTY(double arcStartAngle READ arcStartAngle WRITE setArcStartAngle NOTIFY arcStartAngleChanged)
    Q_PROPERTY(double arcEndAngle READ arcEndAngle WRITE setArcEndAngle NOTIFY arcEndAngleChanged)
    Q_PROPERTY(double ellipseStartAngleDisplay READ ellipseStartAngleDisplay WRITE setEllipseStartAngleDisplay NOTIFY ellipseStartAngleDisplayChanged)
    Q_PROPERTY(double ellipseEndAngleDisplay READ ellipseEndAngleDisplay WRITE setEllipseEndAngleDisplay NOTIFY ellipseEndAngleDisplayChanged)
    Q_PROPERTY(double ellipseStartAngle READ ellipseStartAngle WRITE setEllipseStartAngle NOTIFY ellipseStartAngleChanged)
    Q_PROPERTY(double ellipseEndAngle READ ellipseEndAngle WRITE setEllipseEndAngle NOTIFY ellipseEndAngleChanged)
    Q_PROPERTY(QString fontStrDisplay READ fontStrDisplay WRITE setFontStrDisplay NOTIFY fontStrDisplayChanged)
    Q_PROPERTY(QString fontFamilyDisplay READ fontFamilyDisplay WRITE setFontFamilyDisplay NOTIFY fontFamilyDisplayChanged)
    Q_PROPERTY(double fontSpacingDisplay READ fontSpacingDisplay WRITE setFontSpacingDisplay NOTIFY fontSpacingDisplayChanged)
    Q_PROPERTY(int fontAlignDisplay READ fontAlignDisplay WRITE setFontAlignDisplay NOTIFY fontAlignDisplayChanged)
    Q_PROPERTY(double rectRotateAngleDisplay READ rectRotateAngleDisplay WRITE setRectRotateAngleDisplay NOTIFY rectRotateAngleDisplayChanged)
    Q_PROPERTY(double rectAngleRadiusDisplay READ rectAngleRadiusDisplay WRITE setRectAngleRadiusDisplay NOTIFY rectAngleRadiusDisplayChanged)
    Q_PROPERTY(int rectStartCornerIndexDisplay READ rectStartCornerIndexDisplay WRITE setRectStartCornerIndexDisplay NOTIFY rectStartCornerIndexDisplayChanged)
    Q_PROPERTY(double rectRotateAngle READ rectRotateAngle WRITE setRectRotateAngle NOTIFY rectRotateAngleChanged)
    Q_PROPERTY(double rectAngleRadius READ rectAngleRadius WRITE setRectAngleRadius NOTIFY rectAngleRadiusChanged)
    Q_PROPERTY(int rectStartCornerIndex READ rectStartCornerIndex WRITE setRectStartCornerIndex NOTIFY rectStartCornerIndexChanged)
    Q_PROPERTY(QString codeStrDisplay READ codeStrDisplay WRITE setCodeStrDisplay NOTIFY codeStrDisplayChanged)
    Q_PROPERTY(double codeWidthDisplay READ codeWidthDisplay WRITE setCodeWidthDisplay NOTIFY codeWidthDisplayChanged)
    Q_PROPERTY(int codeFormatDisplay READ codeFormatDisplay WRITE setCodeFormatDisplay NOTIFY codeFormatDisplayChanged)
    Q_PROPERTY(int codeModeDisplay READ codeModeDisplay WRITE setCodeModeDisplay NOTIFY codeModeDisplayChanged)
    Q_PROPERTY(bool imageInvert READ imageInvert WRITE setImageInvert NOTIFY imageInvertChanged)
    Q_PROPERTY(bool imageGreyScale READ imageGreyScale WRITE setImageGreyScale NOTIFY imageGreyScaleChanged)
    Q_PROPERTY(bool imageFlipHori READ imageFlipHori WRITE setImageFlipHori NOTIFY imageFlipHoriChanged)
    Q_PROPERTY(bool imageFlipVert READ imageFlipVert WRITE setImageFlipVert NOTIFY imageFlipVertChanged)
    Q_PROPERTY(bool imageFixed READ imageFixed WRITE setImageFixed NOTIFY imageFixedChanged)
    Q_PROPERTY(double imageHoriRes READ imageHoriRes WRITE setImageHoriRes NOTIFY imageHoriResChanged)
    Q_PROPERTY(double imageVertRes READ imageVertRes WRITE setImageVertRes NOTIFY imageVertResChanged)

public:
    QList<int> orderLayerIndex() const;
    void setOrderLayerIndex(const QList<int> &value);
    QStringList orderType() const;
    void setOrderType(const QStringList &value);
    QList<QColor> orderColor() const;
    void setOrderColor(const QList<QColor> &value);
    QList<bool> orderSelect() const;
    void setOrderSelect(const QList<bool> &value);
    int sortedEntities() const;
    void setSortedEntities(int value);
    int sortedSelected() const;
    void setSortedSelected(int value);
    int modelEntities() const;
    void setModelEntities(int value);
    int selectModel() const;
    void setSelectModel(int value);
    QString curSelectContains() const;
    void setCurSelectContains(const QString &value);
    bool isRatio() const;
    void setIsRatio(bool value);
    int datum() const;
    void setDatum(int value);
    QString arcClockwise() const;
    void setArcClockwise(const QString &value);
    QString circleClockwise() const;
    void setCircleClockwise(const QString &value);
    QString ellipseClockwise() const;
    void setEllipseClockwise(const QString &value);
    QString rectClockwise() const;
    void setRectClockwise(const QString &value);
    double arcRadiusDisplay() const;
    void setArcRadiusDisplay(double value);
    double arcStartAngleDisplay() const;
    void setArcStartAngleDisplay(double value);
    double arcEndAngleDisplay() const;
    void setArcEndAngleDisplay(double value);
    double arcRadius() const;
    void setArcRadius(double value);
    double arcStartAngle() const;
    void setArcStartAngle(double value);
    double arcEndAngle() const;
    void setArcEndAngle(double value);
    double ellipseStartAngleDisplay() const;
    void setEllipseStartAngleDisplay(double value);
    double ellipseEndAngleDisplay() const;
    void setEllipseEndAngleDisplay(double value);
    double ellipseStartAngle() const;
    void setEllipseStartAngle(double value);
    double ellipseEndAngle() const;
    void setEllipseEndAngle(double value);
    QString fontStrDisplay() const;
    void setFontStrDisplay(const QString &value);
    QString fontFamilyDisplay() const;
    void setFontFamilyDisplay(const QString &value);
    double fontSpacingDisplay() const;
    void setFontSpacingDisplay(double value);
    int fontAlignDisplay() const;
    void setFontAlignDisplay(int value);
    double rectRotateAngleDisplay() const;
    void setRectRotateAngleDisplay(double value);
    double rectAngleRadiusDisplay() const;
    void setRectAngleRadiusDisplay(double value);
    int rectStartCornerIndexDisplay() const;
    void setRectStartCornerIndexDisplay(int value);
    double rectRotateAngle() const;
    void setRectRotateAngle(double value);
    double rectAngleRadius() const;
    void setRectAngleRadius(double value);
    int rectStartCornerIndex() const;
    void setRectStartCornerIndex(int value);
    QString codeStrDisplay() const;
    void setCodeStrDisplay(const QString &value);
    double codeWidthDisplay() const;
    void setCodeWidthDisplay(double value);
    int codeFormatDisplay() const;
    void setCodeFormatDisplay(int value);
    int codeModeDisplay() const;
    void setCodeModeDisplay(int value);
    bool imageInvert() const;
    void setImageInvert(bool value);
    bool imageGreyScale() const;
    void setImageGreyScale(bool value);
    bool imageFlipHori() const;
    void setImageFlipHori(bool value);
    bool imageFlipVert() const;
    void setImageFlipVert(bool value);
    bool imageFixed() const;
    void setImageFixed(bool value);
    double imageHoriRes() const;
    void setImageHoriRes(double value);
    double imageVertRes() const;
    void setImageVertRes(double value);

    // Row r (1-based) of the object list: the r-th entity of the current
    // document in processing order that is not a block frame.
    static QList<KEntityHandle> listedEntities();

public slots:
    void getSortedProperty();
    void settingEntity(QPointF pt, double sx, double sy, double dx, double dy);
    void settingEntity(QPointF pt, double sx, double sy) { settingEntity(pt, sx, sy, 0, 0); }
    void settingEntity(QPointF pt, double sx) { settingEntity(pt, sx, 1, 0, 0); }
    void settingEntity(QPointF pt) { settingEntity(pt, 1, 1, 0, 0); }
    void settingEntity() { settingEntity(QPointF(0, 0), 1, 1, 0, 0); }
    void settingImage();
    bool drawContains(QPointF p1);
    QRectF selectBoxTranslated(double dx, double dy);
    QRectF selectBoxScale(double dx, double dy);
    void orderSetSelected(int order);
    void orderMoveTop(int order);
    void orderMoveUp(int order);
    void orderMoveDown(int order);
    void orderMoveBottom(int order);

signals:
    void orderLayerIndexChanged();
    void orderTypeChanged();
    void orderColorChanged();
    void orderSelectChanged();
    void sortedEntitiesChanged();
    void sortedSelectedChanged();
    void modelEntitiesChanged();
    void selectModelChanged();
    void curSelectContainsChanged();
    void isRatioChanged();
    void datumChanged();
    void arcClockwiseChanged();
    void circleClockwiseChanged();
    void ellipseClockwiseChanged();
    void rectClockwiseChanged();
    void arcRadiusDisplayChanged();
    void arcStartAngleDisplayChanged();
    void arcEndAngleDisplayChanged();
    void arcRadiusChanged();
    void arcStartAngleChanged();
    void arcEndAngleChanged();
    void ellipseStartAngleDisplayChanged();
    void ellipseEndAngleDisplayChanged();
    void ellipseStartAngleChanged();
    void ellipseEndAngleChanged();
    void fontStrDisplayChanged();
    void fontFamilyDisplayChanged();
    void fontSpacingDisplayChanged();
    void fontAlignDisplayChanged();
    void rectRotateAngleDisplayChanged();
    void rectAngleRadiusDisplayChanged();
    void rectStartCornerIndexDisplayChanged();
    void rectRotateAngleChanged();
    void rectAngleRadiusChanged();
    void rectStartCornerIndexChanged();
    void codeStrDisplayChanged();
    void codeWidthDisplayChanged();
    void codeFormatDisplayChanged();
    void codeModeDisplayChanged();
    void imageInvertChanged();
    void imageGreyScaleChanged();
    void imageFlipHoriChanged();
    void imageFlipVertChanged();
    void imageFixedChanged();
    void imageHoriResChanged();
    void imageVertResChanged();

private:
    // The code of these parameters in the place of an old one, with its
    // attributes, layer and fill passes; null (and a warning) when it cannot
    // be encoded.
    static KEntityHandle rebuiltCode(const KEntityHandle &old, const KBarcodeParams &params);
    // Rebuilds of the selection after scaling and moving, by panel page.
    KEntityHandle rebuiltForPage(const KEntityHandle &moved, const KEntityHandle &old, double dx, double dy);
    void fillPage(const KEntity &entity);
    // The object list's rows and counts walked afresh from the document.
    void refreshSortedList();
    // Moves the entity of a list row (1-based) to the target row; the other
    // rows between shift by one. Block frames keep their numbers.
    static void moveListedRow(int row, int target);

    // What the last walk of getSortedProperty gave, and the drawing it read.
    KDocumentStamp m_sortedStamp;
    bool m_sortedEmpty = true;
    int m_sortedRows = 0;
    int m_sortedSelectedCount = 0;
    // The only selected listed entity, when exactly one entity is selected.
    KEntityHandle m_sortedSingle;

    QList<int> m_orderLayerIndex;
    mutable QMutex m_orderLayerIndexMutex;
    QStringList m_orderType;
    mutable QMutex m_orderTypeMutex;
    QList<QColor> m_orderColor;
    mutable QMutex m_orderColorMutex;
    QList<bool> m_orderSelect;
    mutable QMutex m_orderSelectMutex;
    int m_sortedEntities = 0;
    int m_sortedSelected = 0;
    int m_modelEntities = 0;
    int m_selectModel = 0;
    QString m_curSelectContains;
    mutable QMutex m_curSelectContainsMutex;
    bool m_isRatio = true;
    int m_datum = 4;
    QString m_arcClockwise;
    mutable QMutex m_arcClockwiseMutex;
    QString m_circleClockwise;
    mutable QMutex m_circleClockwiseMutex;
    QString m_ellipseClockwise;
    mutable QMutex m_ellipseClockwiseMutex;
    QString m_rectClockwise;
    mutable QMutex m_rectClockwiseMutex;
    double m_arcRadiusDisplay = 0;
    double m_arcStartAngleDisplay = 0;
    double m_arcEndAngleDisplay = 0;
    double m_arcRadius = 0;
    double m_arcStartAngle = 0;
    double m_arcEndAngle = 0;
    double m_ellipseStartAngleDisplay = 0;
    double m_ellipseEndAngleDisplay = 0;
    double m_ellipseStartAngle = 0;
    double m_ellipseEndAngle = 0;
    QString m_fontStrDisplay;
    mutable QMutex m_fontStrDisplayMutex;
    QString m_fontFamilyDisplay;
    mutable QMutex m_fontFamilyDisplayMutex;
    double m_fontSpacingDisplay = 0;
    int m_fontAlignDisplay = 0;
    double m_rectRotateAngleDisplay = 0;
    double m_rectAngleRadiusDisplay = 0;
    int m_rectStartCornerIndexDisplay = 0;
    double m_rectRotateAngle = 0;
    double m_rectAngleRadius = 0;
    int m_rectStartCornerIndex = 0;
    QString m_codeStrDisplay;
    mutable QMutex m_codeStrDisplayMutex;
    double m_codeWidthDisplay = 0;
    int m_codeFormatDisplay = 0;
    int m_codeModeDisplay = 0;
    bool m_imageInvert = false;
    bool m_imageGreyScale = false;
    bool m_imageFlipHori = false;
    bool m_imageFlipVert = false;
    bool m_imageFixed = false;
    double m_imageHoriRes = 0;
    double m_imageVertRes = 0;

    // ---- end of the object list and property panel ----

    // ---- hatch editing ----
    Q_PROPERTY(bool hatchEnableContour READ hatchEnableContour WRITE setHatchEnableContour NOTIFY hatchEnableContourChanged)
    Q_PROPERTY(bool hatchContourFirst READ hatchContourFirst WRITE setHatchContourFirst NOTIFY hatchContourFirstChanged)
    Q_PROPERTY(QList<bool> hatchEnable READ hatchEnable WRITE setHatchEnable NOTIFY hatchEnableChanged)
    Q_PROPERTY(QList<int> hatchPenNo READ hatchPenNo WRITE setHatchPenNo NOTIFY hatchPenNoChanged)
    Q_PROPERTY(QList<int> hatchType READ hatchType WRITE setHatchType NOTIFY hatchTypeChanged)
    Q_PROPERTY(QList<double> hatchLineDistance READ hatchLineDistance WRITE setHatchLineDistance NOTIFY hatchLineDistanceChanged)
    Q_PROPERTY(QList<double> hatchLineAngle READ hatchLineAngle WRITE setHatchLineAngle NOTIFY hatchLineAngleChanged)
    Q_PROPERTY(QList<int> cyLineCount READ cyLineCount WRITE setCyLineCount NOTIFY cyLineCountChanged)
    Q_PROPERTY(QList<bool> hatchAverageSpace READ hatchAverageSpace WRITE setHatchAverageSpace NOTIFY hatchAverageSpaceChanged)
    Q_PROPERTY(int nCyLineCount READ nCyLineCount WRITE setNCyLineCount NOTIFY nCyLineCountChanged)
    Q_PROPERTY(bool saveHatchIndependent READ saveHatchIndependent WRITE setSaveHatchIndependent NOTIFY saveHatchIndependentChanged)

public:
    static constexpr int hatchSetCount = 8;

    bool hatchEnableContour() const { return m_hatchEnableContour; }
    void setHatchEnableContour(bool value);
    bool hatchContourFirst() const { return m_hatchContourFirst; }
    void setHatchContourFirst(bool value);
    QList<bool> hatchEnable() const;
    // A list that does not hold exactly eight entries is not taken.
    void setHatchEnable(const QList<bool> &value);
    QList<int> hatchPenNo() const;
    void setHatchPenNo(const QList<int> &value);
    QList<int> hatchType() const;
    void setHatchType(const QList<int> &value);
    QList<double> hatchLineDistance() const;
    void setHatchLineDistance(const QList<double> &value);
    QList<double> hatchLineAngle() const;
    void setHatchLineAngle(const QList<double> &value);
    QList<int> cyLineCount() const;
    void setCyLineCount(const QList<int> &value);
    QList<bool> hatchAverageSpace() const;
    void setHatchAverageSpace(const QList<bool> &value);
    int nCyLineCount() const { return m_nCyLineCount; }
    void setNCyLineCount(int value);
    bool saveHatchIndependent() const { return m_saveHatchIndependent; }
    void setSaveHatchIndependent(bool value);

    // Set i (0..7) as the fields give it, angle in radians.
    KHatchParam hatchSet(int i, int penNo, int insetCount) const;
    // The set erasing writes: nothing enabled, distance 0.1.
    static KHatchParam clearedHatchSet();

public slots:
    void drawHatch();
    void eraseHatch();
    void settingTextHatch();
    void settingCodeHatch();

signals:
    void hatchEnableContourChanged();
    void hatchContourFirstChanged();
    void hatchEnableChanged();
    void hatchPenNoChanged();
    void hatchTypeChanged();
    void hatchLineDistanceChanged();
    void hatchLineAngleChanged();
    void cyLineCountChanged();
    void hatchAverageSpaceChanged();
    void nCyLineCountChanged();
    void saveHatchIndependentChanged();

private:
    template <typename T>
    void assignList(QMutex &mutex, QList<T> &member, const QList<T> &value, void (KMarkAction::*changed)());
    // A copy of a text or a code with the eight sets (pens = its layer, loop
    // counts from cyLineCount) and the two switches; other kinds unchanged.
    KEntityHandle hatchedCopy(const KEntityHandle &entity) const;
    // A hatch over the boundary entity, on its layer.
    KEntityHandle independentHatch(const KEntityHandle &boundary) const;
    void settingHatchOf(int type, const QString &undoText);
    // The eight sets and switches of the hatch page on a copy of a hatch.
    KEntityHandle rehatched(const KEntityHandle &hatch) const;

    bool m_hatchEnableContour = true;
    bool m_hatchContourFirst = true;
    QList<bool> m_hatchEnable = QList<bool>() << false << false << false << false << false << false << false << false;
    mutable QMutex m_hatchEnableMutex;
    QList<int> m_hatchPenNo = {1, 1, 1, 1, 1, 1, 1, 1};
    mutable QMutex m_hatchPenNoMutex;
    QList<int> m_hatchType = {0, 0, 0, 0, 0, 0, 0, 0};
    mutable QMutex m_hatchTypeMutex;
    QList<double> m_hatchLineDistance = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    mutable QMutex m_hatchLineDistanceMutex;
    QList<double> m_hatchLineAngle = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    mutable QMutex m_hatchLineAngleMutex;
    QList<int> m_cyLineCount = {1, 1, 1, 1, 1, 1, 1, 1};
    mutable QMutex m_cyLineCountMutex;
    QList<bool> m_hatchAverageSpace = QList<bool>() << false << false << false << false << false << false << false << false;
    mutable QMutex m_hatchAverageSpaceMutex;
    int m_nCyLineCount = 5;
    bool m_saveHatchIndependent = false;
    // ---- end of hatch editing ----
};
