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

private:
    std::atomic<double> m_pixelsPerMM{200.0};
    std::atomic<int> m_refreshIndex{1};
    std::atomic<double> m_offsetX{0.0};
    std::atomic<double> m_offsetY{0.0};
    std::atomic<double> m_offsetX2{0.0};
    std::atomic<double> m_offsetY2{0.0};
    std::atomic<bool> m_noUseCamera{false};
    mutable QMutex m_overlayMutex;
    QList<QPolygonF> m_overlayPaths;
};
