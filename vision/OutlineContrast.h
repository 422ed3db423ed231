#pragma once

#include <QImage>
#include <QRect>

// How clearly an area of a grey picture holds an outline: the picture's
// grey values split in two by Otsu's threshold, and the distance of the two
// classes' means in their pooled standard deviation. A bare table's grain and
// noise, split anywhere, stay below 3.5 (2.7 for normal noise); a mark on the
// table or a burn on a light plate, sharp or blurred, lies above 5.
class OutlineContrast
{
public:
    // At least this separation counts as a clear outline.
    static constexpr double clearSeparation = 4.0;

    // The separation of the area (clipped to the picture); 0 for an empty
    // area, a null picture or a flat one.
    static double separation(const QImage &picture, const QRect &area);
    static bool isClear(const QImage &picture, const QRect &area)
    {
        return separation(picture, area) >= clearSeparation;
    }
};
