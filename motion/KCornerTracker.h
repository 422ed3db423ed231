#pragma once

// The scanner driver's memory of the path being marked: the last three
// points (card counts) and how the two segments between them run, enough to
// know the turn at the middle point. It answers distances and turn angles;
// the driver turns them into delays.

class KCornerTracker
{
public:
    // Starts a path at (x, y) after a jump; answers the jump's length from
    // the last point the tracker was given.
    double startPath(double x, double y);
    // A straight segment to (x, y). True when it made a corner, whose turn
    // (departure minus arrival direction, radians) goes to *turn.
    bool addLine(double x, double y, double *turn);
    // An arc segment to (x, y) about (cx, cy).
    bool addArc(double x, double y, double cx, double cy, bool clockwise, double *turn);
    // After the laser went off: the next segment starts a fresh run here.
    void restart();

    int pointCount() const { return m_count; }

    // Direction of travel, 0 … 2π.
    static double lineDirection(double dx, double dy);
    static double tangentDirection(double px, double py, double cx, double cy, bool clockwise);

private:
    struct Segment
    {
        bool defined = false; // false: a zero-length first segment, no direction yet
        double start = 0.0;   // direction where it leaves its first point
        double end = 0.0;     // direction where it reaches its last point
    };
    bool add(double x, double y, const Segment &segment, double *turn);
    Segment lineSegment(double x, double y) const;
    Segment arcSegment(double x, double y, double cx, double cy, bool clockwise) const;
    const Segment &latest() const { return m_count >= 3 ? m_second : m_first; }

    double m_x[3] = {0, 0, 0};
    double m_y[3] = {0, 0, 0};
    Segment m_first;  // P0 → P1
    Segment m_second; // P1 → P2
    int m_count = 1;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
};
