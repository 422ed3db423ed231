#pragma once

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLineFinder.h"
#include "vision/hexsight/HSLocator.h"

#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QString>
#include <QVector>

#include <functional>

class KVisionView;

// The vision view's line recognition: finds a part model with a locator of
// its own, then a straight edge in the line tool placed relative to the found
// model. Independent of KAdapterHS (own database, view, image and locator).
// Every operation holds the adapter's mutex: the model builder sets the tool
// on the GUI thread while workers search.
class KAdapterHSFinder
{
public:
    // Settings come from the view (the vision view's own when null).
    explicit KAdapterHSFinder(KVisionView *view = nullptr);
    KAdapterHSFinder(const KAdapterHSFinder &) = delete;
    KAdapterHSFinder &operator=(const KAdapterHSFinder &) = delete;

    static KAdapterHSFinder *instance();

    // Copies the view's finder settings into the line finder; false,
    // changing nothing, when the subsampling or the angle deviation is out of
    // range. A mode outside 0 to 3 keeps the one in effect.
    bool applyFinderSettings();
    // The line tool: centre relative to the model origin (y up), width along
    // its axis, height across, rotation in degrees. A tool of no size, or
    // centred on the origin, searches no line.
    void setLineTool(const QPointF &centre, float width, float height, float rotation);
    QPointF lineToolCentre() const;

    // Loads the model file at path (a file of the vision folder; any other
    // path does nothing, like an empty one) and searches it in the centred
    // area of widthFactor x heightFactor of the picture, then the line.
    // results is sized to 100: 0-3 the model's pose, 4-7 the line's start and
    // end, 8 fit quality, 9 match quality, 10 contrast, 11 line angle,
    // 12 the tool's rotation. The first line failure after a found line
    // empties the list.
    void execute(const QString &path, const QImage &image, double minimumPercentage, double widthFactor,
                 double heightFactor, QVector<double> &results);

    // Runs read under the mutex.
    void inspect(const std::function<void(const HSLocator &, const HSLineFinder &)> &read) const;

private:
    bool inVisionFolder(const QString &path) const;

    KVisionView *m_view;
    HSLocator m_locator;
    HSImage *m_grayImage = nullptr;
    HSDatabase m_database;
    HSLineFinder m_lineFinder;
    QPointF m_lineToolCentre;
    float m_lineToolWidth = 0;
    float m_lineToolHeight = 0;
    float m_lineToolRotation = 0;
    // A failure was logged since the last found line.
    bool m_lineReportedFailure = false;
    mutable QMutex m_mutex;
    QImage m_input; // the converted picture the kit reads during a call
};
