#pragma once

#include <QList>
#include <QObject>
#include <QPolygonF>

#include <atomic>

// The cut preview (QML "cutPreView"): the job's cut paths drawn over the live
// camera image by the vision view. The process run removes it before a job
// is cut.
class CutPreView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showPreView READ showPreView WRITE setShowPreView NOTIFY showPreViewChanged)

public:
    explicit CutPreView(QObject *parent = nullptr);
    static CutPreView *instance();

    // True while a preview is shown.
    bool showPreView() const { return m_showPreView; }
    void setShowPreView(bool value);

public slots:
    // Hands the vision view an empty overlay and clears showPreView. Called
    // from another thread, it runs on the object's own thread and the caller
    // waits for it, so the view and the QML bindings change on that thread.
    void deletePreView();

signals:
    void showPreViewChanged();
    // The paths the vision view draws over the camera image, in machine
    // millimetres; an empty list removes them. The vision view takes them at
    // once, on the emitting thread.
    void previewPaths(const QList<QPolygonF> &paths);

private:
    std::atomic<bool> m_showPreView{false};
};
