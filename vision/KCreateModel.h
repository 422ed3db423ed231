#pragma once

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QWidget>

#include <opencv2/core.hpp>

class KContourView;
class QPushButton;
class QTabBar;

// The window in which the operator makes a contour model without the pattern
// locator: a range framed on a still picture gives the outline points inside
// it, which the operator erases or restores, and a recognition point; the
// model is saved through the contour view. Closing only hides it: the vision
// view deletes it when it opens the next one. GUI thread only.
class KCreateModel : public QWidget
{
    Q_OBJECT

public:
    enum EditMode { RangeMode = 0, EraseMode = 1, RestoreMode = 2, RecognitionMode = 3 };

    // Works on its own copy of image.
    explicit KCreateModel(const QImage &image);
    ~KCreateModel() override;

    // Hands the model to the contour view; shows "没有轮廓" when there is no point.
    void saveModel();
    // The recognition point at the centre of the outline's ellipse, with 5 points or more.
    void fitRecognitionPoint();

    // Window pixels to picture pixels (truncated, clamped to the working picture) and back.
    QPoint toPicture(const QPoint &windowPoint) const;
    QPoint toWindow(const QPoint &picturePoint) const;

    const QImage &image() const { return m_image; }
    const cv::Mat &workImage() const { return m_workImage; }
    QRect selectionRect() const { return m_selectionRect; }
    const QPolygon &contourPoints() const { return m_contourPoints; }
    const QPolygon &erasedPoints() const { return m_erasedPoints; }
    QPoint recognitionPoint() const { return m_recognitionPoint; }
    int editMode() const { return m_editMode; }
    int crossHalfSize() const { return m_crossHalfSize; }
    QPoint viewOffset() const { return m_viewOffset; }
    double viewScale() const { return m_viewScale; }
    QTabBar *tabBar() const { return m_tabBar; }
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *saveButton() const { return m_saveButton; }

    // The contour view the model goes to; the program's own when none is set.
    void setContourView(KContourView *view) { m_contours = view; }
    // The name the next save offers: "custom" and the process-wide counter.
    static QString nextDefaultName();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setEditMode(int mode);
    void reset();
    void extract();
    // Moves the points of from within the eraser's square around p to the end of to.
    void movePointsNear(const QPoint &p, QPolygon &from, QPolygon &to) const;

    QImage m_image;
    QRect m_selectionRect;
    QPolygon m_contourPoints;
    QPolygon m_erasedPoints;
    QPoint m_recognitionPoint;
    int m_editMode = RangeMode;
    int m_crossHalfSize = 100;
    QPoint m_viewOffset{0, 35};
    double m_viewScale = 1.0;
    cv::Mat m_workImage;
    bool m_leftHeld = false;
    QPoint m_mousePos;
    QTabBar *m_tabBar = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    KContourView *m_contours = nullptr;
};
