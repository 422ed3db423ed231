#pragma once

#include <QPolygon>

#include <opencv2/core.hpp>

#include <cfloat>
#include <vector>

class QMutex;

// The vision view's own search of circles, crosses and contour models: the
// search window of the working image becomes contours, the contours a
// distance image, and lists of template points are laid onto the contours
// until the placement with the most even distances is found.
//
// The finders keep the circle's and the cross's templates between calls
// (rebuilt only when their sizes change) and the window's buffers (about
// 6 bytes a pixel of the window); the holder guards the object with its
// result lock, nothing is guarded here. A contour model's templates are the
// holder's, built by modelTemplates when its name or contour changes.
// OpenCV's errors reach the caller as cv::Exception; a build that fails
// keeps the previous templates and key.
class PointTemplateSearch
{
public:
    using Contours = std::vector<std::vector<cv::Point>>;

    // k lists of the same n points (turns of one list), the point whose
    // placement is the mark's centre and the size a find reports.
    struct Templates
    {
        std::vector<std::vector<cv::Point>> lists;
        cv::Point2f reference;
        int resultSize = 0;

        bool empty() const { return lists.empty() || lists.front().empty(); }
        int pointCount() const { return lists.empty() ? 0 : int(lists.front().size()); }
    };

    // How the template of a refined placement is chosen: the coarse one
    // kept, the lowest spread of all (cross), or the angle-0 template unless
    // another is clearly lower (contour model).
    enum class Rotation { Single, Cross, Model };

    struct Match
    {
        bool found = false;
        cv::Point offset; // added to the template's points, window pixels
        int index = -1;   // the chosen template
        float spread = FLT_MAX;
    };

    // A find in full-image pixels; when nothing is found the holder keeps
    // its last centre and angle and sets its size to 0.
    struct Found
    {
        bool found = false;
        cv::Point centre;
        int size = 0;
        double angle = 0;
    };

    // What the finders read of the view's settings.
    struct Settings
    {
        double rangeW = 1;
        double rangeH = 1;
        double tolerance = 10;
        double pixelsPerMM = 200;
    };

    // The centred window of rangeW x rangeH of the image, inside it (empty
    // for fractions that leave nothing).
    static cv::Rect searchWindow(cv::Size image, double rangeW, double rangeH);
    // A copy of the image's search window, taken under the lock when there
    // is one; empty for an empty image or one that is not 8-bit grey.
    static cv::Mat cloneWindow(const cv::Mat &image, double rangeW, double rangeH, QMutex *imageMutex,
                               cv::Rect *window = nullptr);
    // 7 x 7 box blur and Otsu's two levels, in place; all 0 when the two
    // levels' mean greys differ by less than 10 (a plate without a mark).
    static void binarise(cv::Mat &window);
    static Contours windowContours(const cv::Mat &binary);
    // Per pixel the distance to the nearest contour pixel. Without
    // borderEdges, contour pixels in the two outermost rows and columns do
    // not count. Empty when no contour pixel is left.
    static cv::Mat distanceImage(cv::Size size, const Contours &contours, bool borderEdges);

    // The spread of the distances under the points shifted by offset; false
    // in valid when a point leaves the distance image.
    static float spread(const cv::Mat &distance, const std::vector<cv::Point> &points, cv::Point offset, bool *valid);
    // Coarse placement on the contour points, refinement of x then y,
    // template choice, and acceptance of a spread below n x tolerance.
    static Match matchPointTemplates(const Contours &contours, const cv::Mat &distance, const Templates &templates,
                                     double tolerance, Rotation rotation);
    // The contour model's choice at a refined offset: the middle (angle-0)
    // template, with a bonus of 0.1 x n, against every other. False when one
    // of the placements leaves the distance image; spread is the chosen
    // template's own.
    static bool chooseModelRotation(const cv::Mat &distance, const Templates &templates, cv::Point offset,
                                    int *chosen, float *spread);
    // Drops contours whose polygon cannot be a cross of size a and line
    // width b (the last contour takes a dropped one's place).
    static void filterCrossContours(Contours &contours, int a, int b, double tolerance);

    // One template: the circle of radius d, reported as size 2d.
    static Templates circleTemplate(int d);
    // 33 templates: the outline of a cross of size m and line width l
    // without its arm ends, turned by -8 to +8 degrees in 0.5 degree steps.
    static Templates crossTemplates(int m, int l);
    // 33 templates from a stored contour: its last point is the origin, the
    // others the outline turned about it. None for fewer than two points or
    // coordinates no picture has.
    static Templates modelTemplates(const QPolygon &polygon);

    // The circle of diameter 2 x trunc(cmRadius x pixelsPerMM).
    Found findCircle(const cv::Mat &image, QMutex *imageMutex, const Settings &settings, double cmRadius);
    // The cross of crossSize with lines of lineWidth, mm.
    Found findCross(const cv::Mat &image, QMutex *imageMutex, const Settings &settings, double crossSize,
                    double lineWidth);
    // A contour model with the templates of modelTemplates.
    Found findModel(const cv::Mat &image, QMutex *imageMutex, const Settings &settings, const Templates &templates);

    // How often the templates were built.
    int circleBuilds() const { return m_circleBuilds; }
    int crossBuilds() const { return m_crossBuilds; }

    // Turned templates: -8 degrees first, 0 in the middle.
    static constexpr int kTurns = 33;
    static double turnAngle(int index) { return index * 16.0 / (kTurns - 1) - 8; }

private:
    // Binarises the buffered window, takes its contours (those the cross
    // filter keeps when crossA > 0) and places the templates; origin is the
    // window's place in the image.
    Found searchWindowBuffer(cv::Point origin, const Templates &templates, double tolerance, Rotation rotation,
                             bool borderEdges, int crossA = 0, int crossB = 0);

    cv::Mat m_window;
    cv::Mat m_edges;
    cv::Mat m_distance;
    int m_circleKey = -1;
    Templates m_circle;
    int m_circleBuilds = 0;
    int m_crossKeyM = -1;
    int m_crossKeyL = -1;
    Templates m_cross;
    int m_crossBuilds = 0;
};
