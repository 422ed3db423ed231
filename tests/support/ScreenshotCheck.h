// Picture comparison of the painting tests: a window is grabbed, named key
// regions are cut out and compared with reference PNGs committed beside the
// tests. VARNOK_UPDATE_SCREENSHOTS=1 rewrites the references instead.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

struct ScreenshotTolerance
{
    int perChannel = 24;              // largest difference of a channel that still counts as equal
    double maxDifferingShare = 0.002; // share of pixels allowed to differ beyond that
};

class ScreenshotCheck
{
public:
    using Tolerance = ScreenshotTolerance;

    ScreenshotCheck(const QString &referenceDir, const QString &outputDir);

    static QImage grab(QQuickWindow *window);
    // Grabs once the window has stopped changing: pending paints, deferred
    // canvas draws and state animations done (on a loaded machine these take
    // longer than any fixed wait). Gives the last grab after a few seconds.
    static QImage settledGrab(QQuickWindow *window);

    // Empty when the region of the shot matches the reference <name>.png; else
    // a failure text naming the actual and difference pictures written to the
    // output folder. In update mode the reference is written and the check passes.
    QString check(const QImage &shot, const QString &name, const QRect &region,
                  const Tolerance &tolerance = Tolerance()) const;

    // As check(), but never rewrites a reference: for the harness's own test.
    QString compareOnly(const QImage &shot, const QString &name, const QRect &region,
                        const Tolerance &tolerance = Tolerance()) const;

    static bool updating();

    // Shown captions under root (Text, Label, a button's text) that are
    // elided, run past the control they label (a button, or a ribbon item
    // named "button_…" or "group_…"), or run outside bounds, a rectangle of
    // the scene, and entry fields (text fields, lists) that reach past their
    // group box or bounds, and list choices too narrow for an entry.
    // Captions and fields inside a group box are held to it; inside a
    // scrolling view to the view only across the directions it scrolls in
    // (a scroll view only where its bar always shows). Each entry names the
    // caption or field and what it runs past.
    static QStringList overflowingCaptions(QQuickItem *root, const QRectF &bounds);

private:
    QString m_referenceDir;
    QString m_outputDir;
};
