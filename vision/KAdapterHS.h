#pragma once

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"

#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <QVector>

#include <functional>

class KVisionView;

// The vision view's one way into the pattern locator: builds the models of
// the standard marks (circle, L corner, a cross the caller draws), saves them
// as model files in the vision folder, loads a model file by name and finds
// the model once in a camera picture. Every operation holds the adapter's
// mutex, so settings never change under a search running on a worker.
class KAdapterHS
{
public:
    // Settings come from the view (the vision view's own when null); the
    // shape pictures' side is fixed here from its picture size.
    explicit KAdapterHS(KVisionView *view = nullptr);
    KAdapterHS(const KAdapterHS &) = delete;
    KAdapterHS &operator=(const KAdapterHS &) = delete;

    static KAdapterHS *instance();

    // Start-up: forgets the last quality and applies the locator settings;
    // a warning box when they are refused.
    void initialize();
    // Copies the view's locator settings into the locator; false when one is
    // out of range (what was applied before the bad value stays).
    bool applyLocatorSettings();

    // Model builds: the model is built, saved under the file name in the
    // vision folder and stays loaded. A name that is not a plain model name
    // builds and saves nothing.
    void buildCircleModel(const QString &name, int radius);
    // Direction 0 to 3: the corner at the top left, bottom left, bottom right,
    // top right of the drawn square (other values: as 3).
    void buildLShapeModel(const QString &name, int direction);
    // From the caller's picture: the model area is the region (edges
    // truncated), the origin in picture pixels.
    void buildModelFromImage(const QImage &picture, const QString &name, double originX, double originY,
                             const QRectF &region);
    // Loads "../vision/" + name; an empty or unsafe name loads nothing.
    void loadModel(const QString &name);

    // One search in the centred area of widthFactor x heightFactor of the
    // picture. results is sized to 100 entries: 0, 1 position, 2 rotation,
    // 3 scale, 4 reference point count n, then min(n, 47) point pairs; only
    // what was found is written.
    void execute(const QImage &image, double minimumPercentage, double widthFactor, double heightFactor,
                 QVector<double> &results);

    float executionTime() const;
    float matchQuality() const;
    int shapeWidth() const { return m_shapeWidth; }
    int shapeHeight() const { return m_shapeHeight; }
    // The vision folder of the last build (empty before the first).
    QString modelFolder() const;
    // Runs read under the mutex (its settings, its models).
    void inspect(const std::function<void(const HSLocator &)> &read) const;

    // The picture as the kit reads it: 8-bit grey as it is (Grayscale8, or
    // Indexed8 whose table is the grey ramp), anything else converted.
    static QImage greyForKit(const QImage &image);

private:
    // Points the locator's input at the picture (kept converted when needed).
    void setInputImage(const QImage &picture);
    // The build steps after the input picture is set, up to the saved file.
    void buildAndSave(const QString &modelName, const QString &fileName, int top, int left, int right, int bottom,
                      float originX, float originY);
    void renderShapeInput(HSImage *image, const QString &imageName);
    bool applyLocked();

    KVisionView *m_view;
    HSDatabase m_database;
    HSLocator m_locator;
    HSImage *m_greyImage = nullptr;
    QImage m_input; // the converted picture the kit reads during a call

    float m_executionTime = 0;
    float m_matchQuality = 0;
    int m_shapeWidth = 1000;
    int m_shapeHeight = 1000;
    mutable QMutex m_mutex;
    QString m_modelFolder;
    HSImage *m_circle = nullptr;
    HSImage *m_lModel = nullptr;
    // A failed search was logged since the last success.
    bool m_reportedFailure = false;
};
