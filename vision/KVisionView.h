#pragma once

#include <QList>
#include <QMutex>
#include <QPolygonF>
#include <QQuickPaintedItem>

#include <atomic>

// The central vision object (QML "visionView"): the camera image with its
// overlays and every vision setting. So far it holds the image scale, which
// the camera settings set when they load or bind a camera.
class KVisionView : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(double pixelsPerMM READ pixelsPerMM WRITE setPixelsPerMM NOTIFY pixelsPerMMChanged)
    Q_PROPERTY(int refreshIndex READ refreshIndex WRITE setRefreshIndex NOTIFY refreshIndexChanged)
    Q_PROPERTY(bool noUseCamera READ noUseCamera WRITE setNoUseCamera NOTIFY noUseCameraChanged)

public:
    explicit KVisionView(QQuickItem *parent = nullptr);
    // Built on first use and never deleted: a Qt Quick item must not outlive
    // the application object.
    static KVisionView *instance();
    // Plugs the live-image mode into the layers below, takes the cut
    // preview's paths as its overlay and its scale from the camera settings.
    // Idempotent.
    static void connectSeams();

    void paint(QPainter *painter) override;

    // Image scale, pixels per millimetre.
    double pixelsPerMM() const { return m_pixelsPerMM.load(); }
    void setPixelsPerMM(double value);
    // Live-image mode: 0 grab only (the stage moves), 1 grab and recognise.
    int refreshIndex() const { return m_refreshIndex.load(); }
    void setRefreshIndex(int value);
    // When set, the MVS camera loads no SDK and lists no camera.
    bool noUseCamera() const { return m_noUseCamera.load(); }
    void setNoUseCamera(bool value);

    // Polylines in machine millimetres drawn over the image: the job's cut
    // preview, or nothing.
    QList<QPolygonF> overlayPaths() const;

public slots:
    // Replaces the overlay; an empty list removes it.
    void drawPath(const QList<QPolygonF> &path);

signals:
    void pixelsPerMMChanged();
    void refreshIndexChanged();
    void noUseCameraChanged();

private:
    std::atomic<double> m_pixelsPerMM{200.0};
    std::atomic<int> m_refreshIndex{1};
    std::atomic<bool> m_noUseCamera{false};
    mutable QMutex m_overlayMutex;
    QList<QPolygonF> m_overlayPaths;
};
