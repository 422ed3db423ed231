/*
 * Reduces the area to one number: grey conversion, clipping, an Otsu split, then the distance of
 * the class means over their pooled deviation.
 */
#include "vision/OutlineContrast.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

double OutlineContrast::separation(const QImage &picture, const QRect &area)
{
    if (picture.isNull())
        return 0.0;
    const QImage grey = picture.format() == QImage::Format_Grayscale8
                            ? picture
                            : picture.convertToFormat(QImage::Format_Grayscale8);
    const QRect box = area.normalized().intersected(grey.rect());
    if (box.width() < 2 || box.height() < 2)
        return 0.0;
    // The matrix borrows the image's pixels without copying them, so grey must outlive it;
    // bytesPerLine covers any row padding.
    const cv::Mat whole(grey.height(), grey.width(), CV_8UC1, const_cast<uchar *>(grey.constBits()),
                        size_t(grey.bytesPerLine()));
    const cv::Mat roi = whole(cv::Rect(box.x(), box.y(), box.width(), box.height()));
    cv::Mat upper;
    const double t = cv::threshold(roi, upper, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    (void)t;
    cv::Mat lower;
    cv::bitwise_not(upper, lower);
    if (cv::countNonZero(upper) == 0 || cv::countNonZero(lower) == 0)
        return 0.0;
    cv::Scalar m0, s0, m1, s1;
    cv::meanStdDev(roi, m0, s0, lower);
    cv::meanStdDev(roi, m1, s1, upper);
    // Means of 60 and 160 with deviations of 20 each pool to 20 and give 5.
    const double pooled = std::sqrt((s0[0] * s0[0] + s1[0] * s1[0]) / 2.0);
    const double distance = std::fabs(m1[0] - m0[0]);
    // Two perfectly even classes would divide by zero; differing means then count as infinitely
    // separated.
    if (pooled <= 1e-9)
        return distance > 0.0 ? HUGE_VAL : 0.0;
    return distance / pooled;
}
