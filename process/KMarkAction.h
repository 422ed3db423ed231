#pragma once

#include "entities/KEntity.h"

#include <QJsonObject>
#include <QMutex>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QUndoStack>

// Back-end of the marking screens (QML "markAction"): opens, creates and saves
// job files and drawings, and keeps the job's data zero. Edits go through the
// editor dispatcher's stack; this object's own undo stack stays unused.
class KMarkAction : public QUndoStack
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
    KEntityHandle createArc(double cx, double cy, double startAngle, double endAngle, double radius, int layer);
    KEntityHandle createCircle(double cx, double cy, double radius, double angle, bool clockwise, int layer);
    // Null (and a warning) for an xWidth of 0 or a size that is not finite.
    KEntityHandle createEllipse(double cx, double cy, double xWidth, double yHeight, int layer);
    KEntityHandle createLine(double startX, double startY, double endX, double endY, int layer);
    KEntityHandle createRectangle(double cx, double cy, double width, double height, double cornerRadius,
                                  double rotAngle, bool direction, int layer, int startCornerIndex);
    // num + 1 points, the last on the first; produceType true puts the vertices
    // on radius, false the edges' midpoints; direction true runs clockwise.
    // num below 1 gives a polyline without points; more than a million sides,
    // or two sides with produceType false, a null handle.
    KEntityHandle createRegularPolygon(int num, QPointF centre, double radius, double angle, bool produceType,
                                       bool direction, int layer);

    // ".jqc" or ".jqs", in any case.
    static bool isJobFileName(const QString &fileName);
    // The settings key holding the last file opened or saved here.
    static QString historyKey();
    static QString lastHistoryEntry();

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
    static void setHistory(const QString &fileName);
    static void clearUseSwitches();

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
};
