#pragma once

#include <QList>
#include <QMutex>
#include <QPolygonF>
#include <QQuickPaintedItem>

#include <atomic>

// The central vision object (QML "visionView"): the camera image with its
// overlays and every vision setting. So far it holds the image scale, which
// the camera settings set when they load or bind a camera, and the camera
// offsets the cut preview brings the camera over its point with.
class KVisionView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double pixelsPerMM READ pixelsPerMM WRITE setPixelsPerMM NOTIFY pixelsPerMMChanged)
    Q_PROPERTY(int refreshIndex READ refreshIndex WRITE setRefreshIndex NOTIFY refreshIndexChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    Q_PROPERTY(double offsetX2 READ offsetX2 WRITE setOffsetX2 NOTIFY offsetX2Changed)
    Q_PROPERTY(double offsetY2 READ offsetY2 WRITE setOffsetY2 NOTIFY offsetY2Changed)
    Q_PROPERTY(bool noUseCamera READ noUseCamera WRITE setNoUseCamera NOTIFY noUseCameraChanged)
    Q_PROPERTY(int locatorLevel READ locatorLevel WRITE setLocatorLevel NOTIFY locatorLevelChanged)
    Q_PROPERTY(int recognizeLevel READ recognizeLevel WRITE setRecognizeLevel NOTIFY recognizeLevelChanged)
    Q_PROPERTY(int polarityIndex READ polarityIndex WRITE setPolarityIndex NOTIFY polarityIndexChanged)
    Q_PROPERTY(bool enableScaleFactor READ enableScaleFactor WRITE setEnableScaleFactor NOTIFY enableScaleFactorChanged)
    Q_PROPERTY(double userScaleFactor READ userScaleFactor WRITE setUserScaleFactor NOTIFY userScaleFactorChanged)
    Q_PROPERTY(double hsMinscaleRatio READ hsMinscaleRatio WRITE setHsMinscaleRatio NOTIFY hsMinscaleRatioChanged)
    Q_PROPERTY(double hsMaxscaleRatio READ hsMaxscaleRatio WRITE setHsMaxscaleRatio NOTIFY hsMaxscaleRatioChanged)
    Q_PROPERTY(bool enableFixAngle READ enableFixAngle WRITE setEnableFixAngle NOTIFY enableFixAngleChanged)
    Q_PROPERTY(double userAngle READ userAngle WRITE setUserAngle NOTIFY userAngleChanged)
    Q_PROPERTY(double hsMinAngle READ hsMinAngle WRITE setHsMinAngle NOTIFY hsMinAngleChanged)
    Q_PROPERTY(double hsMaxAngle READ hsMaxAngle WRITE setHsMaxAngle NOTIFY hsMaxAngleChanged)
    Q_PROPERTY(int subSampleLevel READ subSampleLevel WRITE setSubSampleLevel NOTIFY subSampleLevelChanged)
    Q_PROPERTY(int finderPolarMode READ finderPolarMode WRITE setFinderPolarMode NOTIFY finderPolarModeChanged)
    Q_PROPERTY(int finderSearchMode READ finderSearchMode WRITE setFinderSearchMode NOTIFY finderSearchModeChanged)
    Q_PROPERTY(float maxAngleDeviation READ maxAngleDeviation WRITE setMaxAngleDeviation
                   NOTIFY maxAngleDeviationChanged)
    Q_PROPERTY(int finderContrastThresMode READ finderContrastThresMode WRITE setFinderContrastThresMode
                   NOTIFY finderContrastThresModeChanged)
    Q_PROPERTY(int imgWidth READ imgWidth WRITE setImgWidth NOTIFY imgWidthChanged)
    Q_PROPERTY(int imgHeight READ imgHeight WRITE setImgHeight NOTIFY imgHeightChanged)

public:
    explicit KVisionView(QQuickItem *parent = nullptr);
    // Built on first use and never deleted: a Qt Quick item must not outlive
    // the application object.
    static KVisionView *instance();
    // Plugs the live-image mode and where the job will be cut (the cutter's
    // head and platform, the mark locator's mappings) into the layers below,
    // takes the cut preview's paths as its overlay and its camera offsets,
    // and its scale from the camera settings. Idempotent.
    static void connectSeams();

    void paint(QPainter *painter) override;

    // Image scale, pixels per millimetre.
    double pixelsPerMM() const { return m_pixelsPerMM.load(); }
    void setPixelsPerMM(double value);
    // Live-image mode: 0 grab only (the stage moves), 1 grab and recognise.
    int refreshIndex() const { return m_refreshIndex.load(); }
    void setRefreshIndex(int value);
    // Camera offset from the cut head, mm: the first pair for head 1 on
    // platform 1, the second for head 2 or platform 2.
    double offsetX() const { return m_offsetX.load(); }
    void setOffsetX(double value);
    double offsetY() const { return m_offsetY.load(); }
    void setOffsetY(double value);
    double offsetX2() const { return m_offsetX2.load(); }
    void setOffsetX2(double value);
    double offsetY2() const { return m_offsetY2.load(); }
    void setOffsetY2(double value);
    // When set, the MVS camera loads no SDK and lists no camera.
    bool noUseCamera() const { return m_noUseCamera.load(); }
    void setNoUseCamera(bool value);

    // Locator settings the pattern-locator adapter copies into its locator:
    // positioning and recognition levels, contrast polarity (0 normal,
    // 1 reverse, 2 normal or reverse, 3 don't care), a nominal scale or a
    // scale range, a nominal rotation or a rotation range (degrees).
    int locatorLevel() const { return m_locatorLevel.load(); }
    void setLocatorLevel(int value);
    int recognizeLevel() const { return m_recognizeLevel.load(); }
    void setRecognizeLevel(int value);
    int polarityIndex() const { return m_polarityIndex.load(); }
    void setPolarityIndex(int value);
    bool enableScaleFactor() const { return m_enableScaleFactor.load(); }
    void setEnableScaleFactor(bool value);
    double userScaleFactor() const { return m_userScaleFactor.load(); }
    void setUserScaleFactor(double value);
    double hsMinscaleRatio() const { return m_hsMinscaleRatio.load(); }
    void setHsMinscaleRatio(double value);
    double hsMaxscaleRatio() const { return m_hsMaxscaleRatio.load(); }
    void setHsMaxscaleRatio(double value);
    bool enableFixAngle() const { return m_enableFixAngle.load(); }
    void setEnableFixAngle(bool value);
    double userAngle() const { return m_userAngle.load(); }
    void setUserAngle(double value);
    double hsMinAngle() const { return m_hsMinAngle.load(); }
    void setHsMinAngle(double value);
    double hsMaxAngle() const { return m_hsMaxAngle.load(); }
    void setHsMaxAngle(double value);

    // Line-finder settings: subsampling of the scan lines, the polarity,
    // search and contrast threshold modes, the largest angle between the line
    // and the tool (degrees).
    int subSampleLevel() const { return m_subSampleLevel.load(); }
    void setSubSampleLevel(int value);
    int finderPolarMode() const { return m_finderPolarMode.load(); }
    void setFinderPolarMode(int value);
    int finderSearchMode() const { return m_finderSearchMode.load(); }
    void setFinderSearchMode(int value);
    float maxAngleDeviation() const { return m_maxAngleDeviation.load(); }
    void setMaxAngleDeviation(float value);
    int finderContrastThresMode() const { return m_finderContrastThresMode.load(); }
    void setFinderContrastThresMode(int value);

    // The camera picture's size in pixels.
    int imgWidth() const { return m_imgWidth.load(); }
    void setImgWidth(int value);
    int imgHeight() const { return m_imgHeight.load(); }
    void setImgHeight(int value);

    // Polylines drawn over the image, in drawing coordinates after the mark
    // transform: the job's cut preview, or nothing.
    QList<QPolygonF> overlayPaths() const;

public slots:
    // Replaces the overlay; an empty list removes it.
    void drawPath(const QList<QPolygonF> &path);

signals:
    void pixelsPerMMChanged();
    void refreshIndexChanged();
    void offsetXChanged();
    void offsetYChanged();
    void offsetX2Changed();
    void offsetY2Changed();
    void noUseCameraChanged();
    void locatorLevelChanged();
    void recognizeLevelChanged();
    void polarityIndexChanged();
    void enableScaleFactorChanged();
    void userScaleFactorChanged();
    void hsMinscaleRatioChanged();
    void hsMaxscaleRatioChanged();
    void enableFixAngleChanged();
    void userAngleChanged();
    void hsMinAngleChanged();
    void hsMaxAngleChanged();
    void subSampleLevelChanged();
    void finderPolarModeChanged();
    void finderSearchModeChanged();
    void maxAngleDeviationChanged();
    void finderContrastThresModeChanged();
    void imgWidthChanged();
    void imgHeightChanged();

private:
    std::atomic<double> m_pixelsPerMM{200.0};
    std::atomic<int> m_refreshIndex{1};
    std::atomic<double> m_offsetX{0.0};
    std::atomic<double> m_offsetY{0.0};
    std::atomic<double> m_offsetX2{0.0};
    std::atomic<double> m_offsetY2{0.0};
    std::atomic<bool> m_noUseCamera{false};
    std::atomic<int> m_locatorLevel{5};
    std::atomic<int> m_recognizeLevel{5};
    std::atomic<int> m_polarityIndex{0};
    std::atomic<bool> m_enableScaleFactor{false};
    std::atomic<double> m_userScaleFactor{1.0};
    std::atomic<double> m_hsMinscaleRatio{0.8};
    std::atomic<double> m_hsMaxscaleRatio{1.2};
    std::atomic<bool> m_enableFixAngle{false};
    std::atomic<double> m_userAngle{10.0};
    std::atomic<double> m_hsMinAngle{-10.0};
    std::atomic<double> m_hsMaxAngle{10.0};
    std::atomic<int> m_subSampleLevel{1};
    std::atomic<int> m_finderPolarMode{0};
    std::atomic<int> m_finderSearchMode{0};
    std::atomic<float> m_maxAngleDeviation{5.0f};
    std::atomic<int> m_finderContrastThresMode{1};
    std::atomic<int> m_imgWidth{1280};
    std::atomic<int> m_imgHeight{960};
    mutable QMutex m_overlayMutex;
    QList<QPolygonF> m_overlayPaths;
};
